// The work a certification may do, and the caller's way to stop it.
//
// The limit is counted in arctangents in doubles (arctangent.h; one at 64 bits counts as
// `UnitsAt<64>`, at 128 bits as `UnitsAt<128>`...), not in seconds, so that whether a file is certified does not depend
// on the host's speed or load: the same file is refused on every host or on none.
#pragma once

#include <cstdint>
#include <functional>

namespace dtaview::certified {

// What one arctangent costs at a precision, in units of one in doubles (measured here:
// about 45 ns in doubles, 1.4 us at 64 bits, 5.9 us at 128).
template <unsigned Bits>
inline constexpr std::int64_t UnitsAt = Bits <= 64 ? 32 : Bits <= 128 ? 128 : Bits <= 256 ? 320 : 960;
// About 45 ns each here: 70 million are about three seconds.
inline constexpr std::int64_t WorkLimit = 70'000'000;
// How often the caller's hook is asked whether to stop: about every tenth of a second.
inline constexpr std::int64_t PollEvery = 2'097'152;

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
