// Prepares the process before the run sequence starts.
#include <cstring>

#include "runtime/platform.h"
#include "runtime/runtime_state.h"
#include "synthesis/run_state.h"

void Startup() {
  // 1. All program-wide state starts at zero (again, for a process that runs twice in
  // tests).
  ClearRunState();
  GeneratorState = 0;
  PendingIoError = 0;
  std::memset(&StandardOutput, 0, sizeof StandardOutput);
  StandardInputOpen = false;
  std::memset(&RunEnd, 0, sizeof RunEnd);

  // 2. User break, device and arithmetic faults.
  platform::InstallHandlers();

  // 3. The standard channels on the inherited handles 0 and 1.
  OpenStandardChannels();

  // 4. May end the run.
  FloatingPointCheck();
}
