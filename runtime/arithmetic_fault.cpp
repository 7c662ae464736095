// Arithmetic faults, the same whichever unit raised them: the run-time error code, the
// location, and the handlers through which the hardware's and the software unit's traps
// end the run.
#include "runtime/runtime_state.h"

uint16_t ArithmeticFaultCode(uint16_t unmasked) {
  if (unmasked & x87::InvalidOperation) return InvalidFloatingPointOperation;
  if (unmasked & x87::ZeroDivide) return DivisionByZero;
  if (unmasked & x87::Overflow) return FloatingPointOverflow;
  return 0;
}

ErrorLocation FaultLocation(const void* code) {
  const uint32_t offset = platform::CodeOffset(code);
  return ErrorLocation{static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset)};
}

void SoftUnitTrapped(uint16_t unmasked, const void* address) {
  const uint16_t code = ArithmeticFaultCode(unmasked);
  // Denormal, underflow or precision alone, where a caller unmasked them.
  FailWithRuntimeError(code != 0 ? code : InvalidFloatingPointOperation, FaultLocation(address));
}

// Runs in the context of the fault: FailWithRuntimeError makes only async-signal-safe
// calls. The unit's own record decides the code; where it has none, what the processor
// reported does.
void HardwareFaulted(const platform::ArithmeticFault& fault) {
  uint16_t code = fault.cause == platform::FaultCause::IntegerDivide ? DivisionByZero
                                                                      : ArithmeticFaultCode(fault.exceptions);
  if (code == 0) {
    switch (fault.cause) {
    case platform::FaultCause::IntegerDivide:
    case platform::FaultCause::FloatDivide: code = DivisionByZero; break;
    case platform::FaultCause::FloatOverflow: code = FloatingPointOverflow; break;
    case platform::FaultCause::FloatOther: code = InvalidFloatingPointOperation; break;
    }
  }
  FailWithRuntimeError(code, FaultLocation(fault.address));
}
