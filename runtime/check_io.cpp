// The check after every I/O statement: the one way an I/O failure is reported.
#include "runtime/runtime_state.h"

uint16_t PendingIoError;

void CheckIo(ErrorLocation site) {
  if (PendingIoError != 0) FailWithRuntimeError(PendingIoError, site);
}
