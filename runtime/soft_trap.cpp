// The software unit's unmasked exceptions end the run as the hardware's traps do: the
// same codes, in the same order of precedence, at the code that asked for the operation.
#include "runtime/platform.h"
#include "runtime/runtime.h"
#include "runtime/soft_unit.h"

namespace soft {

void Trap(uint16_t unmasked, const void* address) {
  const uint16_t code = ArithmeticFaultCode(unmasked);
  // Denormal, underflow or precision alone, where a caller unmasked them.
  FailWithRuntimeError(code != 0 ? code : InvalidFloatingPointOperation, platform::CodeLocation(address));
}

} // namespace soft
