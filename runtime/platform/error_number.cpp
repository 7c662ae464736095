// Platform failure reasons as the program's error numbers: below 100 in the manner of
// the disk operating system's own codes, 101 for a full disk (which that system showed
// as a short write), 150 + n for a device fault n. One table for every platform, so the
// same reason gives the same number on each; the README repeats it.
//
// Each row names the reasons of both platforms; a build compiles only its own column
// (the other's names need not exist there). Windows' codes below 32 are that system's
// own numbering: the common ones keep their numbers, and write-protect (19) through
// general failure (31) are device faults 0-12.
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#else
#include <cerrno>
#endif

#include "runtime/platform/platform.h"

namespace platform {

namespace {

constexpr int MaxReasonsPerNumber = 4;

struct ReasonsOfNumber {
  uint16_t number;
  int reasons[MaxReasonsPerNumber]; // 0 past the last
};

#define GENDATA_LIST(...) __VA_ARGS__
#if defined(_WIN32)
#define REASONS(posix, windows) {GENDATA_LIST windows}
#else
#define REASONS(posix, windows) {GENDATA_LIST posix}
#endif

constexpr uint16_t DeviceFault = 150;
constexpr uint16_t UnknownFailure = 31; // general failure

constexpr ReasonsOfNumber Table[] = {
    // number            POSIX errno                             Windows system error code
    {1, REASONS((EINVAL), (ERROR_INVALID_FUNCTION, ERROR_INVALID_PARAMETER))}, // invalid function
    {2, REASONS((ENOENT), (ERROR_FILE_NOT_FOUND))},                           // file not found
    {3, REASONS((ENOTDIR, ENAMETOOLONG, ELOOP),                               // path not found
                (ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE, ERROR_DIRECTORY))},
    {4, REASONS((EMFILE, ENFILE), (ERROR_TOO_MANY_OPEN_FILES))},              // too many open files
    {AccessDenied, REASONS((EACCES, EPERM, EISDIR, ETXTBSY),                  // access denied
                (ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION))},
    {InvalidHandle, REASONS((EBADF), (ERROR_INVALID_HANDLE))},                // invalid handle
    {8, REASONS((ENOMEM), (ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY))},     // not enough memory
    {17, REASONS((EXDEV), (ERROR_NOT_SAME_DEVICE))},                          // not the same device
    {29, REASONS((EPIPE), (ERROR_BROKEN_PIPE, ERROR_NO_DATA, ERROR_PIPE_NOT_CONNECTED))}, // the reader has gone
    {ShortWrite, REASONS((ENOSPC, EDQUOT, EFBIG),                             // disk full
                         (ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, ERROR_FILE_TOO_LARGE))},
    {DeviceFault + 0, REASONS((EROFS), (ERROR_WRITE_PROTECT))},               // write-protected
    {DeviceFault + 1, REASONS((ENXIO, ENODEV), (ERROR_BAD_UNIT))},            // unknown unit
    {DeviceFault + 2, REASONS((EBUSY, ENOMEDIUM), (ERROR_NOT_READY))},        // drive not ready
    {DeviceFault + 3, REASONS((), (ERROR_BAD_COMMAND))},                      // unknown command
    {DeviceFault + 4, REASONS((), (ERROR_CRC))},                              // data error (CRC)
    {DeviceFault + 5, REASONS((), (ERROR_BAD_LENGTH))},                       // bad request length
    {DeviceFault + 6, REASONS((), (ERROR_SEEK))},                             // seek error
    {DeviceFault + 7, REASONS((EMEDIUMTYPE), (ERROR_NOT_DOS_DISK, ERROR_UNRECOGNIZED_MEDIA))}, // unknown media type
    {DeviceFault + 8, REASONS((), (ERROR_SECTOR_NOT_FOUND))},                 // sector not found
    {DeviceFault + 9, REASONS((), (ERROR_OUT_OF_PAPER))},                     // printer out of paper
    {DeviceFault + 10, REASONS((), (ERROR_WRITE_FAULT))},                     // write fault
    {DeviceFault + 11, REASONS((), (ERROR_READ_FAULT))},                      // read fault
    {DeviceFault + 12, REASONS((EIO), (ERROR_GEN_FAILURE, ERROR_IO_DEVICE))}, // general device failure
};

#undef REASONS
#undef GENDATA_LIST

} // namespace

uint16_t ErrorNumberOf(OsError error) {
  if (error == OsError::None) return UnknownFailure;
  for (const ReasonsOfNumber& row : Table) {
    for (int reason : row.reasons) {
      if (reason != 0 && static_cast<OsError>(reason) == error) return row.number;
    }
  }
  return UnknownFailure;
}

} // namespace platform
