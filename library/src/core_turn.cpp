/*
 * Swaps the calling thread's floating-point environment for the default one, and queues core users
 * on one mutex.
 */
#include "src/core_turn.h"

namespace gendata::detail {

namespace {
std::mutex core;
}  // namespace

DefaultFloatingPoint::DefaultFloatingPoint() {
  std::fegetenv(&caller_);
  std::fesetenv(FE_DFL_ENV);
}

DefaultFloatingPoint::~DefaultFloatingPoint() { std::fesetenv(&caller_); }

CoreTurn::CoreTurn() : lock_(core) {}

}  // namespace gendata::detail
