#include "certify/certify.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ios>
#include <limits>
#include <system_error>
#include <vector>

#include <boost/multiprecision/cpp_bin_float.hpp>

namespace dtaview {

namespace {

namespace mp = boost::multiprecision;

// Binary floating point of a fixed number of bits: every operation rounds to nearest in
// integer arithmetic, so the same digits on every host; a number never allocates.
template <unsigned Bits>
using Real = mp::number<mp::cpp_bin_float<Bits, mp::digit_base_2>, mp::et_off>;

// The scan's arctangent and b2 grid: 32 bits are enough to rank the sums of squares a
// grid step apart, and cost half as much as 64.
using ScanReal = Real<32>;
// The first Newton steps, from the scan's point to about 2^-56.
using NearReal = Real<64>;

struct Data {
  std::span<const double> x;
  std::span<const double> y;
};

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
Sums<F> evaluate(const Data& d, const F& b1, const F& b2) {
  Sums<F> e;
  const F b2_squared = b2 * b2;
  for (std::size_t i = 0; i < d.x.size(); ++i) {
    const F x(d.x[i]);
    const F y(d.y[i]);
    const F a = atan(x / b2);
    const F f = b1 * a;
    const F r = y - f;
    const F denominator = b2_squared + x * x;
    const F da = -x / denominator;  // d a / d b2
    const F j2 = b1 * da;
    const F f22 = 2 * b1 * x * b2 / (denominator * denominator);  // d2 f / d b2^2
    e.s += r * r;
    e.g1 -= r * a;
    e.g2 -= r * j2;
    e.j11 += a * a;
    e.j12 += a * j2;
    e.j22 += j2 * j2;
    e.h12 -= r * da;
    e.h22 -= r * f22;
    const F size = abs(y) + abs(f);
    e.size1 += size * abs(a);
    e.size2 += size * abs(j2);
  }
  e.s /= 2;
  e.h11 = e.j11;
  e.h12 += e.j12;
  e.h22 += e.j22;
  return e;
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
  const F det_j = e.j11 * e.j22 - e.j12 * e.j12;
  if (!(e.j11 > 0 && det_j > 0)) return {F(0), F(0), false};
  return {-(e.j22 * e.g1 - e.j12 * e.g2) / det_j, -(e.j11 * e.g2 - e.j12 * e.g1) / det_j, false};
}

// The scan's columns: x as ScanReal (x / b2 spans any range), y scaled by a power of two
// so that its largest magnitude is in [1, 2) (exact, and no square underflows in doubles
// for the values that matter); arctan(x / b2) scratch.
struct Columns {
  std::vector<ScanReal> x;
  std::vector<double> y;
  std::vector<double> a;
};

// 1/2 of the sum of squares of the scaled y with b1 at its best for this b2 (the model is
// linear in b1); b1 out, for the scaled y. The arctangent in ScanReal, rounded to double
// exactly; the sums in doubles, whose basic operations round the same on every host. The
// residuals are summed themselves, not as sum y^2 - b1 sum y a, which loses the sum in
// cancellation where the model fits closely.
double reduced(Columns& c, const ScanReal& b2, double& b1) {
  double ya = 0, aa = 0;
  for (std::size_t i = 0; i < c.x.size(); ++i) {
    c.a[i] = static_cast<double>(atan(c.x[i] / b2));
    ya += c.y[i] * c.a[i];
    aa += c.a[i] * c.a[i];
  }
  b1 = aa > 0 ? ya / aa : 0;
  double s = 0;
  for (std::size_t i = 0; i < c.x.size(); ++i) {
    const double r = c.y[i] - b1 * c.a[i];
    s += r * r;
  }
  return s / 2;
}

struct Basin {
  NearReal b1, b2;
};

// The scan: the reduced sum at b2 = lo * 10^(k/2) from lo = min|x| / 10^4 up to
// hi = max|x| * 10^4 (x != 0), beyond which the model is a step to within 10^-4 or a
// straight line to within 10^-8. Each interior local minimum of the grid is narrowed by
// golden section to a width of 1/5 of b2, from where Newton's method takes over. Either
// the basins, best first, or why there is none.
struct ScanResult {
  std::vector<Basin> basins;
  std::string error;
};

ScanResult scan(const Data& d) {
  double smallest = 0, largest = 0;
  for (const double x : d.x) {
    const double m = std::fabs(x);
    if (m == 0) continue;
    if (smallest == 0 || m < smallest) smallest = m;
    largest = std::max(largest, m);
  }
  const ScanReal ratio = sqrt(ScanReal(10));
  const ScanReal hi = ScanReal(largest) * 10000;
  double largest_y = 0;
  for (const double y : d.y) largest_y = std::max(largest_y, std::fabs(y));
  const int scale = std::ilogb(largest_y);
  Columns c;
  for (std::size_t i = 0; i < d.x.size(); ++i) {
    c.x.emplace_back(d.x[i]);
    c.y.push_back(std::ldexp(d.y[i], -scale));
  }
  c.a.resize(d.x.size());
  std::vector<ScanReal> b2s;
  std::vector<double> values;
  for (ScanReal b2 = ScanReal(smallest) / 10000;; b2 *= ratio) {
    double b1;
    b2s.push_back(b2);
    values.push_back(reduced(c, b2, b1));
    if (b2 > hi) break;
  }
  const std::size_t best = static_cast<std::size_t>(std::min_element(values.begin(), values.end()) - values.begin());
  ScanResult result;
  if (best == 0) {
    result.error = "no minimum with b2 > 0: the sum of squares falls as b2 -> 0 (a step fits best)";
    return result;
  }
  if (best + 1 == values.size()) {
    result.error = "no minimum with b2 > 0: the sum of squares falls as b2 -> infinity (a straight line fits best)";
    return result;
  }
  std::vector<std::pair<double, Basin>> found;
  const ScanReal golden = (sqrt(ScanReal(5)) - 1) / 2;
  for (std::size_t k = 1; k + 1 < values.size(); ++k) {
    if (!(values[k] <= values[k - 1] && values[k] < values[k + 1])) continue;
    ScanReal lo = b2s[k - 1], top = b2s[k + 1];
    ScanReal p = top - golden * (top - lo), q = lo + golden * (top - lo);
    double b1p, b1q;
    double fp = reduced(c, p, b1p), fq = reduced(c, q, b1q);
    while (top - lo > b2s[k] / 5) {
      if (fp <= fq) {
        top = q;
        q = p;
        fq = fp;
        b1q = b1p;
        p = top - golden * (top - lo);
        fp = reduced(c, p, b1p);
      } else {
        lo = p;
        p = q;
        fp = fq;
        b1p = b1q;
        q = lo + golden * (top - lo);
        fq = reduced(c, q, b1q);
      }
    }
    const NearReal unscale = ldexp(NearReal(1), scale);
    found.push_back(fp <= fq ? std::pair{fp, Basin{NearReal(b1p) * unscale, NearReal(p)}}
                             : std::pair{fq, Basin{NearReal(b1q) * unscale, NearReal(q)}});
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& f : found) result.basins.push_back(f.second);
  return result;
}

// One working precision: its bits, and how near the half-way point of the 11th digit a
// value's tail may lie (10^-guard) before the next precision must decide it. The first
// guard is deliberately wide: a recomputation is cheap, and a file whose value lies
// within 10^-4 of a boundary can be made.
struct Level {
  unsigned bits;
  int guard;
};
constexpr Level Levels[] = {{128, 4}, {256, 20}, {512, 60}};

template <class F>
struct Solution {
  F b1, b2;
  Sums<F> at;   // the sums at the solution
  bool proved;  // the gradient is zero and the last Newton step below the precision
  std::string error;
};

// Newton's method from b at F's precision: far from the minimum (a step of more than 1/16
// of a parameter, or a Hessian that is not positive definite) halves a step that raises
// the sum, and stops when a step is below the precision. The solution is proved
// when, at the point reached, the Newton step is below 2^-(bits-8) of each parameter
// (the Hessian positive definite) and each component of the gradient below 2^-(bits-8)
// of the size of its terms.
template <unsigned Bits>
Solution<Real<Bits>> converge(const Data& d, Real<Bits> b1, Real<Bits> b2) {
  using F = Real<Bits>;
  const F tolerance = ldexp(F(1), -static_cast<int>(Bits) + 8);
  const auto small = [&](const Step<F>& st, const F& p1, const F& p2) {
    return abs(st.d1) <= tolerance * abs(p1) && abs(st.d2) <= tolerance * abs(p2);
  };
  Sums<F> e = evaluate(d, b1, b2);
  for (int iteration = 0; iteration < 200; ++iteration) {
    const Step<F> st = newton_step(e);
    if (st.d1 == 0 && st.d2 == 0 && !st.ok) break;
    if (st.ok && small(st, b1, b2)) {
      // The proof at this point: the step from it is below the precision, so it is the
      // minimum to within that step (Newton's method converges quadratically here).
      const bool proved = abs(e.g1) <= tolerance * e.size1 && abs(e.g2) <= tolerance * e.size2;
      return {b1, b2, e, proved, proved ? "" : "the gradient is not zero where Newton's method settled"};
    }
    if (st.ok && abs(st.d1) * 16 <= abs(b1) && abs(st.d2) * 16 <= abs(b2)) {
      // Near the minimum, where the sum no longer tells a better point from a worse one
      // at this precision, Newton's step is taken whole.
      b1 += st.d1;
      b2 += st.d2;
      e = evaluate(d, b1, b2);
      continue;
    }
    F lambda = 1;
    for (int halving = 0;; ++halving) {
      const F t1 = b1 + lambda * st.d1, t2 = b2 + lambda * st.d2;
      if (t2 != 0) {
        const Sums<F> trial = evaluate(d, t1, t2);
        if (trial.s <= e.s) {
          b1 = t1;
          b2 = t2;
          e = trial;
          break;
        }
      }
      if (halving == 40) return {b1, b2, e, false, "Newton's method found no lower sum of squares"};
      lambda /= 2;
    }
  }
  return {b1, b2, e, false, "Newton's method did not converge"};
}

template <class F>
std::string expansion(const F& v, int digits) {
  return v.str(digits, std::ios_base::scientific);
}

// The nearest double to an expansion of many more digits than a double holds: beyond
// the doubles' range, 0 or an infinity with the value's sign.
double nearest_double(const std::string& text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  (void)end;
  if (ec == std::errc()) return v;
  const bool negative = text[0] == '-';
  const bool tiny = text.find("e-") != std::string::npos || text.find("E-") != std::string::npos;
  const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  return negative ? -magnitude : magnitude;
}

// The value rounded to one significant digit, from its certified text: a starting value
// that any reader reads exactly.
double one_digit(const std::string& text) {
  const std::string rounded = round_scientific(text, 1, 0);
  return nearest_double(rounded);
}

struct Printed {
  std::string text;
  double nearest;
};

template <unsigned Bits>
std::optional<Printed> certify_value(const Real<Bits>& v, int guard) {
  const std::string e = expansion(v, CertifiedDigits + guard + 8);
  std::string text = round_scientific(e, CertifiedDigits, guard);
  if (text.empty()) return std::nullopt;
  return Printed{text, nearest_double(expansion(v, 40))};
}

// The whole certification at one level; nullopt in `fit` with an empty error when a value
// lies too near a rounding boundary for this level.
template <unsigned Bits>
Certification certify_at(const Data& d, const Basin& from, int guard) {
  using F = Real<Bits>;
  Solution<F> s = converge<Bits>(d, F(from.b1), F(from.b2));
  if (!s.proved) return {std::nullopt, "no certified minimum: " + s.error};
  if (s.b2 < 0) {
    // The same model: b1 * arctan(x / b2) = (-b1) * arctan(x / -b2).
    s.b1 = -s.b1;
    s.b2 = -s.b2;
  }
  const long n = static_cast<long>(d.x.size());
  const F dof(n - 2);
  const F rss = 2 * s.at.s;
  const F det_j = s.at.j11 * s.at.j22 - s.at.j12 * s.at.j12;
  if (!(det_j > 0)) return {std::nullopt, "no certified minimum: the parameters are not determined by the data"};
  const F variance = rss / dof;
  const F sd1 = sqrt(s.at.j22 / det_j * variance);
  const F sd2 = sqrt(s.at.j11 / det_j * variance);
  const F rsd = sqrt(variance);
  const F* values[] = {&s.b1, &s.b2, &sd1, &sd2, &rss, &rsd};
  Printed printed[6];
  for (int i = 0; i < 6; ++i) {
    std::optional<Printed> p = certify_value<Bits>(*values[i], guard);
    if (!p) return {};
    printed[i] = *p;
  }
  CertifiedFit fit{};
  double CertifiedFit::*const nearest[] = {&CertifiedFit::b1, &CertifiedFit::b2, &CertifiedFit::sd1,
                                           &CertifiedFit::sd2, &CertifiedFit::rss, &CertifiedFit::rsd};
  std::string CertifiedFit::*const texts[] = {&CertifiedFit::b1_text, &CertifiedFit::b2_text,
                                              &CertifiedFit::sd1_text, &CertifiedFit::sd2_text,
                                              &CertifiedFit::rss_text, &CertifiedFit::rsd_text};
  for (int i = 0; i < 6; ++i) {
    fit.*nearest[i] = printed[i].nearest;
    fit.*texts[i] = printed[i].text;
  }
  // Start 2: each certified value to one significant digit; Start 1: b1 twice and b2 ten
  // times that (a smoother curve of twice the height, from which a step towards the
  // data is downhill in both parameters).
  fit.start2[0] = one_digit(fit.b1_text);
  fit.start2[1] = one_digit(fit.b2_text);
  fit.start1[0] = 2 * fit.start2[0];
  fit.start1[1] = 10 * fit.start2[1];
  fit.dof = n - 2;
  fit.n = n;
  fit.precision_bits = Bits;
  fit.correlation = static_cast<double>(-s.at.j12 / sqrt(s.at.j11 * s.at.j22));
  // The spectral radius of (J^T J)^-1 (H - J^T J), H - J^T J = [0 d12; d12 d22]: its
  // eigenvalues solve l^2 - tr l + det = 0 with det = -d12^2 / det_j <= 0, so both are
  // real and the larger magnitude is (|tr| + sqrt(tr^2 - 4 det)) / 2.
  const F d12 = s.at.h12 - s.at.j12, d22 = s.at.h22 - s.at.j22;
  const F trace = (s.at.j11 * d22 - 2 * s.at.j12 * d12) / det_j;
  const F det = -d12 * d12 / det_j;
  fit.convergence_rate = static_cast<double>((abs(trace) + sqrt(trace * trace - 4 * det)) / 2);
  fit.difficulty = fit.convergence_rate < 0.1 ? "Lower" : fit.convergence_rate < 0.5 ? "Average" : "Higher";
  return {fit, ""};
}

template <std::size_t L>
Certification certify_from(const Data& d, const Basin& from) {
  constexpr Level level = Levels[L];
  Certification c = certify_at<level.bits>(d, from, level.guard);
  if (c.fit || !c.error.empty()) return c;
  if constexpr (L + 1 < std::size(Levels)) {
    return certify_from<L + 1>(d, from);
  } else {
    return {std::nullopt, "a certified value lies on a rounding boundary of its 11th digit"};
  }
}

// Boost keeps the constants its functions use (pi for the arctangent) in statics made
// on first use, per thread where the compiler has thread-local storage but shared under
// MinGW. Made once here, before any certification, under the guard of a function-local
// static, they are only read afterwards: safe from several threads on every host.
template <unsigned Bits>
void make_constants() {
  const Real<Bits> a = atan(Real<Bits>(1));
  (void)a.str(10, std::ios_base::scientific);
}

bool constants_made() {
  make_constants<32>();
  make_constants<64>();
  make_constants<Levels[0].bits>();
  make_constants<Levels[1].bits>();
  make_constants<Levels[2].bits>();
  static_assert(std::size(Levels) == 3, "every level's constants made");
  return true;
}

}  // namespace

std::string round_scientific(const std::string& expansion, int digits, int guard) {
  // d.ddd...e+XX: the digits without the point, and the exponent.
  const std::size_t e_at = expansion.find_first_of("eE");
  if (e_at == std::string::npos) return {};
  std::string mantissa;
  bool negative = false;
  for (std::size_t i = 0; i < e_at; ++i) {
    const char ch = expansion[i];
    if (ch == '-') negative = true;
    if (ch >= '0' && ch <= '9') mantissa += ch;
  }
  int exponent = 0;
  {
    const char* first = expansion.data() + e_at + 1;
    if (*first == '+') ++first;
    std::from_chars(first, expansion.data() + expansion.size(), exponent);
  }
  const std::size_t kept = static_cast<std::size_t>(digits);
  if (mantissa.size() < kept + static_cast<std::size_t>(guard) + 1) return {};
  const bool zero = mantissa.find_first_not_of('0') == std::string::npos;
  std::string head = mantissa.substr(0, kept);
  if (!zero) {
    const std::string tail = mantissa.substr(kept);
    if (guard > 0) {
      const std::size_t g = static_cast<std::size_t>(guard);
      const std::string above = "5" + std::string(g - 1, '0');
      const std::string below = "4" + std::string(g - 1, '9');
      if (tail.compare(0, g, above) == 0 || tail.compare(0, g, below) == 0) return {};
    }
    if (tail[0] >= '5') {
      // Up, the carry through trailing nines; 9.99... becomes 1.00...E(+1).
      std::size_t i = head.size();
      while (i > 0 && head[i - 1] == '9') head[--i] = '0';
      if (i == 0) {
        head.insert(head.begin(), '1');
        head.pop_back();
        ++exponent;
      } else {
        ++head[i - 1];
      }
    }
  } else {
    exponent = 0;
  }
  std::string out = negative ? "-" : "";
  out += head[0];
  if (head.size() > 1) out += "." + head.substr(1);
  char exp_text[8];
  const int magnitude = exponent < 0 ? -exponent : exponent;
  exp_text[0] = 'E';
  exp_text[1] = exponent < 0 ? '-' : '+';
  const auto r = std::to_chars(exp_text + 2, exp_text + sizeof exp_text, magnitude);
  std::string exp_digits(exp_text + 2, r.ptr);
  if (exp_digits.size() < 2) exp_digits.insert(exp_digits.begin(), '0');
  out += std::string(exp_text, 2) + exp_digits;
  return out;
}

Certification certify(std::span<const double> x, std::span<const double> y) {
  static const bool ready = constants_made();
  (void)ready;
  if (x.size() != y.size()) return {std::nullopt, "x and y differ in length"};
  if (x.size() < 3) {
    return {std::nullopt, "fewer than 3 records (" + std::to_string(x.size()) +
                              "): no degree of freedom is left for two parameters"};
  }
  if (x.size() > CertifyMaxRecords) {
    return {std::nullopt, "more than " + std::to_string(CertifyMaxRecords) + " records: too many to certify"};
  }
  bool any_x = false, any_y = false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
      return {std::nullopt, "record " + std::to_string(i + 1) + " holds a value that is not finite"};
    }
    any_x = any_x || x[i] != 0;
    any_y = any_y || y[i] != 0;
  }
  if (!any_x) return {std::nullopt, "every x is 0: the model is 0 whatever b1 and b2"};
  if (!any_y) return {std::nullopt, "every y is 0: b1 = 0 fits with any b2"};
  {
    // With one value of |x| other than 0, b1 * arctan(|x| / b2) is one free number.
    double first = 0;
    bool two = false;
    for (const double v : x) {
      const double m = std::fabs(v);
      if (m == 0) continue;
      if (first == 0) first = m;
      two = two || m != first;
    }
    if (!two) return {std::nullopt, "every x other than 0 has the same size: b1 and b2 are not both determined"};
  }
  const Data d{x, y};
  const ScanResult found = scan(d);
  if (!found.error.empty()) return {std::nullopt, found.error};
  if (found.basins.empty()) return {std::nullopt, "no minimum with b2 > 0"};
  // The global minimum: the lowest certified sum of squares of all basins.
  Certification best{std::nullopt, ""};
  for (const Basin& basin : found.basins) {
    // Newton's method at the scan's precision first: its point is accurate to about
    // 2^-60, so the working precisions need only a few steps. Unproved is no matter here.
    const Solution<NearReal> near = converge<64>(d, basin.b1, basin.b2);
    const Basin b = near.proved ? Basin{near.b1, near.b2} : basin;
    Certification c = certify_from<0>(d, b);
    if (!c.fit) {
      if (!best.fit && best.error.empty()) best.error = c.error;
      continue;
    }
    if (!best.fit || c.fit->rss < best.fit->rss) best = c;
  }
  if (!best.fit && best.error.empty()) best.error = "no minimum with b2 > 0";
  return best;
}

}  // namespace dtaview
