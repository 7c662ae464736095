#include "certify/bracketed_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "certify/arctangent.h"
#include "certify/bounded_arctangent.h"
#include "certify/bounded_rounding.h"
#include "certify/rounding.h"
#include "certify/slope_sums.h"

namespace dtaview::certified {

namespace {

// D and D' (slope_sums.h) in doubles, for Newton's method: no bound.
struct SlopeInDoubles {
  double d, derivative;
};

SlopeInDoubles slope_in_doubles(const Classes& c, double b2) {
  double p = 0, q = 0, r = 0, s = 0, p1 = 0, s1 = 0;
  for (const Class& k : c.classes) {
    const double a = arctangent(k.x / b2);
    const double den = b2 * b2 + k.x * k.x;
    const double a1 = -k.x / den, a2 = 2 * k.x * b2 / (den * den);
    const double y = k.y_sum.value.hi, w = k.weight;
    p += y * a1;
    q += w * a * a;
    r += y * a;
    s += w * a * a1;
    p1 += y * a2;
    s1 += w * (a1 * a1 + a * a2);
  }
  return {p * q - r * s, p1 * q + p * s - r * s1};
}

// Newton's method in doubles for D = 0 in [lo, hi], from `start`; where a step leaves the
// interval, bisection (in b2's logarithm) by the signs of D. It stops after a step below
// DoubleTolerance of b2: converging quadratically, it is then as near as the doubles'
// rounding of D lets it come. Not part of the proof.
constexpr int MaxDoubleSteps = 60;
constexpr double DoubleTolerance = 0x1p-30;

double root_in_doubles(const Classes& c, double start, double lo, double hi, Budget& budget) {
  const std::int64_t cost = static_cast<std::int64_t>(c.classes.size());
  bool bracketed = false, rising = false;
  double b = std::clamp(start, lo, hi);
  for (int i = 0; i < MaxDoubleSteps && budget.charge(cost); ++i) {
    const SlopeInDoubles s = slope_in_doubles(c, b);
    if (s.d == 0) break;
    if (bracketed) ((s.d < 0) == rising ? lo : hi) = b;
    double next = b - s.d / s.derivative;
    if (!(next > lo && next < hi)) {
      if (!bracketed) {
        budget.charge(2 * cost);
        const double d_lo = slope_in_doubles(c, lo).d, d_hi = slope_in_doubles(c, hi).d;
        if (!((d_lo < 0 && d_hi > 0) || (d_lo > 0 && d_hi < 0))) break;
        bracketed = true;
        rising = d_lo < 0;
        ((s.d < 0) == rising ? lo : hi) = b;
      }
      next = std::sqrt(lo) * std::sqrt(hi);
    }
    const bool done = std::fabs(next - b) <= DoubleTolerance * b;
    b = next;
    if (done) break;
  }
  return b;
}

Bounded hull(const DoubleDouble& lo, const DoubleDouble& hi) {
  const Bounded l{lo, 0}, h{hi, 0};
  const Bounded mid = (l + h) * exactly(0.5);
  const Bounded half = (h - l) * exactly(0.5);
  return {mid.value, (mid.radius + bounded::magnitude(half.value) + half.radius) * RadiusSlack};
}

Bounded magnitude_of(const Bounded& v) {
  if (proved_sign(v) != 0) return v.value.hi < 0 ? -v : v;
  // [0, |v| + r]
  const double top = (bounded::magnitude(v.value) + v.radius) * RadiusSlack;
  return {{top / 2, 0}, top / 2 * RadiusSlack};
}

// The values at the minimum, from the sums over the bracket (b1 = R / Q at its best).
struct Values {
  Bounded b1, b2, sd1, sd2, rss, rsd, correlation, rate;
};

Values values_of(const Classes& c, const SumsAt& s, const Bounded& b2) {
  Values v;
  v.b2 = b2;
  v.b1 = s.r / s.q;
  v.rss = c.yy - v.b1 * s.r;
  const Bounded variance = v.rss / exactly(static_cast<double>(c.records - 2));
  v.rsd = sqrt(variance);
  const Bounded j11 = s.q, j12 = v.b1 * s.s, j22 = v.b1 * v.b1 * s.t;
  const Bounded det = j11 * j22 - j12 * j12;
  v.sd1 = sqrt(j22 / det * variance);
  v.sd2 = sqrt(j11 / det * variance);
  v.correlation = -j12 / sqrt(j11 * j22);
  // As certify_level computes it: the spectral radius of (J^T J)^-1 (H - J^T J).
  const Bounded d12 = -(s.p - v.b1 * s.s), d22 = -(v.b1 * (s.u - v.b1 * s.v));
  const Bounded trace = (j11 * d22 - exactly(2) * j12 * d12) / det;
  const Bounded det_h = -(d12 * d12) / det;
  v.rate = (magnitude_of(trace) + sqrt(trace * trace - exactly(4) * det_h)) * exactly(0.5);
  return v;
}

std::optional<LevelResult> result_of(const Values& v, long records, int guard) {
  const Bounded* values[] = {&v.b1, &v.b2, &v.sd1, &v.sd2, &v.rss, &v.rsd};
  static_assert(std::size(values) == std::size(CertifiedFields));
  CertifiedFit fit{};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    std::optional<DecidedValue> d = decide(*values[i], CertifiedDigits, guard);
    if (!d) return std::nullopt;
    fit.*CertifiedFields[i].text = std::move(d->text);
    fit.*CertifiedFields[i].nearest = d->nearest;
  }
  const std::optional<double> correlation = decide_nearest(v.correlation), rate = decide_nearest(v.rate);
  if (!correlation || !rate) return std::nullopt;
  fit.correlation = *correlation;
  fit.convergence_rate = *rate;
  set_level(fit);
  set_starts(fit);
  fit.dof = records - 2;
  fit.n = records;
  fit.precision_bits = DoubleDoubleBits;
  LevelResult r;
  r.kind = LevelResult::Kind::Certified;
  r.fit = std::move(fit);
  return r;
}

// The bracket's half width, relative: far below the 11 digits, far above the bounds of
// D near its root; widened by BracketGrowth where D's sign is not proved at its ends.
constexpr double FirstBracket = 0x1p-80;
constexpr double BracketGrowth = 0x1p8;
constexpr int BracketTries = 4;

}  // namespace

