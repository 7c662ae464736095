// The control and status of the unit that computes the extended arithmetic, reached
// directly: the x87's in the hardware form, the software unit's in the software form.
// Every platform binding reaches the unit's control through these; the run-time reaches
// it only through the binding (platform.h), and gives the unit its trap handler here.
#pragma once

#include <cstdint>

#if defined(GENDATA_SOFT_EXTENDED)
#include "runtime/soft/soft_extended.h"
#endif

namespace unit {

// An unmasked exception of the software unit: its unmasked exception bits and the code
// that asked for the operation.
using TrapHandler = void (*)(uint16_t unmasked, const void* address);

#if defined(GENDATA_SOFT_EXTENDED)

inline uint16_t Control() { return SoftUnitControl(); }
inline void SetControl(uint16_t control) { SetSoftUnitControl(control); }
inline void ClearExceptions() { ClearSoftUnitExceptions(); }

// Where an exception unmasked in the control word goes: `handler` (which must not
// return), or with nullptr nowhere, the process then ending abnormally.
inline void SetTrapHandler(TrapHandler handler) { SetSoftUnitTrap(handler); }

#else

inline uint16_t Control() {
  uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}

inline void SetControl(uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); }

inline void ClearExceptions() { __asm__ volatile("fnclex"); }

// The hardware unit's unmasked exceptions reach the program as the processor's fault,
// through the handlers the platform binding installs: nothing to register here.
inline void SetTrapHandler(TrapHandler) {}

#endif

} // namespace unit
