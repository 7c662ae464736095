#include "tools/sample_data.h"

#include <random>

#include "src/analysis.h"

namespace dtaview {

Sample make_sample(std::uint64_t seed) {
  // mt19937_64's output is fixed by the standard; the library's distributions are not,
  // so the uniform value is made here from the top 53 bits.
  std::mt19937_64 engine(seed);
  Sample s;
  for (int i = 0; i <= 40; ++i) {
    const double x = -10 + 0.5 * i;  // exact
    double e;
    do {
      const double u = static_cast<double>(engine() >> 11) * 0x1p-53;  // [0, 1)
      e = -ErrorBound + 2 * ErrorBound * u;
    } while (e >= ErrorBound);  // rounding can land on the excluded end
    s.records.push_back({x, model(x) * (1 + e)});
    s.errors.push_back(e);
  }
  return s;
}

}  // namespace dtaview