std::optional<BracketedFit> bracketed_fit(const Grouping& g, const Basin& basin, int guard, Budget& budget) {
  const Classes c = classes_of(g);
  if (!c.in_range || !std::isfinite(c.yy.radius) || c.records < 3) return std::nullopt;
  // The region as doubles, inside it.
  const double lo = nearest_double(basin.region.lo) * (1 + 0x1p-50);
  const double hi = nearest_double(basin.region.hi) * (1 - 0x1p-50);
  if (!(lo < hi) || !in_input_range(lo) || !in_input_range(hi)) return std::nullopt;
  const double start = nearest_double(basin.start.b2);
  const double b_double = root_in_doubles(c, start, lo, hi, budget);
  // One Newton step in double-double (D' in doubles is enough for it).
  const Bounded d = slope_at(c, {b_double, 0}, budget);
  const double derivative = slope_in_doubles(c, b_double).derivative;
  if (!(derivative != 0) || !std::isfinite(d.radius)) return std::nullopt;
  const DoubleDouble b_mid = DoubleDouble{b_double, 0} + DoubleDouble{-d.value.hi / derivative, 0};
  double half = FirstBracket;
  for (int attempt = 0; attempt < BracketTries; ++attempt, half *= BracketGrowth) {
    if (budget.exhausted() || budget.stopped()) return std::nullopt;
    const DoubleDouble b_lo = b_mid - times(b_mid, half), b_hi = b_mid + times(b_mid, half);
    if (!(b_lo.hi > lo && b_hi.hi < hi)) return std::nullopt;
    budget.charge(static_cast<std::int64_t>(c.classes.size()) * DoubleDoubleUnits);
    const std::vector<ClassAt> at_lo = classes_at(c, b_lo, true);
    const SumsAt s_lo = sums_of(c, at_lo, false);
    const int sign_lo = proved_sign(slope_of(s_lo)), sign_r = proved_sign(s_lo.r);
    const int sign_hi = proved_sign(slope_at(c, b_hi, budget));
    if (sign_lo == 0 || sign_hi == 0) continue;
    // The sum of squares' slope is -2 R D / Q^2: it rises through 0 at the basin's minimum
    // (the search proved it the region's only stationary point). Anything else is for the
    // levels to sort out.
    if (sign_r == 0 || sign_lo != sign_r || sign_hi != -sign_r) return std::nullopt;
    const Bounded span = Bounded{b_hi, 0} - Bounded{b_lo, 0};
    const double width = (bounded::magnitude(span.value) + span.radius) * RadiusSlack;
    const SumsAt s = sums_of(c, widened(c, at_lo, b_lo, b_hi, width), true);
    const Values v = values_of(c, s, hull(b_lo, b_hi));
    std::optional<LevelResult> r = result_of(v, c.records, guard);
    if (!r) return std::nullopt;
    return BracketedFit{std::move(*r), v.rss};
  }
  return std::nullopt;
}

}  // namespace dtaview::certified
