// Signals: user break (SIGINT), termination requests (SIGTERM, SIGHUP, and SIGFPE when no
// instruction raised it), arithmetic faults (SIGFPE from an instruction), broken pipes
// (SIGPIPE) and file size limits (SIGXFSZ).
//
// The break and request handlers only record the event and give their signals back the
// default action (a sent SIGFPE excepted: real faults still need the handler), so a
// second break or request ends a stuck run at once. The run-time acts on the record
// after the system call in progress, which the signal cuts short when it waits (no
// SA_RESTART). A fault cannot resume (returning would execute the faulting instruction
// again), so its handler hands the fault to the run-time's handler, which ends the run
// making only async-signal-safe calls (write, sigaction, _exit). SIGPIPE and SIGXFSZ are
// ignored: a write into a closed pipe or past the limit is a failed write with an error
// number.
#include <csignal>
#include <cstdint>
#include <ucontext.h>
#include <unistd.h>

#include "runtime/platform/platform.h"
#include "runtime/x87/x87_format.h"

extern "C" const char __executable_start[];
extern "C" const char etext[];

namespace platform {

namespace {

volatile sig_atomic_t BreakPending = 0;
volatile sig_atomic_t RequestPending = 0;
volatile sig_atomic_t RequestSignal = 0; // the first request's signal; 0 before one
ArithmeticFaultHandler FaultHandler = nullptr;

// The signals by which another process asks the run to end.
constexpr int RequestSignals[] = {SIGHUP, SIGTERM};
constexpr int RequestSignalCount = sizeof RequestSignals / sizeof RequestSignals[0];

struct SavedHandlers {
  bool installed;
  struct sigaction interrupt;
  struct sigaction arithmetic;
  struct sigaction request[RequestSignalCount];
  bool requestHandled[RequestSignalCount]; // false where the signal was ignored at start
};
SavedHandlers Saved;

void OnBreak(int) {
  BreakPending = 1;
  signal(SIGINT, SIG_DFL);
}

void RecordRequest(int number) {
  if (RequestSignal == 0) RequestSignal = number;
  RequestPending = 1;
}

void OnRequest(int number) {
  RecordRequest(number);
  for (int i = 0; i < RequestSignalCount; ++i) {
    if (Saved.requestHandled[i]) signal(RequestSignals[i], SIG_DFL);
  }
}

FaultCause CauseOf(int code) {
  switch (code) {
  case FPE_INTDIV:
  case FPE_INTOVF: return FaultCause::IntegerDivide;
  case FPE_FLTDIV: return FaultCause::FloatDivide;
  case FPE_FLTOVF: return FaultCause::FloatOverflow;
  default: return FaultCause::FloatOther;
  }
}

void OnArithmeticFault(int, siginfo_t* info, void* context) {
  ArithmeticFault fault{CauseOf(info->si_code), 0, info->si_addr};
#if defined(__x86_64__) || defined(__i386__)
  // An x87 trap: the unmasked exceptions that are raised, and the address of the
  // instruction that raised them (the unit's own record, not the waiting instruction).
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  if (fault.cause != FaultCause::IntegerDivide && uc->uc_mcontext.fpregs != nullptr) {
    const auto* fpu = uc->uc_mcontext.fpregs;
#if defined(__x86_64__)
    fault.exceptions = static_cast<uint16_t>(fpu->swd & ~fpu->cwd & x87::AllExceptions);
    fault.address = reinterpret_cast<const void*>(static_cast<uintptr_t>(fpu->rip));
#else
    // The i386 frame holds the unit's environment as fnsave stores it: 32-bit control
    // and status words, and the instruction pointer as an offset in the flat code segment.
    fault.exceptions = static_cast<uint16_t>(fpu->sw & ~fpu->cw & x87::AllExceptions);
    fault.address = reinterpret_cast<const void*>(static_cast<uintptr_t>(fpu->ipoff));
#endif
  }
#else
  (void)context;
#endif
  FaultHandler(fault);
}

// Whether a SIGFPE came from an instruction of the process: then, and only then, it
// carries one of the FPE_ codes, FPE_INTDIV (1) to FPE_CONDTRAP (15; the numbers between
// FPE_FLTSUB and FPE_FLTUNK belong to some processors). A process that sends it (kill,
// sigqueue, tgkill) leaves a code at or below zero (SI_USER, SI_QUEUE, SI_TKILL, ...),
// and the kernel sending it for a reason of its own, or for a tracer, leaves SI_KERNEL.
constexpr bool RaisedByAnInstruction(int code) {
  constexpr int LastFaultCode = 15;
  return code >= FPE_INTDIV && code <= LastFaultCode;
}
static_assert(!RaisedByAnInstruction(SI_KERNEL) && !RaisedByAnInstruction(SI_USER) &&
              !RaisedByAnInstruction(SI_QUEUE) && !RaisedByAnInstruction(SI_TKILL));
static_assert(RaisedByAnInstruction(FPE_FLTINV) && RaisedByAnInstruction(FPE_FLTUNK));

// A SIGFPE that no instruction raised is no fault: the program was asked to end, and
// that waits for the next system call like any request. Where SIGFPE was ignored at
// start such a one stays ignored.
void OnArithmeticSignal(int number, siginfo_t* info, void* context) {
  if (!RaisedByAnInstruction(info->si_code)) {
    if (Saved.arithmetic.sa_handler != SIG_IGN) RecordRequest(number);
    return;
  }
  OnArithmeticFault(number, info, context);
}

} // namespace

uint32_t CodeOffset(const void* code) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(code);
  const uintptr_t start = reinterpret_cast<uintptr_t>(__executable_start);
  const uintptr_t end = reinterpret_cast<uintptr_t>(etext);
  if (address < start || address >= end) return 0;
  return static_cast<uint32_t>(address - start);
}

