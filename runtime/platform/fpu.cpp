// The floating-point control and status: the x87 unit's, or the software unit's own
// where the software form computes the program's arithmetic.
#include "runtime/platform/platform.h"
#include "runtime/unit/unit_control.h"

namespace platform {

uint16_t FpuControl() { return unit::Control(); }
void SetFpuControl(uint16_t control) { unit::SetControl(control); }
void ClearFpuExceptions() { unit::ClearExceptions(); }

} // namespace platform
