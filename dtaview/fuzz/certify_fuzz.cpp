// Fuzzing the certified fit: any bytes as records, and the certified minimum against a
// dense scan of the reduced sum of squares in plain doubles. A certified fit whose sum of
// squares lies above a point of the scan (beyond the scan's own rounding) is a basin the
// global search missed, and fails. Refusals are fine; a crash or a sanitizer report is
// not.
//
// The first byte picks the form: even, whole doubles (16 bytes a record) with their
// binary exponents folded into 2^-40 ... 2^40 (the certification's cost grows with the
// range of x, and a run must stay short under the sanitizers; the far ranges are the
// crafted table's); odd, three bytes a record, x = s/8 * 10^k (k from -3 to 3) and
// y = t/32, the structured data (few sizes of x, repeats, symmetry) that random doubles
// seldom are.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "certify/certify.h"

namespace {

constexpr std::size_t MaxRecords = 24;
constexpr int ExponentSpan = 80;
// The scan: ScanPoints values of b2 from ScanBeyond decades below the smallest |x| to
// ScanBeyond above the largest, evenly in log b2.
constexpr int ScanPoints = 2000;
constexpr double ScanBeyond = 6;
// A scan value counts as lower only by more than this share of the certified sum of
// squares, plus ScanFloor of the sum of y^2 (the doubles' rounding of the scan itself).
constexpr double ScanMargin = 1e-9;
constexpr double ScanFloor = 1e-12;
constexpr std::chrono::seconds StopAfter{3};

struct Records {
  std::vector<double> x, y;
};

Records records_of(const std::uint8_t* data, std::size_t size) {
  Records r;
  if (size == 0) return r;
  const bool whole = data[0] % 2 == 0;
  ++data;
  --size;
  const std::size_t each = whole ? 16 : 3;
  for (std::size_t i = 0; i + each <= size && r.x.size() < MaxRecords; i += each) {
    if (whole) {
      double v[2];
      std::memcpy(v, data + i, sizeof v);
      for (double& d : v) {
        if (!std::isfinite(d) || d == 0) {
          d = d == 0 ? 0 : 1;
          continue;
        }
        int e = 0;
        const double m = std::frexp(d, &e);
        const int half = ExponentSpan / 2;
        d = std::ldexp(m, ((e + half) % ExponentSpan + ExponentSpan) % ExponentSpan - half);
      }
      r.x.push_back(v[0]);
      r.y.push_back(v[1]);
    } else {
      const int s = static_cast<std::int8_t>(data[i]);
      const int k = data[i + 1] % 7 - 3;
      const int t = static_cast<std::int8_t>(data[i + 2]);
      r.x.push_back(s / 8.0 * std::pow(10.0, k));
      r.y.push_back(t / 32.0);
    }
  }
  return r;
}

// The least reduced sum of squares on the scan, for x and y scaled by powers of two (max
// |x| and max |y| in [1, 2)); and the sum of y^2, scaled alike.
struct Scan {
  double least, yy;
  int y_scale;
};

Scan scan(const Records& r) {
  double largest_x = 0, smallest_x = HUGE_VAL, largest_y = 0;
  for (std::size_t i = 0; i < r.x.size(); ++i) {
    const double m = std::fabs(r.x[i]);
    if (m != 0) smallest_x = std::min(smallest_x, m);
    largest_x = std::max(largest_x, m);
    largest_y = std::max(largest_y, std::fabs(r.y[i]));
  }
  const int xs = std::ilogb(largest_x), ys = std::ilogb(largest_y);
  std::vector<double> x, y;
  double yy = 0;
  for (std::size_t i = 0; i < r.x.size(); ++i) {
    x.push_back(std::ldexp(r.x[i], -xs));
    y.push_back(std::ldexp(r.y[i], -ys));
    yy += y.back() * y.back();
  }
  const double lo = std::log10(std::max(std::ldexp(smallest_x, -xs), 1e-300)) - ScanBeyond;
  const double hi = ScanBeyond + 1;
  double least = HUGE_VAL;
  std::vector<double> a(x.size());
  for (int k = 0; k <= ScanPoints; ++k) {
    const double b2 = std::pow(10.0, lo + (hi - lo) * k / ScanPoints);
    double ya = 0, aa = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      a[i] = std::atan(x[i] / b2);
      ya += y[i] * a[i];
      aa += a[i] * a[i];
    }
    if (!(aa > 0)) continue;
    const double b1 = ya / aa;
    double s = 0;
    for (std::size_t i = 0; i < x.size(); ++i) s += (y[i] - b1 * a[i]) * (y[i] - b1 * a[i]);
    least = std::min(least, s);
  }
  return {least, yy, ys};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Records r = records_of(data, size);
  // An input that works to the certification's limit takes seconds, ten times that under
  // the sanitizers: stopped after StopAfter through its hook, as a caller would.
  const auto start = std::chrono::steady_clock::now();
  const std::function<bool()> stop = [&] { return std::chrono::steady_clock::now() - start > StopAfter; };
  const dtaview::Certification c = dtaview::certify(r.x, r.y, stop);
  if (c.interrupted) return 0;
  if (!c.fit) {
    if (c.error.empty()) {
      std::fprintf(stderr, "a refusal without a reason\n");
      std::abort();
    }
    return 0;
  }
  const Scan s = scan(r);
  const double rss = std::ldexp(c.fit->rss, -2 * s.y_scale);
  if (s.least < rss - ScanMargin * rss - ScanFloor * s.yy) {
    std::fprintf(stderr, "certified sum of squares %.17g (b2 %s), the scan reaches %.17g (scaled)\n", rss,
                 c.fit->b2_text.c_str(), s.least);
    std::abort();
  }
  return 0;
}
