// Double-double numbers: the unevaluated sum hi + lo of two doubles, about 106 bits, from
// the error-free transformations of IEEE 754 doubles (Knuth's TwoSum, Dekker's FastTwoSum
// and his product by splitting). Only additions, multiplications, divisions and square
// roots of doubles, each rounded to nearest on every host the project builds for (with
// its floating-point flags: no contraction into fused multiply-adds), so every result has
// the same bits everywhere.
//
// The algorithms are those whose relative error Joldes, Muller and Popescu bounded
// ("Tight and rigorous error bounds for basic building blocks of double-word arithmetic",
// ACM TOMS 44, 2017), u = 2^-53: addition 3u^2 + 13u^3 (AccurateDWPlusDW), multiplication
// 7u^2 (DWTimesDW1), division 15u^2 + 56u^3 (DWDivDW2), square root 25/8 u^2 (Lefevre,
// Louvet, Muller, Picot, Rideau, 2022). DoubleDoubleError, 64u^2, bounds each of them.
//
// Valid where every operand and result lies between 2^-900 and 2^900 in magnitude, or is
// 0: there no step overflows (Dekker's split multiplies by 2^27 + 1) or underflows (the
// error terms lie about 2^-106 below their operands). The caller keeps to that range.
#pragma once

#include <cmath>

namespace dtaview::certified {

// |computed - exact| <= DoubleDoubleError |exact| for each operation below on its
// (exact) double-double operands, within the range above.
inline constexpr double DoubleDoubleError = 0x1p-100;
// The range within which the operations are valid.
inline constexpr double DoubleDoubleLeast = 0x1p-900, DoubleDoubleLargest = 0x1p900;

struct DoubleDouble {
  double hi = 0, lo = 0;  // |lo| <= half an ulp of hi
};

namespace double_double {

// a + b = s + e exactly.
inline DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}
// a + b = s + e exactly, |a| >= |b| (or a = 0).
inline DoubleDouble fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}
// a = hi + lo exactly, each of 26 bits at most.
inline DoubleDouble split(double a) {
  constexpr double splitter = 0x1p27 + 1;
  const double c = splitter * a;
  const double hi = c - (c - a);
  return {hi, a - hi};
}
// a b = p + e exactly.
inline DoubleDouble two_product(double a, double b) {
  const double p = a * b;
  const DoubleDouble x = split(a), y = split(b);
  const double e = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
  return {p, e};
}

}  // namespace double_double

inline DoubleDouble operator-(const DoubleDouble& a) { return {-a.hi, -a.lo}; }

inline DoubleDouble operator+(const DoubleDouble& x, const DoubleDouble& y) {
  using namespace double_double;
  const DoubleDouble s = two_sum(x.hi, y.hi);
  const DoubleDouble t = two_sum(x.lo, y.lo);
  const DoubleDouble v = fast_two_sum(s.hi, s.lo + t.hi);
  return fast_two_sum(v.hi, t.lo + v.lo);
}
inline DoubleDouble operator-(const DoubleDouble& x, const DoubleDouble& y) { return x + -y; }

inline DoubleDouble operator*(const DoubleDouble& x, const DoubleDouble& y) {
  using namespace double_double;
  const DoubleDouble c = two_product(x.hi, y.hi);
  const double cl2 = x.hi * y.lo + x.lo * y.hi;
  return fast_two_sum(c.hi, c.lo + cl2);
}

// x times a double.
inline DoubleDouble times(const DoubleDouble& x, double y) {
  using namespace double_double;
  const DoubleDouble c = two_product(x.hi, y);
  const DoubleDouble t = fast_two_sum(c.hi, x.lo * y);
  return fast_two_sum(t.hi, t.lo + c.lo);
}

inline DoubleDouble operator/(const DoubleDouble& x, const DoubleDouble& y) {
  using namespace double_double;
  const double th = x.hi / y.hi;
  const DoubleDouble r = times(y, th);
  const DoubleDouble pi = two_sum(x.hi, -r.hi);
  const double delta = (pi.lo - r.lo) + x.lo;
  const double tl = (pi.hi + delta) / y.hi;
  return fast_two_sum(th, tl);
}

// x >= 0.
inline DoubleDouble sqrt(const DoubleDouble& x) {
  using namespace double_double;
  if (x.hi == 0) return {};
  const double s = std::sqrt(x.hi);
  const DoubleDouble p = two_product(s, s);
  const double r = ((x.hi - p.hi) - p.lo + x.lo) / (2 * s);
  return fast_two_sum(s, r);
}

}  // namespace dtaview::certified
