// The run-time's program-wide state.
#include "runtime/runtime_state.h"

GENDATA_PROGRAM_WIDE RunTimeState RunTime;
