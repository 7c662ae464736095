// Platform failure reasons as the program's error numbers: below 100 in the manner of
// the disk operating system's own codes, 101 for a full disk (which that system showed
// as a short write), 150 + n for a device fault n. One table; the README repeats it.
#include <cerrno>

#include "runtime/platform/platform.h"

namespace platform {

namespace {

struct ErrnoMapping {
  int error;
  uint16_t number;
};

constexpr uint16_t ShortWrite = 101;  // how the disk operating system showed a full disk
constexpr uint16_t DeviceFault = 150;
constexpr uint16_t UnknownFailure = 31; // general failure

constexpr ErrnoMapping ErrnoTable[] = {
    {EINVAL, 1},                    // invalid function
    {ENOENT, 2},                    // file not found
    {ENOTDIR, 3},                   // path not found
    {ENAMETOOLONG, 3},
    {ELOOP, 3},
    {EMFILE, 4},                    // too many open files
    {ENFILE, 4},
    {EACCES, 5},                    // access denied
    {EPERM, 5},
    {EISDIR, 5},
    {ETXTBSY, 5},
    {EBADF, 6},                     // invalid handle
    {ENOMEM, 8},                    // not enough memory
    {EXDEV, 17},                    // not the same device
    {EPIPE, 29},                    // write fault: the reader has gone
    {ENOSPC, ShortWrite},           // disk full
    {EDQUOT, ShortWrite},
    {EFBIG, ShortWrite},
    {EROFS, DeviceFault + 0},       // write-protected
    {ENXIO, DeviceFault + 1},       // unknown unit
    {ENODEV, DeviceFault + 1},
    {EBUSY, DeviceFault + 2},       // drive not ready
    {ENOMEDIUM, DeviceFault + 2},
    {EMEDIUMTYPE, DeviceFault + 7}, // unknown media type
    {EIO, DeviceFault + 12},        // general device failure
};

} // namespace

uint16_t ErrorNumberOf(OsError error) {
  for (const ErrnoMapping& mapping : ErrnoTable) {
    if (static_cast<OsError>(mapping.error) == error) return mapping.number;
  }
  return UnknownFailure;
}

} // namespace platform
