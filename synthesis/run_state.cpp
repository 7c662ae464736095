/*
 * Holds the one run state object and resets it by assigning a whole empty value.
 */
#include "synthesis/run_state.h"

GENDATA_PROGRAM_WIDE RunState Program;

void ClearRunState() { Program = {}; }
