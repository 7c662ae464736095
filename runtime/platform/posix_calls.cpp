// POSIX binding: clock, system calls, environment, exit.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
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

// How often OpenFile looks again at a name that changed between the look and the open
// (another process swapping a FIFO, a link or a file in its place); the last try's
// outcome stands.
constexpr int OpenAttempts = 4;

// 0 when the symbolic link described by `link`, in the current directory, may be
// followed; otherwise the reason it may not. In a sticky, world-writable directory only
// the entry's owner, the directory's owner and a privileged process can remove or rename
// an entry: a link of the effective user or of the directory's owner therefore stays
// the link that was looked at until it is opened, and any other user's link there may
// point anywhere that user chose. Elsewhere whoever could plant the link could as well
// have replaced the file.
int LinkRefusal(const struct stat& link) {
  struct stat directory;
  if (stat(".", &directory) != 0) return errno;
  constexpr mode_t Shared = S_ISVTX | S_IWOTH;
  if ((directory.st_mode & Shared) != Shared) return 0;
  return link.st_uid == geteuid() || link.st_uid == directory.st_uid ? 0 : EACCES;
}

// The open(2) flags for what stands at `name` now, or the reason it may not be opened:
// nothing there or a file, reading and writing, created when missing; a FIFO, writing
// only; never through a link, unless the link itself is there and may be followed.
int OpenFlags(const char* name, int* flags) {
  struct stat entry;
  if (lstat(name, &entry) != 0) {
    if (errno != ENOENT) return errno;
    *flags = O_RDWR | O_CREAT | O_NOFOLLOW;
    return 0;
  }
  int follow = O_NOFOLLOW;
  mode_t kind = entry.st_mode;
  if (S_ISLNK(entry.st_mode)) {
    if (const int refusal = LinkRefusal(entry); refusal != 0) return refusal;
    follow = 0;
    // A link to nothing is created through, as before; one the open cannot follow fails
    // there with its own reason.
    struct stat target;
    kind = stat(name, &target) == 0 ? target.st_mode : 0;
  }
  *flags = (S_ISFIFO(kind) ? O_WRONLY : O_RDWR | O_CREAT) | follow;
  return 0;
}

bool IsFifo(int handle) {
  struct stat status;
  return fstat(handle, &status) == 0 && S_ISFIFO(status.st_mode);
}

} // namespace

clock_reading::Reading ReadClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return clock_reading::Reading{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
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
  // 1. Look at the name, and choose the flags for what is there (the link rule decides
  //    here).
  // 2. Open it with those flags. No O_TRUNC: an existing file is cut by TruncateFile,
  //    once the handle is known to be usable and not standard output's. O_NOFOLLOW
  //    unless a link was allowed: a link planted since step 1 fails the open (ELOOP).
  // 3. Check that the mode fits what was opened: a FIFO opened for reading too would
  //    be its own reader and swallow the data; anything else opened for writing only
  //    would skip the read permission that a file has always been opened with. A name
  //    that changed in between (ELOOP as above, a FIFO gone, another kind opened) is
  //    looked at again from step 1.
  int handle = -1;
  for (int attempt = 1; handle < 0; ++attempt) {
    const bool lastAttempt = attempt == OpenAttempts;
    int flags = 0;
    if (const int refusal = OpenFlags(name, &flags); refusal != 0) return Failed(refusal);
    handle = open(name, flags | O_CLOEXEC, 0666);
    if (handle < 0) {
      const bool changed = (errno == ELOOP && (flags & O_NOFOLLOW) != 0) || (errno == ENOENT && (flags & O_CREAT) == 0);
      if (!changed || lastAttempt) return Failed(errno);
      continue;
    }
    if (IsFifo(handle) != ((flags & O_ACCMODE) == O_WRONLY)) {
      close(handle);
      handle = -1;
      // Still changing: no reason of the system's says so.
      if (lastAttempt) return Failed(EAGAIN);
    }
  }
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

CallResult LockFile(int handle) {
  if (flock(handle, LOCK_EX) == 0) return Succeeded(0);
  // A file system without locks (EOPNOTSUPP, the same number as ENOTSUP here): written
  // unlocked, as it always was.
  if (errno == EOPNOTSUPP) return Succeeded(0);
  return Failed(errno);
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
