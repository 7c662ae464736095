#include "src/analysis.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "runtime/soft/soft_extended.h"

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

#if !defined(GENDATA_SOFT_EXTENDED) && (defined(__x86_64__) || defined(__i386__))

// The same bits from the x87 unit's fpatan, where they are sure to be the same: fpatan
// is within one unit (of its 64 bits) of the correctly rounded arctangent the software
// unit gives (tests/soft holds the two units against each other and against an exact
// reference), so the two round to the same double unless the unit's result lies within
// one unit of a halfway point between doubles (its low 11 bits 3FFh, 400h or 401h);
// there, and where the result is no normal double (its rounding point is not at bit 11)
// or the unit is not rounding to nearest with every exception masked, the software unit
// decides. About four times faster.
double model(double x) {
  const double t = x / ModelScale;
  std::uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  constexpr std::uint16_t RoundingAndMasks = 0x0C3F, NearestAllMasked = 0x003F;
  if ((control & RoundingAndMasks) != NearestAllMasked || !std::isfinite(t)) return software_model(x);
  long double angle;
  __asm__("fpatan" : "=t"(angle) : "0"(1.0L), "u"(static_cast<long double>(std::fabs(t))) : "st(1)");
  std::uint64_t significand;
  std::memcpy(&significand, &angle, sizeof significand);  // the low 8 bytes, little-endian
  const std::uint64_t below_double = significand & 0x7FF;
  if (below_double - 0x3FF <= 2 || !(angle >= 0x1p-1022L)) return software_model(x);
  const double rounded = static_cast<double>(angle);
  return std::signbit(t) ? -rounded : rounded;
}

#else

double model(double x) { return software_model(x); }

#endif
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

Summary summarize(std::span<const Record> records) {
  ErrorStatistics statistics;
  for (const Record& r : records) {
    if (const auto e = relative_error(r)) statistics.add_error(*e);
  }
  return statistics.summary(records.size());
}

}  // namespace dtaview
