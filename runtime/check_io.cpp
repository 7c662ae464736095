// The check after every I/O statement: the one way an I/O failure is reported.
#include "runtime/runtime_state.h"

void CheckIo(ErrorLocation site) {
  if (RunTime.PendingIoError != 0) FailWithRuntimeError(RunTime.PendingIoError, site);
}
