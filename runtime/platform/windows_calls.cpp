// Windows binding: clock, system calls, environment, exit.
//
// The run-time's handles are small numbers: 0-2 are the standard handles as the process
// inherited them (looked up at each call, as the system keeps them), 3 and up index a
// fixed table of the files this binding opened. Bytes are written as they are: nothing
// here or below translates line ends.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>

#include "runtime/platform/platform.h"
#include "runtime/platform/windows_console.h"

namespace platform {

namespace {

constexpr int StandardHandleCount = 3;
// The program has one file open at a time; a few more slots cost nothing.
constexpr int FileSlotCount = 8;
HANDLE OpenFiles[FileSlotCount];
bool Locked[FileSlotCount]; // LockFile holds every byte of that slot's file

CallResult Succeeded(long value) { return CallResult{value, OsError::None}; }
CallResult Failed(DWORD error) { return CallResult{-1, static_cast<OsError>(error)}; }

HANDLE StandardHandle(int handle) {
  constexpr DWORD Which[StandardHandleCount] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  return GetStdHandle(Which[handle]);
}

// The system handle behind `handle`, or null when there is none.
HANDLE SystemHandle(int handle) {
  if (handle >= 0 && handle < StandardHandleCount) {
    const HANDLE system = StandardHandle(handle);
    return system == INVALID_HANDLE_VALUE ? nullptr : system;
  }
  const int slot = handle - StandardHandleCount;
  return slot >= 0 && slot < FileSlotCount ? OpenFiles[slot] : nullptr;
}

bool IsStandardHandle(HANDLE system) {
  for (int handle = 0; handle < StandardHandleCount; ++handle) {
    if (StandardHandle(handle) == system) return true;
  }
  return false;
}

} // namespace

clock_reading::Reading ReadClock() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return clock_reading::Reading{static_cast<uint8_t>(now.wHour), static_cast<uint8_t>(now.wMinute),
                                // A leap second reads as 59.
                                static_cast<uint8_t>(now.wSecond > 59 ? 59 : now.wSecond),
                                static_cast<uint8_t>(now.wMilliseconds / 10)};
}

// How a wait for a pipe ends when a break or a termination request arrives: as a POSIX
// call a signal interrupts. No system call of this binding fails so by itself.
constexpr DWORD InterruptedByConsoleEvent = ERROR_OPERATION_ABORTED;

bool Interrupted(OsError error) { return error == static_cast<OsError>(InterruptedByConsoleEvent); }

CallResult Write(int handle, const void* bytes, size_t count) {
  const HANDLE system = SystemHandle(handle);
  if (system == nullptr) return Failed(ERROR_INVALID_HANDLE);
  // More than one call can take is a short write, as the caller sees it.
  const DWORD asked = count > MAXDWORD ? MAXDWORD : static_cast<DWORD>(count);
  const char* rest = static_cast<const char*>(bytes);
  const long events = ConsoleEventCount();
  DWORD taken = 0;
  for (;;) {
    DWORD written = 0;
    if (!WriteFile(system, rest + taken, asked - taken, &written, nullptr)) {
      return taken > 0 ? Succeeded(static_cast<long>(taken)) : Failed(GetLastError());
    }
    taken += written;
    if (taken == asked || GetFileType(system) != FILE_TYPE_PIPE) return Succeeded(static_cast<long>(taken));
    // A pipe another process set to PIPE_NOWAIT takes only what fits, and nothing while
    // full, and calls that success: wait for room as a blocking write would, a
    // millisecond at a time. A reader that leaves makes the next write fail; a break or
    // a request that arrives meanwhile ends the wait.
    if (ConsoleEventCount() != events) {
      return taken > 0 ? Succeeded(static_cast<long>(taken)) : Failed(InterruptedByConsoleEvent);
    }
    Sleep(1);
  }
}

