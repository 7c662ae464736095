// Handlers: user break (the console's Ctrl+C and Ctrl+Break), termination requests (the
// console's close, logoff and shutdown events) and arithmetic faults (an integer division
// fault or an x87 trap, as a structured exception).
//
// The console calls its control handlers on a thread of its own: OnConsoleEvent only
// records the event, and the run-time acts on the record at its next system call. A
// second break or request is left to the system's own handler, which ends a run that is
// stuck. Where the process was started with Ctrl+C ignored, the system calls no handler
// for it, so it stays ignored; Ctrl+Break is always delivered. A request ends the process
// as soon as its handler returns, so after recording it the handler waits for the run to
// end the process (the system gives it some seconds, then ends it all the same).
//
// A fault cannot resume (the instruction would fault again): the vectored handler,
// first in line, hands it to the run-time's handler, which ends the process.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdint>

#include "runtime/platform/platform.h"
#include "runtime/unit/unit_control.h"
#include "runtime/platform/windows_console.h"
#include "runtime/x87/x87_format.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace platform {

namespace {

volatile LONG BreakPending = 0;
volatile LONG BreakSeen = 0;
volatile LONG RequestPending = 0;
volatile LONG RequestSeen = 0;
volatile LONG EventsRecorded = 0;
volatile LONG Ending = 0; // set by RestoreHandlers
ArithmeticFaultHandler FaultHandler = nullptr;
PVOID FaultHandlerHandle = nullptr;
bool Installed = false;

// What the system's own handler ends a process with, for any console event.
constexpr UINT EndedByConsoleEvent = STATUS_CONTROL_C_EXIT;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
  case CTRL_BREAK_EVENT:
    // Once the handlers are restored the process is ending: a break is taken and dropped.
    if (InterlockedCompareExchange(&Ending, 0, 0) != 0) return TRUE;
    if (InterlockedExchange(&BreakSeen, 1) != 0) return FALSE;
    InterlockedExchange(&BreakPending, 1);
    InterlockedIncrement(&EventsRecorded);
    return TRUE;
  case CTRL_CLOSE_EVENT:
  case CTRL_LOGOFF_EVENT:
  case CTRL_SHUTDOWN_EVENT:
    // Ending: the process exits while this waits.
    if (InterlockedCompareExchange(&Ending, 0, 0) != 0) Sleep(INFINITE);
    if (InterlockedExchange(&RequestSeen, 1) != 0) return FALSE;
    InterlockedExchange(&RequestPending, 1);
    InterlockedIncrement(&EventsRecorded);
    Sleep(INFINITE);
    return TRUE;
  default: return FALSE;
  }
}

bool IsArithmeticFault(DWORD code, FaultCause* cause) {
  switch (code) {
  case EXCEPTION_INT_DIVIDE_BY_ZERO:
  case EXCEPTION_INT_OVERFLOW: *cause = FaultCause::IntegerDivide; return true;
  case EXCEPTION_FLT_DIVIDE_BY_ZERO: *cause = FaultCause::FloatDivide; return true;
  case EXCEPTION_FLT_OVERFLOW: *cause = FaultCause::FloatOverflow; return true;
  case EXCEPTION_FLT_INVALID_OPERATION:
  case EXCEPTION_FLT_DENORMAL_OPERAND:
  case EXCEPTION_FLT_UNDERFLOW:
  case EXCEPTION_FLT_INEXACT_RESULT:
  case EXCEPTION_FLT_STACK_CHECK:
  case STATUS_FLOAT_MULTIPLE_FAULTS:
  case STATUS_FLOAT_MULTIPLE_TRAPS: *cause = FaultCause::FloatOther; return true;
  default: return false;
  }
}

LONG WINAPI OnException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  ArithmeticFault fault{FaultCause::FloatOther, 0, record->ExceptionAddress};
  if (!IsArithmeticFault(record->ExceptionCode, &fault.cause)) return EXCEPTION_CONTINUE_SEARCH;
  if (fault.cause != FaultCause::IntegerDivide) {
    // An x87 trap: the unmasked exceptions that are raised, and the instruction that
    // raised them from the unit's own record (the exception's address is the waiting
    // instruction after it). The record may hold only the low 32 bits of that address;
    // the high ones are the waiting instruction's, a few bytes on in the same image.
    const XMM_SAVE_AREA32& unit = pointers->ContextRecord->FltSave;
    fault.exceptions = static_cast<uint16_t>(unit.StatusWord & ~unit.ControlWord & x87::AllExceptions);
    const uintptr_t waiting = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
    const uintptr_t high = waiting & ~static_cast<uintptr_t>(0xFFFFFFFFu);
    fault.address = reinterpret_cast<const void*>(high | unit.ErrorOffset);
    // The run-time's handler must find the unit usable: no trap pending.
    unit::ClearExceptions();
  }
  FaultHandler(fault);
  return EXCEPTION_CONTINUE_SEARCH; // not reached: the handler ends the process
}

} // namespace

uint32_t CodeOffset(const void* code) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(&__ImageBase);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(start + static_cast<uintptr_t>(__ImageBase.e_lfanew));
  const uintptr_t end = start + headers->OptionalHeader.SizeOfImage;
  const uintptr_t address = reinterpret_cast<uintptr_t>(code);
  if (address < start || address >= end) return 0;
  return static_cast<uint32_t>(address - start);
}

void InstallHandlers(ArithmeticFaultHandler onArithmeticFault) {
  FaultHandler = onArithmeticFault;
  FaultHandlerHandle = AddVectoredExceptionHandler(1, OnException);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  Installed = true;
}

// The console handler stays in place: removed, it would leave a break that arrives
// between here and the exit to the system's own handler, which ends the process with its
// own status instead of the run's. From here it drops every break, a second one too, as
// a blocked signal is never delivered; a request waits in it for the exit.
void RestoreHandlers() {
  InterlockedExchange(&Ending, 1);
  if (!Installed) return;
  Installed = false;
  if (FaultHandlerHandle != nullptr) RemoveVectoredExceptionHandler(FaultHandlerHandle);
  FaultHandlerHandle = nullptr;
}

long ConsoleEventCount() { return InterlockedCompareExchange(&EventsRecorded, 0, 0); }

bool TakeUserBreak() { return InterlockedExchange(&BreakPending, 0) != 0; }

bool TakeTerminationRequest() { return InterlockedExchange(&RequestPending, 0) != 0; }

void EndAsRequested() { ExitProcess(EndedByConsoleEvent); }

} // namespace platform
