// The tests' exact side for double-double values: their value at 512 bits (Boost), the
// pair nearest a 512-bit value (and whether a literal is it), errors measured against it, and random double-doubles
// over chosen binades.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "certify/double_double.h"
#include "certify/precision.h"

namespace dtaview::double_double_reference {

using certified::DoubleDouble;
using Exact = certified::Real<512>;

inline Exact exact(const DoubleDouble& v) { return Exact(v.hi) + Exact(v.lo); }

// hi the double nearest x, lo the double nearest the rest.
inline DoubleDouble nearest_pair(const Exact& x) {
  const double hi = certified::nearest_double(x);
  return {hi, certified::nearest_double(x - Exact(hi))};
}

// Whether a constant's literal is the pair nearest its value.
inline ::testing::AssertionResult is_nearest_pair(const DoubleDouble& literal, const Exact& value) {
  const DoubleDouble want = nearest_pair(value);
  if (literal.hi == want.hi && literal.lo == want.lo) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hexfloat << "{" << literal.hi << ", " << literal.lo << "}, the nearest {"
                                       << want.hi << ", " << want.lo << "}";
}

// |got - want| / |want| (|got - want| where want is 0), as a double rounded up a little.
inline double relative_error(const DoubleDouble& got, const Exact& want) {
  const Exact d = abs(exact(got) - want);
  const Exact r = want == 0 ? d : d / abs(want);
  return certified::nearest_double(r) * (1 + 0x1p-50);
}

// Random double-doubles: hi with a random 52-bit fraction in a random binade of
// [least, greatest], lo of random bits below half an ulp of hi (or 0), random signs.
class RandomDoubleDouble {
 public:
  explicit RandomDoubleDouble(std::uint64_t seed) : bits_(seed) {}
  DoubleDouble operator()(int least, int greatest) {
    const int e = std::uniform_int_distribution<int>(least, greatest)(bits_);
    return in_binade(e);
  }
  // |hi| in [2^e, 2^(e+1)).
  DoubleDouble in_binade(int e) {
    const double hi = std::ldexp(1 + fraction(), e) * sign();
    if (bits_() % 8 == 0) return {hi, 0};
    const int below = 54 + static_cast<int>(bits_() % 8);
    return {hi, std::ldexp(1 + fraction(), e - below) * sign()};
  }
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(bits_); }

 private:
  double fraction() { return std::ldexp(static_cast<double>(bits_() >> 12), -52); }
  double sign() { return bits_() % 2 == 0 ? 1.0 : -1.0; }
  std::mt19937_64 bits_;
};

}  // namespace dtaview::double_double_reference
