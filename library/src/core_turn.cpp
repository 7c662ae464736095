#include "src/core_turn.h"

namespace gendata::detail {

namespace {
std::mutex core;
}  // namespace

CoreTurn::CoreTurn() : lock_(core) {
  std::fegetenv(&caller_);
  std::fesetenv(FE_DFL_ENV);
}

CoreTurn::~CoreTurn() { std::fesetenv(&caller_); }

}  // namespace gendata::detail
