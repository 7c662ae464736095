// The floating-point control and status: the x87 unit's, or the software unit's own
// where the software form computes the program's arithmetic.
#include "runtime/platform/platform.h"

#if defined(GENDATA_SOFT_EXTENDED)
#include "runtime/soft/soft_extended.h"
#endif

namespace platform {

#if defined(GENDATA_SOFT_EXTENDED)

uint16_t FpuControl() { return SoftUnitControl(); }
void SetFpuControl(uint16_t control) { SetSoftUnitControl(control); }
void ClearFpuExceptions() { ClearSoftUnitExceptions(); }

#else

uint16_t FpuControl() {
  uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}

void SetFpuControl(uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); }

void ClearFpuExceptions() { __asm__ volatile("fnclex"); }

#endif

} // namespace platform
