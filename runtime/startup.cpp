// Prepares the process before the run sequence starts.
//
// The program's own state (the run state, the file state) is zero because the process
// has just started; start-up clears only the run-time's, so that a test process can
// start more than one run.
#include "runtime/runtime_state.h"
#include "runtime/unit/unit_control.h"

void Startup() {
  // All program-wide state of the run-time starts at zero.
  RunTime = {};

  // User break, arithmetic faults of the hardware and of the software unit.
  platform::InstallHandlers(HardwareFaulted);
  unit::SetTrapHandler(SoftUnitTrapped);

  // The standard channels on the inherited handles 0 and 1.
  OpenStandardChannels();

  // A malformed GENDATA_CLOCK ends the run here, before anything reaches standard
  // output or the data file.
  ReadClockSetting();

  // May end the run.
  FloatingPointCheck();
}
