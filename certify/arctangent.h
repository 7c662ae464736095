// The arctangent in plain double arithmetic, for the search's scan: only additions,
// multiplications and divisions, each rounded to nearest as IEEE 754 requires on every
// host the project builds for (with its floating-point flags), so the same bits
// everywhere, unlike the host's libm. Boost's arctangent is the exact one, at many
// times the cost; the search allows for this one's error instead (ArctanError).
#pragma once

#include <array>
#include <cmath>

namespace dtaview::certified {

// |arctangent(z) - arctan(z)| <= ArctanError * arctan(z) for every z >= 0: the table's
// and pi/2's rounding, the reduction's three roundings and the series' (its truncation
// after s^17, |s| <= 1/16, below 2^-76 of s), at most 4.8 x 2^-53 in all, and
// arctan(z) >= arctan(1/16) wherever the table is used (below, the series alone is
// within a few roundings of its value).
inline constexpr double ArctanError = 0x1p-46;

// arctan(z), z >= 0 finite: for z > 1 as pi/2 - arctan(1/z); then arctan(c) + arctan(s)
// with c = k/8 the nearest eighth and s = (w - c) / (1 + w c), |s| <= 1/16 (w - c is
// exact, by Sterbenz's lemma), the series of arctan(s) to s^17.
inline double arctangent(double z) {
  static constexpr std::array<double, 9> eighths = {
      0x0.0p+0,
      0x1.fd5ba9aac2f6ep-4,
      0x1.f5b75f92c80ddp-3,
      0x1.6f61941e4def1p-2,
      0x1.dac670561bb4fp-2,
      0x1.1e00babdefeb4p-1,
      0x1.4978fa3269ee1p-1,
      0x1.700a7c5784634p-1,
      0x1.921fb54442d18p-1,
  };
  constexpr double half_pi = 0x1.921fb54442d18p+0;
  const bool inverted = z > 1;
  const double w = inverted ? 1 / z : z;
  const int k = static_cast<int>(w * 8 + 0.5);
  const double c = k / 8.0;
  const double s = (w - c) / (1 + w * c);
  const double s2 = s * s;
  // Made by the compiler (round to nearest): with -frounding-math a quotient written in
  // the loop would be divided out at every call.
  static constexpr std::array<double, 8> coefficients = {1.0 / 17, -1.0 / 15, 1.0 / 13, -1.0 / 11,
                                                         1.0 / 9,  -1.0 / 7,  1.0 / 5,  -1.0 / 3};
  double p = coefficients[0];
  for (std::size_t j = 1; j < coefficients.size(); ++j) p = coefficients[j] + s2 * p;
  const double series = s + s * (s2 * p);
  const double a = eighths[static_cast<std::size_t>(k)] + series;
  return inverted ? half_pi - a : a;
}

}  // namespace dtaview::certified
