#include "src/analysis.h"

#include <cmath>

namespace dtaview {

double model(double x) { return std::atan(x / ModelScale); }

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
  long double sum = 0;
  for (const Record& r : records) {
    if (const auto e = relative_error(r)) {
      sum += *e;
      ++s.with_error;
    }
  }
  if (s.with_error == 0) return s;
  const long double mean = sum / static_cast<long double>(s.with_error);
  long double squares = 0;
  for (const Record& r : records) {
    if (const auto e = relative_error(r)) squares += (*e - mean) * (*e - mean);
  }
  s.mean = static_cast<double>(mean);
  s.variance = static_cast<double>(squares / static_cast<long double>(s.with_error));
  return s;
}

}  // namespace dtaview
