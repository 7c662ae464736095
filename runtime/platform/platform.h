// The platform binding: the only code that knows which operating system it runs on and
// how its floating-point unit is reached. The runtime calls these functions and nothing
// else of the system; the binding includes nothing above it (the run-time's handler for
// faults is handed in by InstallHandlers). The real binding is this folder's .cpp files,
// posix_* or windows_* as the build's system is; unit tests link a scripted fake with
// the same functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/reading/clock_reading.h"

namespace platform {

// Local time of day, every field in range.
clock_reading::Reading ReadClock();

// The platform's own reason for a failed call (errno on POSIX, the system error code on
// Windows). A type of its own, so it cannot be mistaken for one of the program's error
// numbers: those come from ErrorNumberOf.
enum class OsError : int { None = 0 };

// A system call's outcome: when `error` is None, `value` (>= 0) is the byte count or the
// handle; otherwise the call failed for that reason and `value` is meaningless.
struct CallResult {
  long value;
  OsError error;
};

// The program's error number for a platform reason (one table for every platform, the
// README's): below 100 for the system's reasons, 101 for a full disk, 150 + n for device
// fault n, 31 for any reason the table does not name.
uint16_t ErrorNumberOf(OsError error);
// The error numbers other code gives itself, without a platform reason: the run-time for
// a create onto the file standard output is on (access denied) and for a short write to
// a file (a full disk, which the disk operating system showed as a short write), the
// replay for a handle it never gave out (invalid handle).
inline constexpr uint16_t AccessDenied = 5;
inline constexpr uint16_t InvalidHandle = 6;
inline constexpr uint16_t ShortWrite = 101;
// Whether the call was interrupted by a signal before it transferred anything.
bool Interrupted(OsError error);

// System calls.
//
// Writes up to `count` bytes and returns how many were taken. Blocks until the handle
// takes some, as on a blocking handle, even where another process made it non-blocking
// (a full pipe set so): the wait ends when bytes can be taken, when the handle fails
// (the reader has gone: the write then fails as on any handle), or when a signal
// arrives (the call then fails as Interrupted, nothing taken). On Windows the system
// waits on its own; a pipe another process set to PIPE_NOWAIT is waited on here, and a
// break or a termination request that arrives meanwhile ends the wait as a signal does.
CallResult Write(int handle, const void* bytes, size_t count);
// Opens `name` for reading and writing, creating it (on POSIX 0666 less the umask;
// ordinary attributes) when it does not exist; an existing file keeps its contents. The
// handle returned is never one of the standard handles 0-2, even when one of them is
// closed, and never refers to what a standard handle names; where no other handle is
// left (the descriptor limit) the call fails as too many open files, with nothing of an
// existing file changed.
// On POSIX two more rules hold, each decided on what is actually opened (a name changed
// while it is looked at is looked at again, a few times at most):
// - a FIFO is opened for writing only, so the bytes go to a reader: the call waits until
//   one comes (a signal ends the wait as Interrupted);
// - a symbolic link in a sticky, world-writable directory is followed only when it
//   belongs to the effective user or to the directory's owner; any other link there
//   fails the call as access denied, with nothing created or opened through it.
CallResult OpenFile(const char* name);
// Waits until the process holds an exclusive lock on the file open on `handle`, held
// until the handle is closed: runs that write the same file take their turns. On POSIX a
// whole-file flock(2), whatever the file is; on Windows a lock of every byte, for a disk
// file only. A signal (on Windows a break or a request) ends the wait as Interrupted.
// Where the file system keeps no locks the call succeeds without one.
CallResult LockFile(int handle);
// Cuts the regular file open on `handle` to length 0. Anything else (a character device,
// a FIFO) is left as it is and the call succeeds, as creating over it would.
CallResult TruncateFile(int handle);
CallResult Close(int handle);
// Whether the two handles are open on the same file (the same device and inode, on
// Windows the same volume serial number and file index, however it was named or
// linked); false when either query fails, as for a closed handle, a pipe or a console.
bool SameFile(int first, int second);
// Whether `handle` is a character device; false when the query fails.
bool IsCharacterDevice(int handle);

// The process environment, NULL-terminated.
const char* const* Environment();

// What the processor and the unit said about an arithmetic fault.
enum class FaultCause : uint8_t { IntegerDivide, FloatDivide, FloatOverflow, FloatOther };
struct ArithmeticFault {
  FaultCause cause;
  uint16_t exceptions;  // x87 exception bits raised and unmasked; 0 when the unit said none
  const void* address;  // the faulting instruction
};
// Called in the context of the fault; it must end the process (a fault cannot resume)
// and may make only async-signal-safe calls.
using ArithmeticFaultHandler = void (*)(const ArithmeticFault& fault);

// User break, termination requests, arithmetic faults, broken pipes. InstallHandlers
// saves what was in force; RestoreHandlers puts back the break's, the requests' and the
// faults' (broken pipes and file size limits stay ignored until the process ends) and is
// harmless when nothing was installed. A break or a request that was ignored when the
// process started stays ignored.
// RestoreHandlers is the last step before the process ends (Exit, EndAsRequested): from
// it on a break or a request changes nothing (on POSIX their signals are blocked first
// and stay blocked; on Windows the console handler stays: it drops a break and holds a
// request until the process has ended).
void InstallHandlers(ArithmeticFaultHandler onArithmeticFault);
void RestoreHandlers();
// True once per user break (the break key: SIGINT; on Windows Ctrl+C or Ctrl+Break) since
// the last call; async-signal-safe to consult. After the first break a second one ends
// the process at once, as it would without a handler.
bool TakeUserBreak();
// True once per termination request since the last call: another process asked the
// process to end (SIGTERM, SIGHUP, or an arithmetic-fault signal that no instruction
// raised: a process or the kernel sent it; on Windows the console's close, logoff or
// shutdown event).
// Async-signal-safe to consult. After the first request a second one ends the process at
// once, as it would without a handler (a sent arithmetic fault excepted: real faults
// still need the handler).
bool TakeTerminationRequest();
// Ends the process as the first termination request would have ended it without a
// handler: that signal's default action, raised again, so the parent sees what ended it
// (on Windows the exit status the system's own handler gives). Only after
// TakeTerminationRequest has returned true; async-signal-safe.
[[noreturn]] void EndAsRequested();

// The offset of `code` from the start of the executable, or 0 for code outside it (a
// shared library has no fixed place).
uint32_t CodeOffset(const void* code);

// The control word and exception flags of the unit that computes the extended arithmetic.
uint16_t FpuControl();
void SetFpuControl(uint16_t control);
void ClearFpuExceptions();

[[noreturn]] void Exit(int status);

} // namespace platform
