// The control and status of the unit that computes the extended arithmetic, reached
// directly: the x87's in the hardware form, the software unit's in the software form.
// Every platform binding reaches the unit through these; the run-time reaches it only
// through the binding (platform.h).
#pragma once

#include <cstdint>

#if defined(GENDATA_SOFT_EXTENDED)
#include "runtime/soft/soft_extended.h"
#endif

namespace unit {

#if defined(GENDATA_SOFT_EXTENDED)

inline uint16_t Control() { return SoftUnitControl(); }
inline void SetControl(uint16_t control) { SetSoftUnitControl(control); }
inline void ClearExceptions() { ClearSoftUnitExceptions(); }

#else

inline uint16_t Control() {
  uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}

inline void SetControl(uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); }

inline void ClearExceptions() { __asm__ volatile("fnclex"); }

#endif

} // namespace unit
