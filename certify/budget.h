// The work a certification may do, and the caller's way to stop it.
//
// The limit is counted in arctangents at 64 bits (one at 128 bits counts as
// `UnitsAt<128>`...), not in seconds, so that whether a file is certified does not depend
// on the host's speed or load: the same file is refused on every host or on none.
#pragma once

#include <cstdint>
#include <functional>

namespace dtaview::certified {

// About 1.4 microseconds each here: 3.5 million are about five seconds.
inline constexpr std::int64_t WorkLimit = 3'500'000;
// How often the caller's hook is asked whether to stop: about every tenth of a second.
inline constexpr std::int64_t PollEvery = 65'536;

// What one arctangent costs at a precision, in units of one at 64 bits.
template <unsigned Bits>
inline constexpr std::int64_t UnitsAt = Bits <= 64 ? 1 : Bits <= 128 ? 4 : Bits <= 256 ? 10 : 30;

class Budget {
 public:
  explicit Budget(const std::function<bool()>* interrupted) : interrupted_(interrupted) {}
  // Charges `units`; false once the limit is passed or the caller asked to stop.
  bool charge(std::int64_t units) {
    used_ += units;
    since_poll_ += units;
    if (since_poll_ >= PollEvery) {
      since_poll_ = 0;
      if (interrupted_ && *interrupted_ && (*interrupted_)()) stopped_ = true;
    }
    return !stopped_ && used_ <= WorkLimit;
  }
  bool stopped() const { return stopped_; }  // the caller asked to stop
  bool exhausted() const { return used_ > WorkLimit; }
  std::int64_t used() const { return used_; }

 private:
  const std::function<bool()>* interrupted_;
  std::int64_t used_ = 0;
  std::int64_t since_poll_ = 0;
  bool stopped_ = false;
};

}  // namespace dtaview::certified