void InstallHandlers(ArithmeticFaultHandler onArithmeticFault) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);

  // Break and request handlers only where their signals were not ignored (a background
  // job keeps SIGINT ignored, nohup SIGHUP). No SA_RESTART: a call blocked when the
  // signal arrives returns, and the run-time acts on it.
  sigaction(SIGINT, nullptr, &Saved.interrupt);
  if (Saved.interrupt.sa_handler != SIG_IGN) {
    action.sa_handler = OnBreak;
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
  }
  for (int i = 0; i < RequestSignalCount; ++i) {
    sigaction(RequestSignals[i], nullptr, &Saved.request[i]);
    Saved.requestHandled[i] = Saved.request[i].sa_handler != SIG_IGN;
    if (Saved.requestHandled[i]) {
      action.sa_handler = OnRequest;
      action.sa_flags = 0;
      sigaction(RequestSignals[i], &action, nullptr);
    }
  }

  // SA_NODEFER: the run ends inside this handler, which never returns, so without it
  // SIGFPE would stay blocked while the run ends. A fault raised then would not reach
  // the handler: the kernel kills a process whose faulting signal is blocked, by SIGFPE
  // and with no word, where FinishRun's re-entry would exit with the status first
  // recorded.
  FaultHandler = onArithmeticFault;
  action.sa_sigaction = OnArithmeticSignal;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigaction(SIGFPE, &action, &Saved.arithmetic);

  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  Saved.installed = true;
}

// SIGINT, the requests and SIGFPE get back what they had at start, but blocked first and
// never unblocked again: the process ends right after this, and a break or a request
// that arrives from here on stays pending until it has gone, so it cannot end a run that
// has already ended (EndAsRequested unblocks the one signal it raises). SIGPIPE and
// SIGXFSZ are not put back: nothing is written after this, and the process ends as it
// ran, with both ignored.
void RestoreHandlers() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGFPE);
  for (int number : RequestSignals) sigaddset(&held, number);
  sigprocmask(SIG_BLOCK, &held, nullptr);
  if (!Saved.installed) return;
  Saved.installed = false;
  sigaction(SIGINT, &Saved.interrupt, nullptr);
  for (int i = 0; i < RequestSignalCount; ++i) {
    if (Saved.requestHandled[i]) sigaction(RequestSignals[i], &Saved.request[i], nullptr);
  }
  sigaction(SIGFPE, &Saved.arithmetic, nullptr);
}

bool TakeUserBreak() {
  if (BreakPending == 0) return false;
  BreakPending = 0;
  return true;
}

bool TakeTerminationRequest() {
  if (RequestPending == 0) return false;
  RequestPending = 0;
  return true;
}

void EndAsRequested() {
  const int number = RequestSignal;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  // Not reached where the default action ends the process; a shell's status for a
  // death by that signal otherwise.
  _exit(128 + number);
}

} // namespace platform
