#include "src/analysis.h"

#include <cmath>

#include "runtime/soft/soft_extended.h"

namespace dtaview {

// arctan(t) for t = x / ModelScale in double: the software extended unit's arctangent,
// rounded to 64 bits and then to double (within one unit in the last place), the sign put
// back. Integer arithmetic, so the same bits on every processor; the C library's atan
// differs in the last bit between processors, and between x86-64 processors with and
// without fused multiply-add.
double model(double x) {
  const double t = x / ModelScale;
  const double angle = static_cast<double>(SoftPartialArctan(SoftExtended(std::fabs(t)), SoftExtended(1)));
  return std::signbit(t) ? -angle : angle;
}

std::optional<double> relative_error(const Record& r) {
  const double m = model(r.x);
  if (m == 0) return std::nullopt;
  return r.y / m - 1;
}

Summary summarize(std::span<const Record> records) {
  Summary s;
  s.records = records.size();
  // Two passes: the spread is small against the values, so subtracting the squared mean
  // from the mean square would throw away digits.
  double sum = 0;
  for (const Record& r : records) {
    if (const auto e = relative_error(r)) {
      sum += *e;
      ++s.with_error;
    }
  }
  if (s.with_error == 0) return s;
  const double mean = sum / static_cast<double>(s.with_error);
  double squares = 0;
  for (const Record& r : records) {
    if (const auto e = relative_error(r)) squares += (*e - mean) * (*e - mean);
  }
  s.mean = mean;
  s.variance = squares / static_cast<double>(s.with_error);
  return s;
}

}  // namespace dtaview
