// The core (the program's synthesis and run-time, and the replay binding they run
// under) keeps program-wide state, as the program does: one call at a time may use it.
#pragma once

#include <cfenv>
#include <mutex>

namespace gendata::detail {

// For its lifetime the calling thread has the core to itself, with the floating-point
// environment the core computes in: the default one (x87 extended precision, SSE and
// x87 rounding to nearest, every exception masked, no flag raised). So a caller's
// rounding mode or unmasked exception changes no byte and traps nothing. The
// destructor puts back the caller's whole environment, control words and flags alike,
// before the next caller may enter.
class CoreTurn {
 public:
  CoreTurn();
  ~CoreTurn();
  CoreTurn(const CoreTurn&) = delete;
  CoreTurn& operator=(const CoreTurn&) = delete;

 private:
  std::unique_lock<std::mutex> lock_;
  std::fenv_t caller_;
};

}  // namespace gendata::detail
