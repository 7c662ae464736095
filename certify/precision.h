// The certified fit's numbers: binary floating point of a fixed number of bits from
// Boost.Multiprecision, whose every operation rounds to nearest in integer arithmetic
// (the same digits on every host; a number never allocates), and their exact conversion
// to double.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include <boost/multiprecision/cpp_bin_float.hpp>

namespace dtaview::certified {

namespace mp = boost::multiprecision;

template <unsigned Bits>
using Real = mp::number<mp::cpp_bin_float<Bits, mp::digit_base_2>, mp::et_off>;

// The scan's numbers: b2 and x / b2 over any range, the arctangent rounded from 64 bits.
using ScanReal = Real<64>;

// The double nearest v (ties to even), for every v: subnormals rounded to their own grid
// and values beyond the largest double to an infinity, as the hardware rounds. (Boost's
// own conversion asserts, and in a release build rounds wrongly, on a subnormal result.)
template <unsigned Bits>
double nearest_double(const Real<Bits>& v) {
  static_assert(Bits >= 54, "the rounding needs the bits below a double's last");
  if (v == 0) return 0.0;
  const bool negative = v < 0;
  const Real<Bits> m = negative ? Real<Bits>(-v) : v;
  int e = 0;
  frexp(m, &e);  // m = f 2^e, f in [1/2, 1)
  if (e > std::numeric_limits<double>::max_exponent) return negative ? -HUGE_VAL : HUGE_VAL;
  // The weight of the result's last bit: 2^(e - 53) for a normal double, 2^-1074 below.
  constexpr int min_weight = std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits;
  const int weight = std::max(e - std::numeric_limits<double>::digits, min_weight);
  if (e < min_weight - 1) return negative ? -0.0 : 0.0;  // below half the least subnormal
  const Real<Bits> scaled = ldexp(m, -weight);           // < 2^53, exact
  Real<Bits> whole = trunc(scaled);
  const Real<Bits> rest = scaled - whole;
  auto k = static_cast<std::uint64_t>(whole);
  if (rest > 0.5 || (rest == 0.5 && (k & 1) != 0)) ++k;
  const double magnitude = std::ldexp(static_cast<double>(k), weight);  // k <= 2^53: exact
  return negative ? -magnitude : magnitude;
}

}  // namespace dtaview::certified
