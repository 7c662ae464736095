#include "certify/search.h"

#include "certify/arctangent.h"
#include "certify/bounded.h"

#include <algorithm>
#include <array>
#include <ios>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>

namespace dtaview::certified {

namespace {

// The search works with x scaled by a power of two so that max|x| lies in [1, 2), b2
// with it (the model depends on x / b2 alone), and y scaled so that max|y| lies in
// [1, 2): exact but for y below 2^-1022 of the largest, which add nothing a double holds.
//
// The grid is in t = log2 b2 (scaled), every GridStep at first, halved where needed:
// from TailSpan below the smallest |x| to TailSpan above the largest; each end moves out
// by TailStep while the bound beyond it does not exclude it.
constexpr double TailSpan = 4;
constexpr double TailStep = 8;
constexpr double GridStep = 2;
// The narrowest interval halved, in t: narrower, the search gives up (two minima, or one
// flat basin, closer than the doubles tell apart).
constexpr double MinWidth = 0x1p-36;
// Each evaluation's rounding, as a multiple of the records' count (below): x / b2 (2^-52
// relative, which moves arctan by as much) or the 64-bit arctangent rounded to double
// (2^-52.9), and each sum of n terms with at most n roundings, whose terms sum to at
// most |y| |a| (Cauchy-Schwarz); with the double arctangent's error (ArctanErrors). h is then within
// ErrorH of its value; h' within DerivativeError * ErrorH and h'' within
// SecondDerivativeError * ErrorH (their terms are at most 2 and 8 by the bounds below).
constexpr double ErrorPerRecord = 0x1p-50;
// The arctangent's own relative error (arctangent.h) moves y.a and |a| by at most that
// share of |y| |a| and |a|: h by twice it, counted twice over.
constexpr double ArctanErrors = 4;
constexpr int ErrorSlackRecords = 16;
constexpr double DerivativeError = 4;
constexpr double SecondDerivativeError = 16;
// The relative margin by which every bound computed in doubles is widened, for its own
// rounding.
constexpr double BoundSlack = 0x1p-40;
// Below this many ErrorH at its best, h cannot be told from 0: the sum of squares is the
// same for every b2.
constexpr double ConstantH = 8;

// One grid point: b2 (scaled), h and its first two derivatives in t (natural log of b2),
// |a|, |a'|^2, and b1 at its best (for the scaled y).
struct Point {
  double t;  // the grid's label: log2 of b2 within TError (b2 is exactly `b2`)
  Binary b2;
  double b2_double;  // b2's nearest double
  double h, d, dd;
  double norm_a, norm_da2;
  double turn_rate;  // at least |â'| here (â = a / |a|)
  double b1;
};

// The search works on the classes of records of one |x|: a(b2) = sign(x) arctan(|x| / b2)
// lies, for every b2, in the space of vectors constant up to sign(x) on each class, so
// only y's projection on that space matters (the rest adds the same to every sum of
// squares): per class, Y = sum sign(x) y, with |y_V|^2 = sum Y^2 / w. A file of
// antisymmetric data with a large constant added (gendata's file + 10000) is searched as
// the antisymmetric part alone.
struct Scaled {
  std::vector<Binary> x_binary; // per class, |x| scaled, increasing
  std::vector<double> x_double; // the same as doubles where they are normal, else 0
  std::vector<double> y_sum;    // per class: Y, scaled
  std::vector<double> weight;   // per class: its count
  std::vector<double> abs_weight;  // prefix sums of the weights: abs_weight[k] = sum before k
  double norm_y = 0;            // |y_V|
  ScanReal inv_x_norm, x_norm, x3_norm;  // |1/x|, |x|, |x^3| (weighted)
  double x3_norm_double = 0;             // |x^3|, rounded up
  int x_scale = 0, y_scale = 0;
  double error_h = 0;
};

// A class's Y is summed at ClassBits, then rounded to double: within 2^-53 |Y| plus
// 2^-(ClassBits - 1) of the sum of |y| for each of its records.
constexpr unsigned ClassBits = 128;

Scaled scaled(const Grouping& g) {
  Scaled s;
  double largest_x = 0, largest_y = 0;
  for (const Group& group : g.groups) largest_x = std::max(largest_x, std::fabs(group.x));
  for (const double v : g.y) largest_y = std::max(largest_y, std::fabs(v));
  s.x_scale = std::ilogb(largest_x);
  // Every y of the records with x != 0 may be 0 (the others at x = 0): y_V is 0 then.
  s.y_scale = largest_y > 0 ? std::ilogb(largest_y) : 0;
  // The classes: groups in increasing x, so -v and v are found from both ends inwards.
  // A class of one or two records whose scaled y are normal doubles (or 0) sums them in
  // doubles: Y within 2^-53 |Y| (one rounding). Others at ClassBits.
  struct Class {
    double size;
    std::size_t first, last;  // into by_size
    double count = 0;
  };
  std::vector<const Group*> by_size;
  for (const Group& group : g.groups) by_size.push_back(&group);
  std::stable_sort(by_size.begin(), by_size.end(),
                   [](const Group* a, const Group* b) { return std::fabs(a->x) < std::fabs(b->x); });
  std::vector<Class> classes;
  for (std::size_t k = 0; k < by_size.size(); ++k) {
    const double size = std::fabs(by_size[k]->x);
    if (classes.empty() || classes.back().size != size) classes.push_back({size, k, k});
    classes.back().last = k + 1;
    classes.back().count += static_cast<double>(by_size[k]->count);
  }
  const auto in_doubles = [&](const Class& c) {
    if (c.count > 2) return false;
    for (std::size_t k = c.first; k < c.last; ++k) {
      for (std::size_t j = 0; j < by_size[k]->count; ++j) {
        const double v = std::ldexp(g.y[by_size[k]->first + j], -s.y_scale);
        if (v != 0 && !std::isnormal(v)) return false;
      }
    }
    return true;
  };
  std::size_t records = g.y_at_0.size();
  double yy = 0, rounding = 0;
  double before = 0;
  for (const Class& c : classes) {
    double y = 0, error = 0;
    if (in_doubles(c)) {
      for (std::size_t k = c.first; k < c.last; ++k) {
        for (std::size_t j = 0; j < by_size[k]->count; ++j) {
          const double v = std::ldexp(g.y[by_size[k]->first + j], -s.y_scale);  // exact
          y += by_size[k]->x < 0 ? -v : v;
        }
      }
      error = 0x1p-53 * std::fabs(y);
    } else {
      Real<ClassBits> sum = 0, magnitude = 0;
      for (std::size_t k = c.first; k < c.last; ++k) {
        for (std::size_t j = 0; j < by_size[k]->count; ++j) {
          const Real<ClassBits> v = ldexp(Real<ClassBits>(g.y[by_size[k]->first + j]), -s.y_scale);
          sum += by_size[k]->x < 0 ? Real<ClassBits>(-v) : v;
          magnitude += abs(v);
        }
      }
      y = nearest_double(sum);
      error = 0x1p-53 * std::fabs(y) + nearest_double(ldexp(magnitude, -static_cast<int>(ClassBits) + 1));
    }
    const double w = c.count;
    records += static_cast<std::size_t>(w);
    int e = 0;
    const double m = std::frexp(c.size, &e);  // exact, subnormals too
    const Binary x{e - 1 - s.x_scale, 2 * m};
    s.x_binary.push_back(x);
    const bool normal = x.exponent >= std::numeric_limits<double>::min_exponent - 1;
    s.x_double.push_back(normal ? std::ldexp(x.mantissa, x.exponent) : 0);
    s.y_sum.push_back(y);
    s.weight.push_back(w);
    s.abs_weight.push_back(before);
    before += w;
    yy += y * y / w;
    rounding += error * error / w;
  }
  s.abs_weight.push_back(before);
  s.norm_y = std::sqrt(yy);
  // |1/x|, |x| and |x^3|: in doubles where every x lies within 2^-300 of the largest (no
  // overflow in 1/x^2; an x^6 below the doubles is less than 2^-1074 of the largest's,
  // at least 1), each sum of n positive terms of at most 5 roundings within (n + 6) 2^-53
  // relatively: rounded outwards by twice that. Else at 64 bits.
  const double n = static_cast<double>(classes.size());
  if (s.x_binary.front().exponent >= -300) {
    double inv = 0, x2 = 0, x6 = 0;
    for (std::size_t k = 0; k < s.x_double.size(); ++k) {
      const double x = s.x_double[k], w = s.weight[k];
      inv += w / (x * x);
      x2 += w * x * x;
      x6 += w * (x * x * x) * (x * x * x);
    }
    // The square roots each rounded once more, outwards by 2^-52.
    const double out = (n + 6) * 0x1p-52;
    s.inv_x_norm = ScanReal(std::sqrt(inv * (1 + out)) * (1 + 0x1p-52));
    s.x_norm = ScanReal(std::sqrt(x2 * (1 - out)) * (1 - 0x1p-52));
    s.x3_norm = ScanReal(std::sqrt(x6 * (1 + out)) * (1 + 0x1p-52));
  } else {
    ScanReal inv = 0, x2 = 0, x6 = 0;
    for (std::size_t k = 0; k < s.x_binary.size(); ++k) {
      const ScanReal x = s.x_binary[k].exact();
      const double w = s.weight[k];
      inv += w / (x * x);
      x2 += w * x * x;
      x6 += w * x * x * x * x * x * x;
    }
    s.inv_x_norm = sqrt(inv);
    s.x_norm = sqrt(x2);
    s.x3_norm = sqrt(x6);
  }
  s.x3_norm_double = nearest_double(s.x3_norm) * (1 + BoundSlack);
  // The evaluation's rounding, and Y's: a change dy of y_V moves h by at most
  // 2 |dy| / |y_V|.
  s.error_h = static_cast<double>(records + ErrorSlackRecords) * ErrorPerRecord + ArctanErrors * ArctanError +
              (s.norm_y > 0 ? 2 * std::sqrt(rounding) / s.norm_y * (1 + BoundSlack) : 0);
  return s;
}

// b2 for a grid label t: 2^floor(t) exactly times m, the product of 2^(2^-j) over the
// bits j <= 52 of t's fraction f, each factor the double nearest it (finer bits move
// log2 b2 by less than 2^-52 in all; 2^(2^-53) rounds to 1). At most 52 factors and 51
// products, each within 2^-53 relative: m is within 103 x 2^-53 < 2^-46.3 of 2^f
// relatively, so log2 b2 lies within 2^-45.8 + 2^-52 < TError of t.
constexpr double TError = search_internals::LabelError;
Binary power_of_two(double t) {
  static constexpr double Roots[] = {
      0x1.6a09e667f3bcdp+0,
      0x1.306fe0a31b715p+0,
      0x1.172b83c7d517bp+0,
      0x1.0b5586cf9890fp+0,
      0x1.059b0d3158574p+0,
      0x1.02c9a3e778061p+0,
      0x1.0163da9fb3335p+0,
      0x1.00b1afa5abcbfp+0,
      0x1.0058c86da1c0ap+0,
      0x1.002c605e2e8cfp+0,
      0x1.00162f3904052p+0,
      0x1.000b175effdc7p+0,
      0x1.00058ba01fba0p+0,
      0x1.0002c5cc37da9p+0,
      0x1.000162e525ee0p+0,
      0x1.0000b17255776p+0,
      0x1.000058b91b5bdp+0,
      0x1.00002c5c89d5fp+0,
      0x1.0000162e43f50p+0,
      0x1.00000b1721bd0p+0,
      0x1.0000058b90cf2p+0,
      0x1.000002c5c863bp+0,
      0x1.00000162e430ep+0,
      0x1.000000b172183p+0,
      0x1.00000058b90c1p+0,
      0x1.0000002c5c860p+0,
      0x1.000000162e430p+0,
      0x1.0000000b17218p+0,
      0x1.000000058b90cp+0,
      0x1.00000002c5c86p+0,
      0x1.0000000162e43p+0,
      0x1.00000000b1721p+0,
      0x1.0000000058b91p+0,
      0x1.000000002c5c8p+0,
      0x1.00000000162e4p+0,
      0x1.000000000b172p+0,
      0x1.00000000058b9p+0,
      0x1.0000000002c5dp+0,
      0x1.000000000162ep+0,
      0x1.0000000000b17p+0,
      0x1.000000000058cp+0,
      0x1.00000000002c6p+0,
      0x1.0000000000163p+0,
      0x1.00000000000b1p+0,
      0x1.0000000000059p+0,
      0x1.000000000002cp+0,
      0x1.0000000000016p+0,
      0x1.000000000000bp+0,
      0x1.0000000000006p+0,
      0x1.0000000000003p+0,
      0x1.0000000000001p+0,
      0x1.0000000000001p+0
  };
  static_assert(std::size(Roots) == std::numeric_limits<double>::digits - 1);
  const double whole = std::floor(t);
  double fraction = t - whole;  // exact
  double m = 1;
  for (std::size_t j = 0; j < std::size(Roots) && fraction != 0; ++j) {
    fraction *= 2;  // exact
    if (fraction >= 1) {
      m *= Roots[j];
      fraction -= 1;
    }
  }
  Binary b{static_cast<int>(whole), m};
  if (b.mantissa >= 2) b = {b.exponent + 1, b.mantissa / 2};
  return b;
}

// For u = |x| / b2: u / (1 + u^2) (= |a'|, a' = d arctan(x / b2) / d ln b2) and
// u (1 - u^2) / (1 + u^2)^2 (= |a''| with a's sign), beyond 2^26 as 1 / u and -1 / u.
constexpr double LargeU = 0x1p26;

// `scratch` holds two doubles per class: the arctangents are found first, apart from
// the sums, so that the processor overlaps them.
Point evaluate_at(const Scaled& s, double t, std::vector<double>& scratch, std::int64_t& cost) {
  Point p{t, power_of_two(t), 0, 0, 0, 0, 0, 0, 0, 0};
  const bool normal = p.b2.exponent >= std::numeric_limits<double>::min_exponent - 1 &&
                      p.b2.exponent < std::numeric_limits<double>::max_exponent;
  p.b2_double = normal ? std::ldexp(p.b2.mantissa, p.b2.exponent) : nearest_double(p.b2.exact());
  // In doubles where b2, x and x / b2 are normal doubles (z within 2^-52 of x / b2,
  // arctan(z) within as much of arctan(x / b2)), else from the 64-bit quotient.
  const double b2 = p.b2_double;
  const bool in_doubles = std::isnormal(b2);
  const std::size_t classes = s.x_binary.size();
  scratch.resize(2 * classes);
  double* const arctangents = scratch.data();
  double* const quotients = scratch.data() + classes;
  cost = 0;
  for (std::size_t i = 0; i < classes; ++i) {
    if (const double q = s.x_double[i] / b2; in_doubles && s.x_double[i] != 0 && std::isnormal(q)) {
      quotients[i] = q;
      arctangents[i] = arctangent(q);
      cost += 1;
    } else {
      cost += UnitsAt<64>;
      constants_before_use<64>();
      const ScanReal z = s.x_binary[i].exact() / p.b2.exact();
      arctangents[i] = nearest_double(atan(z));
      quotients[i] = nearest_double(z);
    }
  }
  double ya = 0, ya1 = 0, ya2 = 0, aa = 0, aa1 = 0, aa2 = 0, a1a1 = 0;
  for (std::size_t i = 0; i < classes; ++i) {
    const double a = arctangents[i], u = quotients[i];
    double f, phi;
    if (u > LargeU) {
      f = 1 / u;
      phi = -f;
    } else {
      const double q = 1 + u * u;
      f = u / q;
      phi = f * (1 - u * u) / q;
    }
    const double a1 = -f, a2 = phi;
    const double y = s.y_sum[i], w = s.weight[i];
    ya += y * a;
    ya1 += y * a1;
    ya2 += y * a2;
    aa += w * a * a;
    aa1 += w * a * a1;
    aa2 += w * a * a2;
    a1a1 += w * a1 * a1;
  }
  const double n = std::sqrt(aa);
  const double scale = s.norm_y * n;
  const double dn = aa1 / n;                     // |a|'
  const double ddn = (aa2 + a1a1 - dn * dn) / n;  // |a|''
  p.h = ya / scale;
  p.d = ya1 / scale - p.h * aa1 / aa;
  p.dd = (ya2 - 2 * ya1 * dn / n - ya * ddn / n + 2 * ya * dn * dn / (n * n)) / scale;
  p.norm_a = n;
  p.norm_da2 = a1a1;
  // |â'|^2 = R - Q^2, R = |a'|^2 / |a|^2, Q = a.a' / |a|^2: each sum is within eh of its
  // terms' magnitudes (ErrorH's terms: n roundings and each term's), which moves R - Q^2
  // by at most 6 eh R, and its own roundings by a few 2^-53 R: 16 eh R allows for both.
  {
    const double big_r = a1a1 / aa, big_q = aa1 / aa;
    p.turn_rate = std::sqrt(std::max(0.0, big_r - big_q * big_q) + 16 * s.error_h * big_r) * (1 + BoundSlack);
  }
  p.b1 = ya / aa;
  return p;
}

// The weight of the records with |x| in [lo, hi].
double weight_within(const Scaled& s, const Binary& lo, const Binary& hi) {
  const auto first = std::lower_bound(s.x_binary.begin(), s.x_binary.end(), lo);
  const auto last = std::upper_bound(s.x_binary.begin(), s.x_binary.end(), hi);
  return s.abs_weight[static_cast<std::size_t>(last - s.x_binary.begin())] -
         s.abs_weight[static_cast<std::size_t>(first - s.x_binary.begin())];
}

// sum over m >= 1 of (2m)^3 / (2m + 1) U^(2(m - 1)), for U <= 1/2: the terms' ratio is at
// most q = (1 + 1/m)^3 U^2 <= (41/40)^3 / 4 from m = SeriesTerms on, so the rest after
// SeriesTerms terms is at most q / (1 - q) < 3/8 of the last.
constexpr int SeriesTerms = 40;
// (2m)^3 / (2m + 1), made by the compiler.
constexpr std::array<double, SeriesTerms> SeriesCoefficients = [] {
  std::array<double, SeriesTerms> c{};
  for (int m = 1; m <= SeriesTerms; ++m) {
    const double k = 2.0 * m;
    c[static_cast<std::size_t>(m - 1)] = k * k * k / (k + 1);
  }
  return c;
}();
double series_bound(double u) {
  double sum = 0, power = 1, term = 0;
  for (const double coefficient : SeriesCoefficients) {
    term = coefficient * power;
    sum += term;
    power *= u * u;
  }
  return (sum + term * 3 / 8) * (1 + BoundSlack);
}

// A surviving interval narrower than FlatWidth whose curvature could be proved only at a
// width below FlatHalvings of its own (or not at all, within the rounding) is not halved
// further: the basin is too flat for the doubles, and the search is refused if the
// interval survives to the end.
constexpr double FlatWidth = 0x1p-10;
constexpr double FlatHalvings = 0x1p-14;
// What classifying one interval costs, in double arctangents.
constexpr std::int64_t ClassifyUnits = 8;

// Parked: dropped only while an end's refusal stands (below).
enum class Verdict { Drop, Candidate, Refine, Flat, Open, Parked };

// The refusals of data whose sum of squares has no minimum with b2 > 0, one text before
// the reason: the constant sum, and the sums that fall towards b2 -> 0 or infinity.
#define NO_MINIMUM "no minimum with b2 > 0: the sum of squares "
const char* const ConstantMessage = NO_MINIMUM "is the same for every b2 (b1 = 0 fits best)";

struct Classified {
  Verdict verdict;
  int curvature;  // the sign of h'' where it is proved (a candidate's)
};

int strict_sign(double v, double error) { return v > error ? 1 : v < -error ? -1 : 0; }

// The distance the unit vector â moves, and ŷ's part across it: at most `turn` per unit
// of t between the ends (M1), at most `off_p` and `off_q` at the ends.
struct Turn {
  double turn, off_p, off_q;
};

// sigma h at a point whose â lies within `reach` <= 1 of â(e): with ŷ = h(e) â(e) + f,
// f across â(e), and d = |â - â(e)|, sigma h = H (1 - d^2/2) + sigma f.(â - â(e)) <=
// H (1 - d^2/2) + |f| d for H = sigma h(e). For d <= 1 this grows with H and |f|, so
// their upper bounds serve; its largest over d in [0, reach] is at d = |f| / H where
// H > 0 and that lies within, else at reach.
double along_turn(double big_h, double off, double vertex, double reach) {
  const double d = std::min(reach, vertex);
  return big_h * (1 - d * d / 2) + off * d;
}
// Where along_turn is largest: |f| / H for H > 0, else beyond any reach.
double vertex_of(double big_h, double off) { return big_h > 0 ? off / big_h : HUGE_VAL; }

// The largest value of sigma h over [p, q], from both ends' values and slopes and the
// bound m1 on |h'| and m2 on |h''| between them.
double upper_bound(const Point& p, const Point& q, double sigma, double width, double m1, double m2, double eh,
                   double ed) {
  const double hp = sigma * p.h + eh, hq = sigma * q.h + eh;
  const double first = (hp + hq + m1 * width) / 2;
  // From each end: a parabola above h (its slope at the end, its curvature m2). The
  // least of the two is largest at an end or where they cross (their difference is
  // linear).
  const double sp = sigma * p.d + ed, sq = sigma * q.d - ed;
  const auto from_p = [&](double s) { return hp + sp * s + m2 * s * s / 2; };
  const auto from_q = [&](double s) { return hq - sq * (width - s) + m2 * (width - s) * (width - s) / 2; };
  double second = std::max(std::min(from_p(0), from_q(0)), std::min(from_p(width), from_q(width)));
  const double d0 = from_p(0) - from_q(0), d1 = from_p(width) - from_q(width);
  if ((d0 < 0) != (d1 < 0) && d0 != d1) {
    const double cross = std::clamp(d0 * width / (d0 - d1), 0.0, width);
    second = std::max(second, from_p(cross));
  }
  const double bound = std::min(first, second);
  return bound + BoundSlack * (1 + std::fabs(bound) + m2 * width * width);
}

// The same from how far â turns: the bound from p grows with the distance s from it, the
// one from q falls, so for every s0 the larger of the two at s0 bounds the least of them
// everywhere; s0 near where they cross. HUGE_VAL where â may turn by more than 1.
double turn_bound(const Point& p, const Point& q, double sigma, double width, double eh, const Turn& turn) {
  if (turn.turn * width > 1) return HUGE_VAL;
  const double hp = sigma * p.h + eh, hq = sigma * q.h + eh;
  const double vp = vertex_of(hp, turn.off_p), vq = vertex_of(hq, turn.off_q);
  const auto from_p = [&](double s0) { return along_turn(hp, turn.off_p, vp, turn.turn * s0); };
  const auto from_q = [&](double s0) { return along_turn(hq, turn.off_q, vq, turn.turn * (width - s0)); };
  double lo = 0, hi = width;
  for (int step = 0; step < 4; ++step) {
    const double mid = (lo + hi) / 2;
    (from_p(mid) < from_q(mid) ? lo : hi) = mid;
  }
  const double bound = std::min(std::max(from_p(lo), from_q(lo)), std::max(from_p(hi), from_q(hi)));
  return bound + BoundSlack * (1 + std::fabs(bound));
}

// What the search proves of h over an interval: its width in ln b2, bounds on |h'|,
// |h''| and |h'''| over it, and how far â turns.
struct Bounds {
  double width, m1, m2, m3;
  Turn turning;
};

Bounds bounds_over(const Scaled& s, const Point& p, const Point& q) {
  const double eh = s.error_h;
  // The width in ln b2: the labels' distance and each end's TError.
  const double width = (q.t - p.t + 2 * TError) * std::numbers::ln2 * (1 + BoundSlack);
  // |a'|, |a''| and |a'''| are each at most u / (1 + u^2) at every point of the interval,
  // which is at most the larger of its values at the ends, or 1/2 where u = 1 lies
  // between: |a^(k)| <= A. With r = A / |a| (|a| least at q), |h'| <= r,
  // |h''| <= 2r + 6r^2 and |h'''| <= 2r + 18r^2 + 36r^3 (h = y.a / (|y| |a|), its
  // derivatives by Leibniz's rule, each |a^(k)| by A).
  const double inside = weight_within(s, p.b2, q.b2);
  const double big_a = std::sqrt(p.norm_da2 + q.norm_da2 + inside / 4) * (1 + BoundSlack) +
                       std::numeric_limits<double>::min();
  double r = big_a / (q.norm_a * (1 - BoundSlack));
  // Where every u <= 1/2, the same for b2 a (whose direction is a's): its derivatives in t
  // are b2 times (1 + d/dt)^k a = sum over m >= 1 of (-1)^m (-2m)^k u^(2m+1) / (2m + 1),
  // at most u^3 SeriesBound(U) with U the largest u, for k <= 3: small where the model
  // is nearly a straight line, where a's own derivatives are not.
  if (const double lo = p.b2_double; lo >= 4) {
    const double u = 2 / lo;
    const double x3 = s.x3_norm_double / (lo * lo * lo);
    r = std::min(r, series_bound(u) * x3 * (1 + BoundSlack) / (q.norm_a * (1 - BoundSlack)));
  }
  // These bound the unit vector's derivatives: |â'| <= M1, |â''| <= M2, |â'''| <= M3
  // (â = a / |a|; h = ŷ.â with ŷ = y / |y|).
  const double big_m1 = r, big_m2 = 2 * r + 6 * r * r, big_m3 = 2 * r + 18 * r * r + 36 * r * r * r;
  // Sharper where the data nearly follow the model: at an end e with |h(e)| = H, ŷ =
  // h(e) â(e) + f with f across â(e), |f| = sqrt(1 - H^2). Then h^(k)(t) =
  // h(e) â(e).â^(k)(t) + f.â^(k)(t), where |h(e)| <= 1, â(e) = â(t) - (â(t) - â(e)) with
  // |â(t) - â(e)| <= M1 width, and from |â| = 1: â.â' = 0, â.â'' = -|â'|^2,
  // â.â''' = -3 â'.â''. So |h'| <= M1^2 width + |f| M1, |h''| <= M1^2 + M1 M2 width +
  // |f| M2 and |h'''| <= 3 M1 M2 + M1 M3 width + |f| M3. H is taken eh below the larger
  // computed |h| of the two ends, which only widens |f|.
  // |f| at each end, from |h| less its error.
  const auto across = [&](double h) {
    const double near = std::fabs(h) - eh;
    return near > 0 ? std::sqrt(std::max(0.0, (1 - near) * (1 + near))) * (1 + BoundSlack) : 1;
  };
  const double off_p = across(p.h), off_q = across(q.h), off = std::min(off_p, off_q);
  // M1 sharper from |â'| at the ends, which changes by at most M2 per unit of t.
  const double rate = std::min(big_m1, (std::min(p.turn_rate, q.turn_rate) + big_m2 * width) * (1 + BoundSlack));
  const double turn = rate * width;
  const double m1 = std::min(rate, (rate * turn + off * rate) * (1 + BoundSlack));
  const double m2 = std::min(big_m2, (rate * rate + big_m2 * turn + off * big_m2) * (1 + BoundSlack));
  const double m3 = std::min(big_m3, (3 * rate * big_m2 + big_m3 * turn + off * big_m3) * (1 + BoundSlack));
  return {width, m1, m2, m3, {rate, off_p, off_q}};
}

Classified classify(const Scaled& s, const Point& p, const Point& q, double threshold) {
  const double eh = s.error_h, ed = DerivativeError * eh, edd = SecondDerivativeError * eh;
  const auto [width, m1, m2, m3, turning] = bounds_over(s, p, q);
  // The bounds along the turn only where the others do not drop the interval, and for a
  // sign whose bound is not below 0 already (below 0, it is below the threshold too).
  double above = upper_bound(p, q, 1, width, m1, m2, eh, ed);
  double below = upper_bound(p, q, -1, width, m1, m2, eh, ed);
  if (std::max(above, below) >= threshold) {
    if (above >= 0) above = std::min(above, turn_bound(p, q, 1, width, eh, turning));
    if (below >= 0) below = std::min(below, turn_bound(p, q, -1, width, eh, turning));
  }
  if (std::max(above, below) < threshold) return {Verdict::Drop, 0};
  const int sign_h = below < 0 ? 1 : above < 0 ? -1 : 0;
  const int dp = strict_sign(p.d, ed), dq = strict_sign(q.d, ed);
  const double curvature_error = m3 * width + edd;
  const int curvature = std::fabs(p.dd) > curvature_error ? strict_sign(p.dd, 0)
                        : std::fabs(q.dd) > curvature_error ? strict_sign(q.dd, 0)
                                                            : 0;
  if (curvature != 0) {
    // h' strictly monotone: at most one stationary point, none where h' keeps its sign.
    if (dp != 0 && dp == dq) return {Verdict::Drop, 0};
    if (sign_h == 0) return {Verdict::Refine, 0};
    // A stationary point is a minimum of the sum of squares where h h'' < 0.
    return {sign_h * curvature < 0 ? Verdict::Candidate : Verdict::Drop, curvature};
  }
  const double slope_error = m2 * width + ed;
  if (std::fabs(p.d) > slope_error || std::fabs(q.d) > slope_error) return {Verdict::Drop, 0};
  if (q.t - p.t < FlatWidth) {
    // The width at which the curvature would be proved, if any.
    const double needed = (std::max(std::fabs(p.dd), std::fabs(q.dd)) - edd) / m3;
    if (needed < width * FlatHalvings) return {Verdict::Flat, 0};
  }
  return {Verdict::Refine, 0};
}

std::optional<double> to_finite(const ScanReal& v) {
  const double d = nearest_double(v);
  return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// b2 to three digits, for a message.
std::string to_text(const ScanReal& v) {
  constants_before_use<64>();
  return v.str(3, std::ios_base::scientific);
}

// The whole change of h below the grid's lowest point: each |a_i'| <= b2 / |x_i| and |a|
// is at least its value at that point p, so h changes by at most b2(p) |1/x| / |a(p)|.
double change_below(const Scaled& s, const Point& low) {
  return to_finite(low.b2.exact() * s.inv_x_norm / ScanReal(low.norm_a)).value_or(HUGE_VAL) * (1 + BoundSlack);
}

// Above the highest point q: |a_i + a_i'| <= 2/3 u_i^3 bounds a's turn (the part of a'
// across a), and |a| >= c |x| / b2 with c <= arctan(U) / U, U = max|x| / b2(q) < 2 / b2(q):
// h changes by at most |x^3| / (3 c |x| b2(q)^2) in all. c = 1 - U^2 / 3 for U <= 1
// (arctan U >= U - U^3 / 3), else pi/4 / U > 3/4 / U (arctan U >= arctan 1).
double change_above(const Scaled& s, const Point& high) {
  const ScanReal b2 = high.b2.exact();
  const ScanReal u = 2 / b2;
  const ScanReal c = u <= 1 ? ScanReal(1 - u * u / 3) : ScanReal(0.75 / u);
  return to_finite(s.x3_norm / (3 * c * s.x_norm * b2 * b2)).value_or(HUGE_VAL) * (1 + BoundSlack);
}

// How near 1 |h| at an end may lie, in eh, before the limit counts as fitting all but
// exactly; and how small the limit's sum of squares must be, of sum y^2 and for each
// record (as its bound grows with them), to fit exactly.
constexpr double PerfectFitH = 1024;
constexpr double ExactFit = 0x1p-96;

// Whether the model's limit at one end (a step as b2 -> 0, a line as b2 -> infinity)
// fits the records with x != 0 exactly, to the doubles' last bits: its sum of squares,
// in double-double with its bound (bounded.h), below n ExactFit of sum y^2.
bool limit_fits_exactly(const Grouping& g, bool at_zero) {
  Bounded yy = exactly(0), ya = exactly(0), aa = exactly(0);
  double records = 0;
  for (const Group& group : g.groups) {
    records += static_cast<double>(group.count);
    const Bounded a = exactly(at_zero ? (group.x < 0 ? -1.0 : 1.0) : group.x);
    for (std::size_t j = 0; j < group.count; ++j) {
      const Bounded y = exactly(g.y[group.first + j]);
      yy = yy + y * y;
      ya = ya + y * a;
      aa = aa + a * a;
    }
  }
  const Bounded rss = yy - ya * ya / aa;
  return std::isfinite(rss.radius) && rss.value.hi + rss.radius <= records * ExactFit * yy.value.hi;
}

// One end of the grid: excluded (nothing to do), moved out by `step` (into `more`), or,
// where the bound beyond it is below the rounding and still does not exclude it, the
// refusal (if it stands at the end of the search). `exact_limit` says whether the
// model's limit at that end fits the data exactly (limit_fits_exactly).
template <class ExactLimit>
std::optional<std::string> extend(const Point& end, double change, double top, double threshold, double eh,
                                  bool at_zero, double step, std::vector<double>& more, const ExactLimit& exact_limit) {
  if (std::fabs(end.h) + eh + change < threshold) return std::nullopt;
  if (change >= eh) {
    more.push_back(end.t + step);
    return std::nullopt;
  }
  // The end is the least sum of squares the precision tells: the sum falls towards it.
  // Not so where the limit fits the data all but exactly (h within PerfectFitH eh of 1)
  // without fitting them exactly: there a minimum short of the limit, lower still, lies
  // within the precision of it (a nearly straight line with b2 a thousand times max|x|,
  // noise 10^-9), and the search cannot tell the two apart.
  if (std::fabs(end.h) >= top - 2 * eh && (1 - std::fabs(end.h) > PerfectFitH * eh || exact_limit())) {
    return no_minimum_message(at_zero);
  }
  return std::string("no certified minimum: as b2 -> ") + (at_zero ? "0" : "infinity") +
         " the sum of squares comes as near the least found as the precision tells";
}

// The basins: the candidate intervals, adjacent ones of the same curvature merged (h'
// strictly monotone over the union, so one stationary point in it at most), each started
// from its point of the largest |h|. Where intervals are flat, each maximal run of flat
// intervals and the candidates and intervals to refine beside them is one region of
// Kind::Flat instead, `flat_reason` its refusal.
Search basins_of(const Scaled& s, const std::vector<Point>& points, const std::vector<Classified>& verdicts,
                 std::string flat_reason) {
  Search found{Search::Kind::Basins, {}, "", {}};
  const ScanReal x_unscale = ldexp(ScanReal(1), s.x_scale), y_unscale = ldexp(ScanReal(1), s.y_scale);
  const auto basin_over = [&](std::size_t i, std::size_t j) {
    std::size_t at = i;
    for (std::size_t k = i; k <= j; ++k) {
      if (std::fabs(points[k].h) > std::fabs(points[at].h)) at = k;
    }
    return Basin{{ScanReal(points[at].b1) * y_unscale, points[at].b2.exact() * x_unscale},
                 {points[i].b2.exact() * x_unscale, points[j].b2.exact() * x_unscale}};
  };
  // The intervals of the flat runs.
  std::vector<bool> in_run(verdicts.size(), false);
  const auto joins = [&](std::size_t k) {
    const Verdict v = verdicts[k].verdict;
    return v == Verdict::Flat || v == Verdict::Candidate || v == Verdict::Refine;
  };
  for (std::size_t i = 0; i < verdicts.size();) {
    if (!joins(i)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    bool flat = false;
    for (; j < verdicts.size() && joins(j); ++j) flat = flat || verdicts[j].verdict == Verdict::Flat;
    if (flat) {
      std::fill(in_run.begin() + static_cast<std::ptrdiff_t>(i), in_run.begin() + static_cast<std::ptrdiff_t>(j), true);
      found.flat.push_back(basin_over(i, j));
    }
    i = j;
  }
  for (std::size_t i = 0; i < verdicts.size();) {
    if (verdicts[i].verdict != Verdict::Candidate || in_run[i]) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < verdicts.size() && verdicts[j].verdict == Verdict::Candidate &&
           verdicts[j].curvature == verdicts[i].curvature) {
      ++j;
    }
    found.basins.push_back(basin_over(i, j));
    i = j;
  }
  if (!found.flat.empty()) {
    found.kind = Search::Kind::Flat;
    found.reason = std::move(flat_reason);
    return found;
  }
  if (found.basins.empty()) return {Search::Kind::Refused, {}, "no certified minimum: the search found no basin", {}};
  return found;
}

}  // namespace

namespace search_internals {

Binary grid_b2(double t) { return power_of_two(t); }

IntervalBounds interval_bounds(const Grouping& g, double lo, double hi) {
  const Scaled s = scaled(g);
  std::vector<double> scratch;
  std::int64_t cost = 0;
  const Point p = evaluate_at(s, lo, scratch, cost), q = evaluate_at(s, hi, scratch, cost);
  const Bounds b = bounds_over(s, p, q);
  const double eh = s.error_h, ed = DerivativeError * eh;
  IntervalBounds out{s.x_scale, b.width, b.m1, b.m2, b.m3, 0, 0};
  out.above = std::min(upper_bound(p, q, 1, b.width, b.m1, b.m2, eh, ed), turn_bound(p, q, 1, b.width, eh, b.turning));
  out.below = std::min(upper_bound(p, q, -1, b.width, b.m1, b.m2, eh, ed), turn_bound(p, q, -1, b.width, eh, b.turning));
  return out;
}

}  // namespace search_internals

std::string no_minimum_message(bool at_zero) {
  return at_zero ? NO_MINIMUM "falls as b2 -> 0 (a step fits best)"
                 : NO_MINIMUM "falls as b2 -> infinity (a straight line fits best)";
}
#undef NO_MINIMUM

Search search(const Grouping& g, Budget& budget) {
  using K = Search::Kind;
  const Scaled s = scaled(g);
  if (s.norm_y == 0) return {K::Refused, {}, ConstantMessage, {}};
  const double eh = s.error_h;
  // The points as made (`store`), `order` their indices in increasing t; verdicts[i] is
  // that of the interval from point(i) to point(i + 1), Open until classified. A verdict
  // depends on the threshold only through Drop, and the threshold never falls: an
  // interval's verdict stands once made, but for the candidates and flat ones, which the
  // last threshold may still drop.
  std::vector<Point> store;
  std::vector<std::size_t> order, fresh, merged;
  std::vector<Classified> verdicts, classified;
  const auto point = [&](std::size_t i) -> const Point& { return store[order[i]]; };
  std::vector<double> scratch, more, above_high;  // the next points to add
  double top = 0;
  const auto add = [&](double t) {
    std::int64_t cost = 0;
    fresh.push_back(store.size());
    store.push_back(evaluate_at(s, t, scratch, cost));
    top = std::max(top, std::fabs(store.back().h));
    return budget.charge(cost);
  };
  // Merges the fresh points into the grid: an interval with a fresh point in it (or a
  // fresh end) is open. Charged a unit a point, as a search of many points may merge
  // many times.
  const auto merge = [&] {
    if (!budget.charge(static_cast<std::int64_t>(order.size() + fresh.size()))) return false;
    // Made in increasing t (below the low end, between the ends, above the high one).
    const auto by_t = [&](std::size_t a, std::size_t b) { return store[a].t < store[b].t; };
    if (!std::is_sorted(fresh.begin(), fresh.end(), by_t)) std::sort(fresh.begin(), fresh.end(), by_t);
    merged.clear();
    classified.clear();
    std::size_t i = 0, k = 0;
    bool last_old = false;
    while (i < order.size() || k < fresh.size()) {
      const bool old = k == fresh.size() || (i < order.size() && by_t(order[i], fresh[k]));
      if (!merged.empty()) {
        classified.push_back(old && last_old ? verdicts[i - 1] : Classified{Verdict::Open, 0});
      }
      merged.push_back(old ? order[i++] : fresh[k++]);
      last_old = old;
    }
    order.swap(merged);
    verdicts.swap(classified);
    fresh.clear();
    return true;
  };
  {
    const int smallest = s.x_binary.front().exponent + 1;  // x in [2^(smallest - 1), 2^smallest)
    for (double t = smallest - 1 - TailSpan;; t += GridStep) {
      if (!add(t)) return {K::OutOfBudget, {}, "", {}};
      if (t >= 1 + TailSpan) break;
    }
    if (!merge()) return {K::OutOfBudget, {}, "", {}};
  }
  const ScanReal x_unscale = ldexp(ScanReal(1), s.x_scale);
  // The bounds beyond the ends, made again only when an end moves.
  struct End {
    double t = HUGE_VAL, change = 0;
  } low, high;
  for (;;) {
    const double threshold = std::max(top - 2 * eh, ConstantH * eh);
    more.clear();
    above_high.clear();
    // An end that is neither excluded nor moved is a refusal only once nothing else is
    // left to refine: a point between the ends may yet raise the threshold above it.
    // While it stands, only a point above that end's |h| by more than 2 eh would change
    // the outcome: an interval that cannot hold one is parked, and opened again should
    // the refusal fall. (The bounds' own slack is more than 2 eh: an interval where h
    // nearly reaches the end's is refined still.)
    std::optional<std::string> end_refused;
    double refused_h = 0;
    for (const bool at_zero : {true, false}) {
      const Point& end = point(at_zero ? 0 : order.size() - 1);
      End& bound = at_zero ? low : high;
      if (bound.t != end.t) bound = {end.t, at_zero ? change_below(s, end) : change_above(s, end)};
      const auto exact_limit = [&] { return limit_fits_exactly(g, at_zero); };
      if (std::optional<std::string> refused = extend(end, bound.change, top, threshold, eh, at_zero,
                                                      at_zero ? -TailStep : TailStep, at_zero ? more : above_high,
                                                      exact_limit)) {
        if (!end_refused) end_refused = std::move(refused);
        refused_h = std::max(refused_h, std::fabs(end.h));
      }
    }
    if (!end_refused) {
      for (Classified& v : verdicts) {
        if (v.verdict == Verdict::Parked) v = {Verdict::Open, 0};
      }
    }
    const double raised = end_refused ? std::max(threshold, refused_h + 2 * eh) : threshold;
    // Classifying an interval is charged as well, so that the work limit bounds the time
    // of a search with many points.
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
      if (verdicts[i].verdict != Verdict::Open) continue;
      if (!budget.charge(ClassifyUnits)) return {K::OutOfBudget, {}, "", {}};
      verdicts[i] = classify(s, point(i), point(i + 1), raised);
      if (verdicts[i].verdict == Verdict::Drop && raised > threshold) verdicts[i] = {Verdict::Parked, 0};
      // Nor is one refined below FlatWidth while the refusal stands: h lies there within
      // the bounds' slack of the end's over a stretch of b2, and halving it further would
      // go on to the work limit without telling more than the precision does.
      if (end_refused && verdicts[i].verdict == Verdict::Refine && point(i + 1).t - point(i).t < FlatWidth) {
        verdicts[i] = {Verdict::Parked, 0};
      }
      if (verdicts[i].verdict != Verdict::Refine) continue;
      if (point(i + 1).t - point(i).t < MinWidth) {
        return {K::Refused, {}, "no certified minimum: minima near b2 = " +
                                    to_text(point(i).b2.exact() * x_unscale) +
                                    " lie closer than the precision tells apart", {}};
      }
      more.push_back((point(i).t + point(i + 1).t) / 2);
    }
    more.insert(more.end(), above_high.begin(), above_high.end());
    if (more.empty()) {
      if (end_refused) return {K::Refused, {}, std::move(*end_refused), {}};
      // The candidates and flat intervals at the last threshold.
      for (std::size_t i = 0; i < verdicts.size(); ++i) {
        if (verdicts[i].verdict == Verdict::Drop) continue;
        if (!budget.charge(ClassifyUnits)) return {K::OutOfBudget, {}, "", {}};
        verdicts[i] = classify(s, point(i), point(i + 1), threshold);
      }
      break;
    }
    for (const double t : more) {
      if (!add(t)) return {K::OutOfBudget, {}, "", {}};
    }
    if (!merge()) return {K::OutOfBudget, {}, "", {}};
  }
  std::string flat_reason;
  for (std::size_t i = 0; i < verdicts.size() && flat_reason.empty(); ++i) {
    if (verdicts[i].verdict != Verdict::Flat) continue;
    flat_reason = "no certified minimum: the sum of squares near b2 = " + to_text(point(i).b2.exact() * x_unscale) +
                  " is too flat for the search's precision";
    // Where h is not told from 0 there is nothing to prove.
    if (top < ConstantH * eh) return {K::Refused, {}, std::move(flat_reason), {}};
  }
  if (top < ConstantH * eh) return {K::Refused, {}, ConstantMessage, {}};
  std::vector<Point> points;
  for (const std::size_t k : order) points.push_back(store[k]);
  return basins_of(s, points, verdicts, std::move(flat_reason));
}

}  // namespace dtaview::certified
