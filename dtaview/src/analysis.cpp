#include "src/analysis.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/soft/soft_extended.h"
#include "runtime/unit/extended.h"
#include "runtime/unit/unit_control.h"

namespace dtaview {

// arctan(t) for t = x / ModelScale in double: the software extended unit's arctangent,
// rounded to 64 bits and then to double (within one unit in the last place), the sign put
// back. Integer arithmetic, so the same bits on every processor; the C library's atan
// differs in the last bit between processors, and between x86-64 processors with and
// without fused multiply-add.
double software_model(double x) {
  const double t = x / ModelScale;
  const double angle = static_cast<double>(SoftPartialArctan(SoftExtended(std::fabs(t)), SoftExtended(1)));
  return std::signbit(t) ? -angle : angle;
}

// The same bits from the arithmetic unit's arctangent, where they are sure to be the
// same. With the x87 unit (the hardware form) that is about four times faster: fpatan is
// within one unit (of its 64 bits) of the correctly rounded arctangent the software unit
// gives (tests/soft holds the two units against each other and against an exact
// reference), so the two round to the same double unless the unit's result lies within
// one unit of a halfway point between doubles (its low 11 bits 3FFh, 400h or 401h);
// there, and where the result is no normal double (its rounding point is not at bit 11)
// or the unit is not rounding to nearest with every exception masked, the software unit
// decides. In the software form the unit is the software unit, and both ways agree.
double model(double x) {
  const double t = x / ModelScale;
  constexpr std::uint16_t RoundingAndMasks = 0x0C3F, NearestAllMasked = 0x003F;
  if ((unit::Control() & RoundingAndMasks) != NearestAllMasked || !std::isfinite(t)) return software_model(x);
  const Extended angle = PartialArctan(Extended(std::fabs(t)), Extended(1));
  const ExtendedBits bits = BitsOf(angle);
  const std::uint64_t below_double = bits.significand & 0x7FF;
  // angle is not negative: below 2^-1022 (no normal double) is a biased exponent below this.
  constexpr std::uint16_t LowestNormalDouble = x87::ExponentBias - 1022;
  if (below_double - 0x3FF <= 2 || bits.signExponent < LowestNormalDouble) return software_model(x);
  const double rounded = static_cast<double>(angle);
  return std::signbit(t) ? -rounded : rounded;
}
std::optional<double> relative_error(const Record& r, double model_at_x) {
  if (model_at_x == 0) return std::nullopt;
  return r.y / model_at_x - 1;
}

std::optional<double> relative_error(const Record& r) { return relative_error(r, model(r.x)); }

namespace {

// sum + low += v, the rounding error of the addition kept in low (Neumaier).
void add_compensated(double& sum, double& low, double v) {
  const double t = sum + v;
  low += std::abs(sum) >= std::abs(v) ? (sum - t) + v : (v - t) + sum;
  sum = t;
}

}  // namespace

void ErrorStatistics::add_error(double e) {
  ++count_;
  if (std::isinf(e)) {
    (e > 0 ? plus_infinite_ : minus_infinite_) = true;
    return;
  }
  ++finite_count_;
  const double before = (e - mean_) - mean_low_;
  add_compensated(mean_, mean_low_, before / static_cast<double>(finite_count_));
  const double after = (e - mean_) - mean_low_;
  add_compensated(squares_, squares_low_, before * after);
}

Summary ErrorStatistics::summary(std::uint64_t records) const {
  Summary s;
  s.records = records;
  s.with_error = count_;
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  if (plus_infinite_ || minus_infinite_) {
    s.mean = plus_infinite_ && minus_infinite_ ? NaN : plus_infinite_ ? Infinity : -Infinity;
    s.variance = NaN;
  } else if (count_ > 0) {
    s.mean = mean_ + mean_low_;
    s.variance = (squares_ + squares_low_) / static_cast<double>(count_);
  }
  return s;
}

}  // namespace dtaview
