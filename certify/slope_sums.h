// The sums over the records' classes that the slope of the reduced sum of squares is
// made of, in double-double with proved bounds (bounded.h): at one b2, or widened to hold
// for every b2 of a bracket.
//
// With b1 = R / Q at its best, the sum of squares yy - R^2 / Q has the slope
// -2 R D / Q^2 in b2, where
//   D = P Q - R S,  P = sum Y a', Q = sum W a^2, R = sum Y a, S = sum W a a'
// (a' = d a / d b2 = -x / (b2^2 + x^2), a'' = 2 x b2 / (b2^2 + x^2)^2), and
// D' = P'Q + P S - R S', P' = sum Y a'', S' = sum W (a'^2 + a a'').
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "certify/bounded.h"
#include "certify/budget.h"
#include "certify/double_double.h"
#include "certify/records.h"

namespace dtaview::certified {

// The records' values these sums take: x, y and b2 of magnitude 0 or within
// 2^-InputRange .. 2^InputRange, so that no square, product or quotient of the formulas
// leaves the double-double range (2^+-900).
inline constexpr int InputRange = 200;
// What one double-double arctangent with its bound costs, in units of one in doubles.
inline constexpr std::int64_t DoubleDoubleUnits = 4;

inline bool in_input_range(double v) {
  const double m = std::fabs(v);
  return m == 0 || (m >= std::ldexp(1.0, -InputRange) && m <= std::ldexp(1.0, InputRange));
}

// The records by |x|: the model a(b2) = sign(x) arctan(|x| / b2) is odd in x, so only
// each class's signed sum Y = sum sign(x) y and its count W enter the reduced sum of
// squares, with |y|^2.
struct Class {
  double x;  // |x| > 0
  Bounded y_sum;
  double weight;
};
struct Classes {
  std::vector<Class> classes;
  Bounded yy;  // sum y^2 over every record
  long records = 0;
  bool in_range = true;  // every x and y within the input range
};

Classes classes_of(const Grouping& g);

// A class's arctangent and its derivatives in b2 at one b2, each with its bound.
struct ClassAt {
  Bounded a, a1, a2;
};
struct SumsAt {
  Bounded p, q, r, s;  // as for D
  Bounded t, u, v;     // sum W a'^2, sum Y a'', sum W a a''
};

// x / b2 and the derivatives' formulas are sums of positive terms, products and
// quotients: at most four double-double operations for z, a' and a'', each within
// DoubleDoubleError relative, so each within ClassError relative of its exact value.
inline constexpr double ClassError = 8 * DoubleDoubleError;

// Each class's values at b2 (a'' only where `second`).
std::vector<ClassAt> classes_at(const Classes& c, const DoubleDouble& b2, bool second);
// The sums from the classes' values (t, u and v only where `second`).
SumsAt sums_of(const Classes& c, const std::vector<ClassAt>& at, bool second);
// D from the sums.
inline Bounded slope_of(const SumsAt& s) { return s.p * s.q - s.r * s.s; }
// The bound of D at b2, exactly as given.
Bounded slope_at(const Classes& c, const DoubleDouble& b2, Budget& budget);

// The widening's own rounding: each bound in doubles within a few roundings.
inline constexpr double WideningSlack = 1 + 0x1p-44;
// Each class's values `at` (made at a b2 of the bracket [b_lo, b_hi]) widened by `width`
// (at least the distance of any b2 of the bracket from that point) times the largest of
// the next derivative over the bracket, so that they hold for every b2 in it.
std::vector<ClassAt> widened(const Classes& c, std::vector<ClassAt> at, const DoubleDouble& b_lo,
                             const DoubleDouble& b_hi, double width);

}  // namespace dtaview::certified
