// A double-double value with a proved bound on its distance from the exact quantity it
// stands for: the exact value lies in [value - radius, value + radius]. Each operation
// bounds its result from its operands' bounds and its own rounding (double_double.h), so
// a quantity computed through any chain of them carries a rigorous error bound (running
// error analysis), at about twice a double-double's cost.
//
// The radii are doubles rounded to nearest: each is formed by at most eight operations,
// whose relative error is below 8 x 2^-53, and widened by RadiusSlack, which covers it;
// RadiusFloor more absorbs any underflow. An operation that cannot be bounded (a division
// by an interval holding 0, a square root of one below 0, an operand outside the
// double-double range) gives an infinite radius, which every later one keeps: a caller
// tests the final radius only.
#pragma once

#include <cmath>

#include "certify/double_double.h"

namespace dtaview::certified {

inline constexpr double RadiusSlack = 1 + 0x1p-48;
inline constexpr double RadiusFloor = 0x1p-1000;

struct Bounded {
  DoubleDouble value;
  double radius = 0;
};

namespace bounded {

// An upper bound of |v|.
inline double magnitude(const DoubleDouble& v) { return std::fabs(v.hi) * (1 + 0x1p-52); }
// Whether v lies in the range the operations are valid in.
inline bool in_range(const DoubleDouble& v) {
  const double m = std::fabs(v.hi);
  return m == 0 || (m >= DoubleDoubleLeast && m <= DoubleDoubleLargest);
}
// The bound of a result: the propagated error `carried` and the rounding of `v`.
inline Bounded with_error(const DoubleDouble& v, double carried) {
  if (!in_range(v) || !std::isfinite(carried)) return {v, HUGE_VAL};
  return {v, (carried + magnitude(v) * DoubleDoubleError) * RadiusSlack + RadiusFloor};
}

}  // namespace bounded

// The exact value of a double (in the double-double range), with radius 0.
inline Bounded exactly(double v) {
  return {{v, 0}, bounded::in_range({v, 0}) ? 0.0 : HUGE_VAL};
}

inline Bounded operator-(const Bounded& a) { return {-a.value, a.radius}; }

inline Bounded operator+(const Bounded& a, const Bounded& b) {
  return bounded::with_error(a.value + b.value, a.radius + b.radius);
}
inline Bounded operator-(const Bounded& a, const Bounded& b) { return a + -b; }

inline Bounded operator*(const Bounded& a, const Bounded& b) {
  using bounded::magnitude;
  const double carried = magnitude(a.value) * b.radius + magnitude(b.value) * a.radius + a.radius * b.radius;
  return bounded::with_error(a.value * b.value, carried);
}

// a / b: |a/b - A/B| <= (|a - A| + |a/b| |b - B|) / |B|, |B| >= |b| - radius(b).
inline Bounded operator/(const Bounded& a, const Bounded& b) {
  using bounded::magnitude;
  // Only where b's bound is below half of it, so that `least` is computed to a few ulps.
  if (!(b.radius <= std::fabs(b.value.hi) / 2)) return {{}, HUGE_VAL};
  const double least = std::fabs(b.value.hi) * (1 - 0x1p-52) - b.radius;
  const DoubleDouble q = a.value / b.value;
  return bounded::with_error(q, (a.radius + magnitude(q) * b.radius) / least);
}

// sqrt(a), a >= 0: |sqrt(A) - sqrt(a)| <= |A - a| / sqrt(a - radius(a)) for A within
// the radius of a. Both only where the operand's bound is below half of it.
inline Bounded sqrt(const Bounded& a) {
  if (a.value.hi == 0 && a.radius == 0) return {};
  if (!(a.value.hi > 0 && a.radius <= a.value.hi / 2)) return {{}, HUGE_VAL};
  const double least = a.value.hi * (1 - 0x1p-52) - a.radius;
  return bounded::with_error(sqrt(a.value), a.radius / std::sqrt(least));
}

// The sign of the exact value where the bound proves it, else 0.
inline int proved_sign(const Bounded& a) {
  const double m = std::fabs(a.value.hi) * (1 - 0x1p-52);
  if (!(m > a.radius)) return 0;
  return a.value.hi > 0 ? 1 : -1;
}

}  // namespace dtaview::certified
