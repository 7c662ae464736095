/*
 * Swaps in the default floating-point environment for an object's lifetime, then restores the
 * caller's.
 */
#include "src/default_floating_point.h"

namespace gendata::detail {

DefaultFloatingPoint::DefaultFloatingPoint() {
  std::fegetenv(&caller_);
  std::fesetenv(FE_DFL_ENV);
}

DefaultFloatingPoint::~DefaultFloatingPoint() { std::fesetenv(&caller_); }

}  // namespace gendata::detail
