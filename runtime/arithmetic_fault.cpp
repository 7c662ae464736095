// The run-time error code of an arithmetic fault, the same whichever unit raised it.
#include "runtime/runtime.h"

uint16_t ArithmeticFaultCode(uint16_t unmasked) {
  constexpr uint16_t InvalidOperation = 0x01;
  constexpr uint16_t ZeroDivide = 0x04;
  constexpr uint16_t Overflow = 0x08;
  if (unmasked & InvalidOperation) return InvalidFloatingPointOperation;
  if (unmasked & ZeroDivide) return DivisionByZero;
  if (unmasked & Overflow) return FloatingPointOverflow;
  return 0;
}
