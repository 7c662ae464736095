// POSIX binding: clock, system calls, environment, exit.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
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
  for (;;) {
    const ssize_t written = write(handle, bytes, count);
    if (written >= 0) return Succeeded(written);
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Failed(errno);
    // Non-blocking by another process's choice, and full: wait as a blocking write
    // would. A reader that leaves ends the wait (POLLERR), and the next write fails
    // with EPIPE; a signal ends it with EINTR.
    pollfd ready{handle, POLLOUT, 0};
    if (poll(&ready, 1, -1) < 0) return Failed(errno);
  }
}

CallResult OpenFile(const char* name) {
  // No O_TRUNC: an existing file is cut by TruncateFile, once the handle is known to be
  // usable and not standard output's.
  const int handle = open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (handle < 0) return Failed(errno);
  if (handle >= FirstOrdinaryHandle) return Succeeded(handle);
  // A standard handle was closed when the process started: keep the file off it, so
  // nothing meant for standard input or output can reach the file.
  const int moved = fcntl(handle, F_DUPFD_CLOEXEC, FirstOrdinaryHandle);
  const int error = errno;
  close(handle);
  if (moved >= 0) return Succeeded(moved);
  // EINVAL: the descriptor limit does not reach past the standard handles; EMFILE: none
  // is free below it. Either way no handle is left for the file.
  return Failed(error == EINVAL ? EMFILE : error);
}

CallResult TruncateFile(int handle) {
  struct stat status;
  if (fstat(handle, &status) != 0) return Failed(errno);
  // O_TRUNC leaves devices and FIFOs alone, and ftruncate would refuse them.
  if (!S_ISREG(status.st_mode)) return Succeeded(0);
  return Result(ftruncate(handle, 0));
}

CallResult Close(int handle) { return Result(close(handle)); }

bool SameFile(int first, int second) {
  struct stat a;
  struct stat b;
  return fstat(first, &a) == 0 && fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsCharacterDevice(int handle) {
  struct stat status;
  return fstat(handle, &status) == 0 && S_ISCHR(status.st_mode);
}

const char* const* Environment() { return environ; }

void Exit(int status) { _exit(status); }

} // namespace platform
