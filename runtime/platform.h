// The platform binding: the only code that knows it runs on POSIX with an x87 unit.
// The real binding is platform_*.cpp; tests link a fake with the same functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/runtime.h"

namespace platform {

struct TimeOfDay {
  uint8_t hours;      // 0-23
  uint8_t minutes;    // 0-59
  uint8_t seconds;    // 0-59
  uint8_t hundredths; // 0-99, truncated from the sub-second part
};

// Local time of day.
TimeOfDay ReadClock();

// System calls. A result >= 0 is a byte count or a handle; a negative result is -errno.
long Write(int handle, const void* bytes, size_t count);
// Creates or truncates `name` for reading and writing (0666 less the umask). The handle
// returned is never one of the standard handles 0-2, even when one of them is closed.
long CreateFile(const char* name);
long Close(int handle);
// Whether `handle` is a character device; false when the query fails.
bool IsCharacterDevice(int handle);

// The process environment, NULL-terminated.
const char* const* Environment();

// User break, device and arithmetic faults, broken pipes. InstallHandlers saves what was
// in force; RestoreHandlers puts it back and is harmless when nothing was installed.
void InstallHandlers();
void RestoreHandlers();
// True once per user break since the last call; async-signal-safe to consult.
bool TakeUserBreak();

// The offset of `code` within the executable's code as a pair (high and low 16 bits).
// Code outside it (a shared library) has no fixed offset and gives 0000:0000.
ErrorLocation CodeLocation(const void* code);

// The control word and exception flags of the unit that computes the extended arithmetic.
uint16_t FpuControl();
void SetFpuControl(uint16_t control);
void ClearFpuExceptions();

[[noreturn]] void Exit(int status);

} // namespace platform
