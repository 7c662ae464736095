// The definitions behind solve.h, included only by the translation units that
// instantiate them (one a precision).
#pragma once

#include <ios>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "certify/rounding.h"
#include "certify/solve.h"

namespace dtaview::certified {

// The sums of one evaluation of S(b) = 1/2 sum r^2, r = y - b1 * arctan(x / b2), at b.
template <class F>
struct Sums {
  F s = 0;                      // 1/2 sum r^2
  F g1 = 0, g2 = 0;             // the gradient: -sum r J
  F h11 = 0, h12 = 0, h22 = 0;  // the Hessian: sum J J^T - r f''
  F j11 = 0, j12 = 0, j22 = 0;  // J^T J
  F size1 = 0, size2 = 0;       // sum (|y| + |f|) |J|: the size of the gradient's terms
};

template <class F>
Sums<F> evaluate(const RecordsAt<F>& d, const F& b1, const F& b2) {
  Sums<F> e;
  const F b2_squared = b2 * b2;
  // Each group's arctangent and its derivatives in b2, odd in x, for its mirror at -x
  // (records.h): the same bits as its own, negated.
  struct Odd {
    F a, da, f22;
  };
  std::vector<Odd> odd(d.groups.size());
  for (std::size_t i = 0; i < d.groups.size(); ++i) {
    const GroupAt<F>& g = d.groups[i];
    // A group acts as one record of weight w at its mean, but for its scatter.
    const F& x = g.x;
    Odd& o = odd[i];
    if (g.mirror == NoMirror) {
      o.a = atan(x / b2);
      const F denominator = b2_squared + x * x;
      o.da = -x / denominator;                                 // d a / d b2
      o.f22 = 2 * b1 * x * b2 / (denominator * denominator);  // d2 f / d b2^2
    } else {
      const Odd& m = odd[g.mirror];
      o = {-m.a, -m.da, -m.f22};
    }
    const F& a = o.a;
    const F& da = o.da;
    const F& f22 = o.f22;
    const F f = b1 * a;
    const F r = g.mean - f;
    const F j2 = b1 * da;
    const F wr = g.w * r;
    e.s += wr * r;
    e.g1 -= wr * a;
    e.g2 -= wr * j2;
    e.j11 += g.w * a * a;
    e.j12 += g.w * a * j2;
    e.j22 += g.w * j2 * j2;
    e.h12 -= wr * da;
    e.h22 -= wr * f22;
    const F size = g.size + g.w * abs(f);
    e.size1 += size * abs(a);
    e.size2 += size * abs(j2);
  }
  e.s = (e.s + d.constant) / 2;
  e.h11 = e.j11;
  e.h12 += e.j12;
  e.h22 += e.j22;
  return e;
}

// The determinant of J^T J.
template <class F>
F jtj_determinant(const Sums<F>& e) {
  return e.j11 * e.j22 - e.j12 * e.j12;
}

template <class F>
struct Step {
  F d1, d2;
  bool ok;  // the Hessian is positive definite: the step is Newton's, towards a minimum
};

// Newton's step -H^-1 g; where H is not positive definite, the Gauss-Newton step
// -(J^T J)^-1 g, which descends.
template <class F>
Step<F> newton_step(const Sums<F>& e) {
  const F det = e.h11 * e.h22 - e.h12 * e.h12;
  if (e.h11 > 0 && det > 0) {
    return {-(e.h22 * e.g1 - e.h12 * e.g2) / det, -(e.h11 * e.g2 - e.h12 * e.g1) / det, true};
  }
  const F det_j = jtj_determinant(e);
  if (!(e.j11 > 0 && det_j > 0)) return {F(0), F(0), false};
  return {-(e.j22 * e.g1 - e.j12 * e.g2) / det_j, -(e.j11 * e.g2 - e.j12 * e.g1) / det_j, false};
}

// Newton's steps at most, per precision: a start from the 64-bit point needs a handful.
inline constexpr int MaxNewtonSteps = 200;
// A step of more than 1/NearStep of a parameter is far from the minimum.
inline constexpr int NearStep = 16;
// The halvings of a step that raises the sum before Newton's method gives up.
inline constexpr int MaxHalvings = 40;
// The proof's tolerance: 2^-(Bits - ProofSlackBits) of each parameter and of the size of
// each gradient component's terms; or, where the gradient is zero to that tolerance but
// its rounding keeps the step larger, a step below 2^-(Bits / 2) of each parameter.
inline constexpr int ProofSlackBits = 8;

template <class F>
struct Solution {
  enum class Kind { Proved, Unproved, OutOfBudget };
  Kind kind;
  F b1, b2;
  Sums<F> at;  // the sums at the solution
  std::string reason;  // why unproved
};

// Newton's method from b at F's precision: far from the minimum (a step of more than
// 1/NearStep of a parameter, or a Hessian that is not positive definite) it halves a step
// that raises the sum, and it stops when a step is below the precision. The solution is
// proved when, at the point reached, the Newton step is below 2^-(Bits - 8) of each
// parameter (the Hessian positive definite) and each component of the gradient below
// 2^-(Bits - 8) of the size of its terms; or when the gradient is so and the step below
// 2^-(Bits / 2).
template <unsigned Bits>
Solution<Real<Bits>> converge(const RecordsAt<Real<Bits>>& d, Real<Bits> b1, Real<Bits> b2, Budget& budget) {
  using F = Real<Bits>;
  using S = Solution<F>;
  const F tolerance = ldexp(F(1), -static_cast<int>(Bits) + ProofSlackBits);
  const F half_tolerance = ldexp(F(1), -static_cast<int>(Bits) / 2);
  const auto small = [&](const Step<F>& st, const F& p1, const F& p2) {
    return abs(st.d1) <= tolerance * abs(p1) && abs(st.d2) <= tolerance * abs(p2);
  };
  const std::int64_t cost = static_cast<std::int64_t>(d.groups.size()) * UnitsAt<Bits>;
  const auto eval = [&](const F& p1, const F& p2, Sums<F>& out) {
    if (!budget.charge(cost)) return false;
    out = evaluate(d, p1, p2);
    return true;
  };
  Sums<F> e;
  if (!eval(b1, b2, e)) return {S::Kind::OutOfBudget, b1, b2, e, ""};
  for (int iteration = 0; iteration < MaxNewtonSteps; ++iteration) {
    const Step<F> st = newton_step(e);
    if (st.d1 == 0 && st.d2 == 0 && !st.ok) break;
    const bool zero_gradient = abs(e.g1) <= tolerance * e.size1 && abs(e.g2) <= tolerance * e.size2;
    if (st.ok && small(st, b1, b2)) {
      // The proof at this point: the step from it is below the precision, so it is the
      // minimum to within that step (Newton's method converges quadratically here).
      if (zero_gradient) return {S::Kind::Proved, b1, b2, e, ""};
      return {S::Kind::Unproved, b1, b2, e, "the gradient is not zero where Newton's method settled"};
    }
    if (st.ok && zero_gradient && abs(st.d1) <= half_tolerance * abs(b1) && abs(st.d2) <= half_tolerance * abs(b2)) {
      // The gradient is zero to the precision, and the step is what its rounding makes
      // it (where y is large beside the residuals, gendata's file + 10000): the minimum
      // to within that step, far below the printed digits.
      return {S::Kind::Proved, b1, b2, e, ""};
    }
    if (st.ok && abs(st.d1) * NearStep <= abs(b1) && abs(st.d2) * NearStep <= abs(b2)) {
      // Near the minimum, where the sum no longer tells a better point from a worse one
      // at this precision, Newton's step is taken whole.
      b1 += st.d1;
      b2 += st.d2;
      if (!eval(b1, b2, e)) return {S::Kind::OutOfBudget, b1, b2, e, ""};
      continue;
    }
    F lambda = 1;
    for (int halving = 0;; ++halving) {
      const F t1 = b1 + lambda * st.d1, t2 = b2 + lambda * st.d2;
      if (t2 != 0) {
        Sums<F> trial;
        if (!eval(t1, t2, trial)) return {S::Kind::OutOfBudget, b1, b2, e, ""};
        if (trial.s <= e.s) {
          b1 = t1;
          b2 = t2;
          e = trial;
          break;
        }
      }
      if (halving == MaxHalvings) return {S::Kind::Unproved, b1, b2, e, "Newton's method found no lower sum of squares"};
      lambda /= 2;
    }
  }
  return {S::Kind::Unproved, b1, b2, e, "Newton's method did not converge"};
}

// The decimal digits asked for beyond the printed ones and the guard, so that rounding
// sees the true digits; and the digits from which a value's nearest double is read.
inline constexpr int ExpansionExtraDigits = 8;

template <unsigned Bits>
std::optional<std::string> certified_text(const Real<Bits>& v, int guard) {
  const std::string e = v.str(CertifiedDigits + guard + ExpansionExtraDigits, std::ios_base::scientific);
  Rounded r = round_scientific(e, CertifiedDigits, guard);
  if (r.kind != Rounded::Kind::Decided) return std::nullopt;
  return std::move(r.text);
}

template <unsigned Bits>
void make_constants() {
  const Real<Bits> a = atan(Real<Bits>(1)) + exp(Real<Bits>(1) / 3) + log(Real<Bits>(3));
  (void)a.str(10, std::ios_base::scientific);
}

// The solution of Newton's method with b2 > 0 (the same model: b1 * arctan(x / b2) =
// (-b1) * arctan(x / -b2)), and whether it lies in the region the search proved to hold
// the basin's only stationary point. The region's bounds are 64-bit numbers: a relative
// margin of 2^-48 beyond them.
template <class F>
void orient(Solution<F>& s) {
  if (s.b2 < 0) {
    s.b1 = -s.b1;
    s.b2 = -s.b2;
  }
}
template <class F>
bool inside(const F& b2, const Region& region) {
  const F margin = ldexp(F(1), -48);
  return !(b2 < F(region.lo) * (1 - margin) || b2 > F(region.hi) * (1 + margin));
}

// The records, x = 0 included.
inline long record_count(const Grouping& g) {
  long records = 0;
  for (const Group& group : g.groups) records += static_cast<long>(group.count);
  return records + static_cast<long>(g.y_at_0.size());
}

// The values certified beside b1 and b2, from the sums at the solution: the residual
// sum of squares, the parameters' standard deviations from (J^T J)^-1 and the residual
// standard deviation. None where J^T J is singular (the parameters not determined).
template <class F>
struct Deviations {
  F rss, sd1, sd2, rsd;
};
template <class F>
std::optional<Deviations<F>> deviations(const Sums<F>& at, long records) {
  const F dof(records - 2);
  const F rss = 2 * at.s;
  const F det_j = jtj_determinant(at);
  if (!(det_j > 0)) return std::nullopt;
  const F variance = rss / dof;
  return Deviations<F>{rss, sqrt(at.j22 / det_j * variance), sqrt(at.j11 / det_j * variance), sqrt(variance)};
}

// Each certified value's text and nearest double into `fit`; false where a value's
// digits lie too near a rounding boundary for this precision (`guard`).
template <unsigned Bits>
bool certify_values(const Solution<Real<Bits>>& s, const Deviations<Real<Bits>>& v, int guard, CertifiedFit& fit) {
  using F = Real<Bits>;
  const F* values[] = {&s.b1, &s.b2, &v.sd1, &v.sd2, &v.rss, &v.rsd};
  static_assert(std::size(values) == std::size(CertifiedFields));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    std::optional<std::string> text = certified_text<Bits>(*values[i], guard);
    if (!text) return false;
    fit.*CertifiedFields[i].text = std::move(*text);
    fit.*CertifiedFields[i].nearest = nearest_double(*values[i]);
  }
  return true;
}

