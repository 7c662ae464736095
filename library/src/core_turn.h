// The core (the program's synthesis and run-time, and the replay binding they run
// under) keeps program-wide state, as the program does: one call at a time may use it.
// Every call computes in the default floating-point environment.
#pragma once

#include <cfenv>
#include <mutex>

namespace gendata::detail {

// For its lifetime the calling thread computes in the default floating-point
// environment (x87 extended precision, SSE and x87 rounding to nearest, every exception
// masked, no flag raised), so a caller's rounding mode or unmasked exception changes no
// digit and traps nothing. The destructor puts back the caller's whole environment,
// control words and flags alike.
class DefaultFloatingPoint {
 public:
  DefaultFloatingPoint();
  ~DefaultFloatingPoint();
  DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
  DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

 private:
  std::fenv_t caller_;
};

// The core to the calling thread alone, in the default environment; the caller's is
// back before the next caller may enter.
class CoreTurn {
 public:
  CoreTurn();
  CoreTurn(const CoreTurn&) = delete;
  CoreTurn& operator=(const CoreTurn&) = delete;

 private:
  std::unique_lock<std::mutex> lock_;
  DefaultFloatingPoint environment_;
};

}  // namespace gendata::detail
