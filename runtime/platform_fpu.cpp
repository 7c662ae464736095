// x87 control word and exception flags.
#include "runtime/platform.h"

namespace platform {

uint16_t FpuControl() {
  uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}

void SetFpuControl(uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); }

void ClearFpuExceptions() { __asm__ volatile("fnclex"); }

} // namespace platform