// The correlation of the estimates, the convergence rate and the level of difficulty
// from it, from the sums at the solution (J^T J not singular).
template <class F>
void set_difficulty(const Sums<F>& at, CertifiedFit& fit) {
  fit.correlation = nearest_double(F(-at.j12 / sqrt(at.j11 * at.j22)));
  // The spectral radius of (J^T J)^-1 (H - J^T J), H - J^T J = [0 d12; d12 d22]: its
  // eigenvalues solve l^2 - tr l + det = 0 with det = -d12^2 / det_j <= 0, so both are
  // real and the larger magnitude is (|tr| + sqrt(tr^2 - 4 det)) / 2.
  const F det_j = jtj_determinant(at);
  const F d12 = at.h12 - at.j12, d22 = at.h22 - at.j22;
  const F trace = (at.j11 * d22 - 2 * at.j12 * d12) / det_j;
  const F det = -d12 * d12 / det_j;
  fit.convergence_rate = nearest_double(F((abs(trace) + sqrt(trace * trace - 4 * det)) / 2));
  set_level(fit);
}

template <unsigned Bits>
LevelResult certify_level(const Grouping& g, const Start& start, const Region& region, int guard, Budget& budget) {
  using F = Real<Bits>;
  using K = LevelResult::Kind;
  constants_before_use<Bits>();  // a file that never needs 512 bits costs no 512-bit pi
  Solution<F> s = converge<Bits>(records_at<F>(g), F(start.b1), F(start.b2), budget);
  if (s.kind == Solution<F>::Kind::OutOfBudget) return {K::OutOfBudget, "", {}, 0};
  if (s.kind == Solution<F>::Kind::Unproved) return {K::Unproved, s.reason, {}, 0};
  orient(s);
  if (!inside(s.b2, region)) return {K::Outside, "Newton's method left the basin the search found", {}, 0};
  const long records = record_count(g);
  const std::optional<Deviations<F>> v = deviations(s.at, records);
  if (!v) return {K::Refused, "the parameters are not determined by the data", {}, 0};
  CertifiedFit fit{};
  if (!certify_values<Bits>(s, *v, guard, fit)) return {K::TooNear, "", {}, 0};
  set_starts(fit);
  fit.dof = records - 2;
  fit.n = records;
  fit.precision_bits = Bits;
  set_difficulty(s.at, fit);
  // Widened through its decimal expansion to the last digit (a direct widening of the
  // binary form trips a false -Warray-bounds in Boost under GCC 12).
  return {K::Certified, "", std::move(fit), Wide(v->rss.str(std::numeric_limits<F>::max_digits10, std::ios_base::scientific))};
}

}  // namespace dtaview::certified
