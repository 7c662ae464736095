// The library's copy of the core (the program's synthesis and run-time, and the replay
// binding they run under) keeps its program-wide state per thread (runtime/state), so
// calls run at once on any number of threads; each computes in the default
// floating-point environment of its own thread.
#pragma once

#include <cfenv>

namespace gendata::detail {

// For its lifetime the calling thread computes in the default floating-point
// environment (x87 extended precision, SSE and x87 rounding to nearest, every exception
// masked, no flag raised), so a caller's rounding mode or unmasked exception changes no
// digit and traps nothing. The destructor puts back the caller's whole environment,
// control words and flags alike. Every thread has its own environment (the x87 and SSE
// registers, and the software unit's words): one thread's call changes nothing of
// another's.
class DefaultFloatingPoint {
 public:
  DefaultFloatingPoint();
  ~DefaultFloatingPoint();
  DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
  DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

 private:
  std::fenv_t caller_;
};

}  // namespace gendata::detail