CallResult OpenFile(const char* name) {
  int slot = 0;
  while (slot < FileSlotCount && OpenFiles[slot] != nullptr) ++slot;
  if (slot == FileSlotCount) return Failed(ERROR_TOO_MANY_OPEN_FILES);
  // Created when missing, kept as it is otherwise (TruncateFile cuts it). Others may
  // read, write and delete it meanwhile, as on POSIX; not inherited.
  HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(GetLastError());
  // A standard handle the process was given may not be open, and the system may hand
  // out its value again: move the file off such values, so nothing meant for standard
  // input or output can reach the file. Each value moved off stays held until the end,
  // so at most one move per standard handle.
  HANDLE heldOff[StandardHandleCount];
  int held = 0;
  DWORD error = ERROR_SUCCESS;
  while (file != INVALID_HANDLE_VALUE && IsStandardHandle(file)) {
    heldOff[held++] = file;
    if (!DuplicateHandle(GetCurrentProcess(), heldOff[held - 1], GetCurrentProcess(), &file, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      error = GetLastError();
      file = INVALID_HANDLE_VALUE;
    }
  }
  for (int i = 0; i < held; ++i) CloseHandle(heldOff[i]);
  if (file == INVALID_HANDLE_VALUE) return Failed(error);
  OpenFiles[slot] = file;
  return Succeeded(StandardHandleCount + slot);
}

// A share mode that keeps other writers out would fail the second run at once; a byte
// range lock lets it wait. The lock covers every byte there can be, beyond the end
// included, and is tried a millisecond at a time, as a write into a PIPE_NOWAIT pipe
// waits, so that a break or a request ends the wait.
CallResult LockFile(int handle) {
  const HANDLE system = SystemHandle(handle);
  const int slot = handle - StandardHandleCount;
  if (system == nullptr || slot < 0) return Failed(ERROR_INVALID_HANDLE);
  // Only a disk file can be locked, and only a disk file is cut.
  if (GetFileType(system) != FILE_TYPE_DISK) return Succeeded(0);
  const long events = ConsoleEventCount();
  for (;;) {
    OVERLAPPED start{};
    if (LockFileEx(system, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &start)) {
      Locked[slot] = true;
      return Succeeded(0);
    }
    const DWORD error = GetLastError();
    // A file system without locks: written unlocked, as it always was.
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) return Succeeded(0);
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return Failed(error);
    if (ConsoleEventCount() != events) return Failed(InterruptedByConsoleEvent);
    Sleep(1);
  }
}

CallResult TruncateFile(int handle) {
  const HANDLE system = SystemHandle(handle);
  if (system == nullptr) return Failed(ERROR_INVALID_HANDLE);
  // A device or a pipe is left as it is, as creating over it would.
  if (GetFileType(system) != FILE_TYPE_DISK) return Succeeded(0);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(system, start, nullptr, FILE_BEGIN) || !SetEndOfFile(system)) {
    return Failed(GetLastError());
  }
  return Succeeded(0);
}

CallResult Close(int handle) {
  const int slot = handle - StandardHandleCount;
  if (slot < 0 || slot >= FileSlotCount || OpenFiles[slot] == nullptr) return Failed(ERROR_INVALID_HANDLE);
  const HANDLE system = OpenFiles[slot];
  OpenFiles[slot] = nullptr;
  // The system releases a closed handle's locks only in its own time: release it here,
  // with nothing left to write.
  if (Locked[slot]) {
    OVERLAPPED start{};
    UnlockFileEx(system, 0, MAXDWORD, MAXDWORD, &start);
    Locked[slot] = false;
  }
  return CloseHandle(system) ? Succeeded(0) : Failed(GetLastError());
}

bool SameFile(int first, int second) {
  const HANDLE a = SystemHandle(first);
  const HANDLE b = SystemHandle(second);
  BY_HANDLE_FILE_INFORMATION one;
  BY_HANDLE_FILE_INFORMATION other;
  return a != nullptr && b != nullptr && GetFileInformationByHandle(a, &one) &&
         GetFileInformationByHandle(b, &other) && one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

bool IsCharacterDevice(int handle) {
  const HANDLE system = SystemHandle(handle);
  return system != nullptr && GetFileType(system) == FILE_TYPE_CHAR;
}

// The C library's copy of the environment, made before main.
const char* const* Environment() { return _environ; }

void Exit(int status) { ExitProcess(static_cast<UINT>(status)); }

} // namespace platform
