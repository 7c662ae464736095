// Where the core's program-wide state lives. Each layer of the core keeps its
// program-wide variables in one struct, declared and defined with GENDATA_PROGRAM_WIDE,
// and resets it as a whole (`state = {}`), so that a variable added later starts every
// run at zero with the rest.
//
// In the programs there is one copy for the process, as gendata has always had. The
// library's copy of the core is compiled with GENDATA_STATE_PER_THREAD (library/,
// nowhere else): every thread then has state of its own, and runs replayed on several
// threads at once meet nothing of each other's. Every file of one build must see the
// same choice; the linker refuses a thread-local definition named by a plain
// reference, or the other way round.
#pragma once

#if defined(GENDATA_STATE_PER_THREAD)
#define GENDATA_PROGRAM_WIDE thread_local
#else
#define GENDATA_PROGRAM_WIDE
#endif
