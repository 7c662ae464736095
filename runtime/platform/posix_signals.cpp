// Signals: user break (SIGINT), arithmetic faults (SIGFPE), broken pipes (SIGPIPE) and
// file size limits (SIGXFSZ).
//
// The break handler only records the break and gives SIGINT back its default action, so
// a second break ends a run that is stuck; the run-time acts on the record after the
// system call in progress. A fault cannot resume (returning would execute the faulting
// instruction again), so its handler hands the fault to the run-time's handler, which
// ends the run making only async-signal-safe calls (write, sigaction, _exit). SIGPIPE
// and SIGXFSZ are ignored: a write into a closed pipe or past the limit is a failed
// write with an error number.
#include <csignal>
#include <cstdint>
#include <ucontext.h>

#include "runtime/platform/platform.h"
#include "runtime/x87/x87_format.h"

extern "C" const char __executable_start[];
extern "C" const char etext[];

namespace platform {

namespace {

volatile sig_atomic_t BreakPending = 0;
ArithmeticFaultHandler FaultHandler = nullptr;

struct SavedHandlers {
  bool installed;
  struct sigaction interrupt;
  struct sigaction arithmetic;
};
SavedHandlers Saved;

void OnBreak(int) {
  BreakPending = 1;
  signal(SIGINT, SIG_DFL);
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
#if defined(__x86_64__)
  // An x87 trap: the unmasked exceptions that are raised, and the address of the
  // instruction that raised them (the unit's own record, not the waiting instruction).
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  if (fault.cause != FaultCause::IntegerDivide && uc->uc_mcontext.fpregs != nullptr) {
    const auto* fpu = uc->uc_mcontext.fpregs;
    fault.exceptions = static_cast<uint16_t>(fpu->swd & ~fpu->cwd & x87::AllExceptions);
    fault.address = reinterpret_cast<const void*>(static_cast<uintptr_t>(fpu->rip));
  }
#else
  (void)context;
#endif
  FaultHandler(fault);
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

  // A break handler only where breaks were not ignored (a background job keeps them
  // ignored). No SA_RESTART: a call blocked when the break arrives returns.
  sigaction(SIGINT, nullptr, &Saved.interrupt);
  if (Saved.interrupt.sa_handler != SIG_IGN) {
    action.sa_handler = OnBreak;
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
  }

  FaultHandler = onArithmeticFault;
  action.sa_sigaction = OnArithmeticFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigaction(SIGFPE, &action, &Saved.arithmetic);

  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  Saved.installed = true;
}

void RestoreHandlers() {
  if (!Saved.installed) return;
  Saved.installed = false;
  sigaction(SIGINT, &Saved.interrupt, nullptr);
  sigaction(SIGFPE, &Saved.arithmetic, nullptr);
}

bool TakeUserBreak() {
  if (BreakPending == 0) return false;
  BreakPending = 0;
  return true;
}

} // namespace platform
