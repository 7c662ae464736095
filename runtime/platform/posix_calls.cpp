// POSIX binding: clock, system calls, environment, exit.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "runtime/platform/platform.h"

extern char** environ;

namespace platform {

namespace {

constexpr int FirstOrdinaryHandle = 3;

CallResult Succeeded(long value) { return CallResult{value, OsError::None}; }
CallResult Failed(int error) { return CallResult{-1, static_cast<OsError>(error)}; }
CallResult Result(long value) { return value >= 0 ? Succeeded(value) : Failed(errno); }

} // namespace

TimeOfDay ReadClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return TimeOfDay{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                   // A leap second reads as 59.
                   static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                   static_cast<uint8_t>(now.tv_nsec / 10000000)};
}

bool Interrupted(OsError error) { return error == static_cast<OsError>(EINTR); }

CallResult Write(int handle, const void* bytes, size_t count) {
  return Result(write(handle, bytes, count));
}

CallResult CreateFile(const char* name) {
  const int handle = open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (handle < 0) return Failed(errno);
  if (handle >= FirstOrdinaryHandle) return Succeeded(handle);
  // A standard handle was closed when the process started: keep the file off it, so
  // nothing meant for standard input or output can reach the file.
  const int moved = fcntl(handle, F_DUPFD_CLOEXEC, FirstOrdinaryHandle);
  const int error = errno;
  close(handle);
  return moved >= 0 ? Succeeded(moved) : Failed(error);
}

CallResult Close(int handle) { return Result(close(handle)); }

bool IsCharacterDevice(int handle) {
  struct stat status;
  return fstat(handle, &status) == 0 && S_ISCHR(status.st_mode);
}

const char* const* Environment() { return environ; }

void Exit(int status) { _exit(status); }

} // namespace platform
