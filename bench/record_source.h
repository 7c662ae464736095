// Records shaped like the generator's, for the benchmarks: x across [-10, 10], y the
// model with up to 7.5 % error, from a fixed sequence (the same records on every run).
#pragma once

#include <cstdint>

#include "src/records.h"

namespace bench {

class Source {
 public:
  dtaview::Record next() {
    const double u = unit(), v = unit();
    const double x = -10 + 20 * u;
    return {x, model_like(x) * (1 + 0.15 * (v - 0.5))};
  }

 private:
  double unit() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state_ >> 11) * 0x1p-53;
  }
  static double model_like(double x) { return x / (0.1 + (x < 0 ? -x : x)) * 1.5; }
  std::uint64_t state_ = 42;
};

}  // namespace bench
