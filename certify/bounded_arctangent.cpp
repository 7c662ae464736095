#include "certify/bounded_arctangent.h"

#include <cmath>

#include "certify/arctangent_constants.h"

namespace dtaview::certified {

namespace {

using double_double::two_sum;
using namespace arctangent_constants;

// Below this arctan(w) = w to within w^2 / 3 < 2^-121 relative (and w^2 would leave the
// double-double range).
constexpr double SeriesLeast = 0x1p-60;

// arctan(s), |s| <= 2^-7 (1 + 2^-45), as s Q(t), t = s^2 and
//   Q(t) = 1 - t/3 + t^2/5 - t^3/7 + t^4 D(t),  D(t) = 1/9 - t/11 + t^2/13,
// the series truncated after s^13: the rest is below |s|^15 / 15 < 0.27 e |s|, with
// e = DoubleDoubleError. With u = 2^-53 and t <= 2^-14 (1 + 2^-44):
// - D in doubles, within u of D(t) (t's low part, the constants' and three operations'
//   roundings, each weighed by t^4 <= 2^-56): 2^-109 in Q;
// - t D in a double: 3u t, weighed by t^3: 2^-107.4 in Q;
// - the double-double steps: each e times its result and product, weighed by the power
//   of t they carry; the last, 1 - t X1, dominates: (1 + 2^-14) e. The constants'
//   roundings (2^-106 relative) weigh at most t 2^-106 / 3.
// So Q is within 1.02 e of Q(t) (Q >= 1 - 2^-15), t's own rounding moves Q(t) by
// 0.34 e t, the product s Q one e more, the truncation 0.27 e: 2.3 e relative in all.
DoubleDouble series(const DoubleDouble& s) {
  const DoubleDouble t = s * s;
  const double th = t.hi;
  const double d = Ninth - th * (Eleventh - th * Thirteenth);
  const DoubleDouble x3 = Seventh - DoubleDouble{th * d, 0};
  const DoubleDouble x2 = Fifth - t * x3;
  const DoubleDouble x1 = Third - t * x2;
  const DoubleDouble q = DoubleDouble{1, 0} - t * x1;
  return s * q;
}

// arctan(w), 0 <= w <= 1 (w in the range or 0), within 6.5 e relative:
// - k = 0 (w < 1/128): the series alone, 2.3 e.
// - c = k/64, k = (floor(128 w.hi) + 1) div 2 (128 w.hi exact): |w.hi - c| <= 1/128, so
//   w.hi - c is exact (Sterbenz: c/2 <= w.hi <= 2c), and with w.lo exact as a pair
//   (TwoSum); |s| <= 2^-7 + 2^-54 for s = (w - c) / (1 + w c). The denominator's product
//   and sum, and the division, give s within 3.01 e relative, which arctan (slope <= 1,
//   arctan(s) >= 0.99997 s) carries as 3.02 e: the series is within 5.4 e of arctan(s).
// - arctan(c) + arctan(s): |arctan(c)| <= 2.001 arctan(w) and |arctan(s)| <= 1.001
//   arctan(w) (w >= 1/128 where k >= 1), so the table's 2^-106, the series' 5.4 e and
//   the sum's own e give (2.001/64 + 5.41 + 1) e arctan(w) < 6.5 e arctan(w).
DoubleDouble reduced(const DoubleDouble& w) {
  if (w.hi < SeriesLeast) return w;
  const int k = (static_cast<int>(w.hi * 128) + 1) / 2;
  if (k == 0) return series(w);
  const double c = k * 0x1p-6;
  const DoubleDouble num = two_sum(w.hi - c, w.lo);
  const DoubleDouble den = DoubleDouble{1, 0} + times(w, c);
  return ArctanSixtyFourths[static_cast<std::size_t>(k)] + series(num / den);
}

}  // namespace

// For |v| > 1, arctan(v) = pi/2 - arctan(w), w = 1/v within e relative (which moves
// arctan(w) by e w <= (4/pi) e arctan(|v|)): with pi/2's 2^-106, reduced()'s 6.5 e times
// arctan(w) <= pi/4 <= arctan(|v|), and the subtraction's e, within 8.8 e relative
// (8.8 x 2^-100 < BoundedArctangentError). For |v| <= 1 reduced()'s 6.5 e. The sign by
// symmetry, exactly.
Bounded arctangent(const Bounded& z) {
  const DoubleDouble& v = z.value;
  if (!bounded::in_range(v) || !(z.radius < HUGE_VAL)) return {{}, HUGE_VAL};
  const bool negative = v.hi < 0;
  const DoubleDouble a = negative ? -v : v;
  DoubleDouble r;
  if (a.hi > 1 || (a.hi == 1 && a.lo > 0)) {
    r = HalfPi - reduced(DoubleDouble{1, 0} / a);
  } else {
    r = reduced(a);
  }
  // |arctan(Z) - arctan(v)| <= |Z - v| / (1 + m^2) for the least |Z| m of the interval;
  // beyond 1 the bound uses m^2 alone, computed a little low (two roundings).
  const double least = a.hi * (1 - 0x1p-52) - z.radius;
  const double carried = least > 1 ? z.radius / least / least * (1 + 0x1p-50) : z.radius;
  const double radius = (carried + bounded::magnitude(r) * BoundedArctangentError) * RadiusSlack + RadiusFloor;
  return {negative ? -r : r, radius};
}

}  // namespace dtaview::certified
