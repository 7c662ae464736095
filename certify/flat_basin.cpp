#include "certify/flat_basin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "certify/bounded.h"
#include "certify/bounded_arctangent.h"
#include "certify/precision.h"
#include "certify/slope_sums.h"

namespace dtaview::certified {

namespace {

// D, D' and R over a piece of the region, from Taylor models about its midpoint m: each
// quantity, for b2 = m + half t with |t| <= 1 (every b2 of the piece within `half` of m),
// is a polynomial in t of degree Degree, whose coefficients carry their bounds, and a bound
// `rem` on the rest (a Taylor model). A class's model: with z = m + i x,
//   a(m + e) = arctan(x / m) + sum over k >= 1 of c_k e^k,  c_k = (-1)^(k-1) Im(z^-k) / k,
// as a' = Im(1 / (b2 + i x)). So C_k = c_k half^k, the coefficient of t^k, is at most
// r^k / k with r = half / |z| <= MostRatio, and the rests after degree K are at most, for
// a, for a' = sum (k+1) C_(k+1) t^k / half and a'' = sum (k+1)(k+2) C_(k+2) t^k / half^2:
//   r^(K+1) / ((K+1)(1 - r)),  r^(K+1) / (|z| (1 - r)),  (K+2) r^(K+1) / (|z|^2 (1 - r)^2).
// A sum of models adds coefficients and rests; a product keeps the coefficients up to
// degree K and adds to its rest |p| r' + |p'| r + r r' and the terms it drops, |p| the sum
// of a model's coefficients' bounds (its largest over |t| <= 1). Near a straight line D is
// 10^-13 of its terms and D' less: the models keep that cancellation in their
// coefficients, where a bound over the piece made class by class would not.
constexpr std::size_t Degree = 20;
// The largest r a piece is taken at; wider, it is halved.
constexpr double MostRatio = 0.25;
// A sum of a few hundred positive doubles, each rounded: within a relative 2^-45 of its
// exact value; the bounds below are widened by that, and by RadiusFloor for underflow.
constexpr double SumSlack = 1 + 0x1p-45;

struct Model {
  std::vector<Bounded> c;
  double rem = 0;
};

double bound_of(const Bounded& v) { return bounded::magnitude(v.value) + v.radius; }

// An upper bound of the sum of the coefficients' magnitudes, from `first` on.
double size_of(const Model& m, std::size_t first = 0) {
  double total = 0;
  for (std::size_t k = first; k < m.c.size(); ++k) total += bound_of(m.c[k]);
  return total * SumSlack + RadiusFloor;
}

void add_to(Model& sum, const Model& m) {
  if (sum.c.size() < m.c.size()) sum.c.resize(m.c.size(), exactly(0));
  for (std::size_t k = 0; k < m.c.size(); ++k) sum.c[k] = sum.c[k] + m.c[k];
  sum.rem = (sum.rem + m.rem) * RadiusSlack;
}

Model times(const Model& m, const Bounded& v) {
  Model out{m.c, m.rem * bound_of(v) * RadiusSlack};
  for (Bounded& k : out.c) k = k * v;
  return out;
}

Model product(const Model& a, const Model& b) {
  Model out;
  out.c.assign(std::min(a.c.size() + b.c.size() - 1, Degree + 1), exactly(0));
  double dropped = 0;
  for (std::size_t i = 0; i < a.c.size(); ++i) {
    for (std::size_t j = 0; j < b.c.size(); ++j) {
      if (i + j <= Degree) {
        out.c[i + j] = out.c[i + j] + a.c[i] * b.c[j];
      } else {
        dropped += bound_of(a.c[i]) * bound_of(b.c[j]);
      }
    }
  }
  out.rem = (size_of(a) * b.rem + size_of(b) * a.rem + a.rem * b.rem + dropped * SumSlack) * RadiusSlack +
            RadiusFloor;
  return out;
}

// The model's values over |t| <= 1 as one bounded value.
Bounded over(const Model& m) {
  const Bounded& c0 = m.c.front();
  return {c0.value, (c0.radius + size_of(m, 1) + m.rem) * RadiusSlack};
}

// A class's models of a, a' and a'' about mid; nothing where r > MostRatio.
struct ClassModels {
  Model a, a1, a2;
};

std::optional<ClassModels> class_models(double x_value, double mid, double half) {
  constexpr std::size_t K = Degree;
  const Bounded x = exactly(x_value), m = exactly(mid), h = exactly(half);
  const double z = std::sqrt(mid * mid + x_value * x_value) * (1 - 0x1p-50);  // below |z|
  const double ratio = half / z * (1 + 0x1p-50);
  if (!(ratio <= MostRatio)) return std::nullopt;
  // half / z = half (m - i x) / (m^2 + x^2); C_k from its powers.
  const Bounded norm = m * m + x * x;
  const Bounded wr = m * h / norm, wi = -(x * h) / norm;
  std::vector<Bounded> coefficient(K + 3);
  coefficient[0] = arctangent(x / m);
  Bounded pr = wr, pi = wi;
  for (std::size_t j = 1; j <= K + 2; ++j) {
    const Bounded term = pi / exactly(static_cast<double>(j));
    coefficient[j] = j % 2 == 1 ? term : -term;
    const Bounded next_r = pr * wr - pi * wi, next_i = pr * wi + pi * wr;
    pr = next_r;
    pi = next_i;
  }
  // r^(K+1) by K multiplications, each within 2^-53 relative.
  double tail = ratio;
  for (std::size_t j = 0; j < K; ++j) tail *= ratio;
  tail *= 1 + 0x1p-40;
  Model a{{coefficient.begin(), coefficient.begin() + K + 1},
          tail / (static_cast<double>(K + 1) * (1 - ratio)) * SumSlack};
  Model a1{{}, tail / (z * (1 - ratio)) * SumSlack};
  Model a2{{}, static_cast<double>(K + 2) * tail / (z * z * (1 - ratio) * (1 - ratio)) * SumSlack};
  for (std::size_t j = 0; j <= K; ++j) {
    a1.c.push_back(coefficient[j + 1] * exactly(static_cast<double>(j + 1)) / h);
    a2.c.push_back(coefficient[j + 2] * exactly(static_cast<double>((j + 1) * (j + 2))) / (h * h));
  }
  return ClassModels{std::move(a), std::move(a1), std::move(a2)};
}

struct Piece {
  double lo, hi;
  int depth;
};

// A piece is halved at most MaxDepth times (its width then 2^-MaxDepth of the region's),
// and at most MaxPieces are tried in all; nor does the proof take more than FlatShare of
// the work limit, so that a stretch it cannot prove is refused as too flat, not at the
// limit.
constexpr int MaxDepth = 40;
constexpr long MaxPieces = 4000;
constexpr std::int64_t FlatShare = WorkLimit / 4;

struct PieceSigns {
  bool narrow_enough;  // r <= MostRatio for every class
  int d, derivative, r;  // D's, D''s and R's proved signs over the piece, or 0
};

// What one piece costs, in units of a double arctangent: four products of K^2 / 2 terms
// for each class, about 15 us a class here (320 units).
std::int64_t piece_units(const Classes& c) {
  return static_cast<std::int64_t>(c.classes.size()) * static_cast<std::int64_t>(Degree * Degree);
}

PieceSigns signs_over(const Classes& c, const Piece& piece, Budget& budget) {
  budget.charge(piece_units(c));
  const double mid = piece.lo + (piece.hi - piece.lo) / 2;
  // The distance of any point of the piece from mid, rounded up.
  const double half = std::fmax(mid - piece.lo, piece.hi - mid) * (1 + 0x1p-50);
  Model p, q, r, s, p1, s1;
  for (const Class& k : c.classes) {
    std::optional<ClassModels> models = class_models(k.x, mid, half);
    if (!models) return {false, 0, 0, 0};
    const auto& [a, a1, a2] = *models;
    const Bounded y = k.y_sum, w = exactly(k.weight);
    add_to(p, times(a1, y));
    add_to(r, times(a, y));
    add_to(p1, times(a2, y));
    add_to(q, times(product(a, a), w));
    add_to(s, times(product(a, a1), w));
    Model s1_k = product(a1, a1);
    add_to(s1_k, product(a, a2));
    add_to(s1, times(s1_k, w));
  }
  // D = P Q - R S, D' = P'Q + P S - R S'.
  Model d = product(p, q);
  add_to(d, times(product(r, s), exactly(-1)));
  Model d1 = product(p1, q);
  add_to(d1, product(p, s));
  add_to(d1, times(product(r, s1), exactly(-1)));
  return {true, proved_sign(over(d)), proved_sign(over(d1)), proved_sign(over(r))};
}

}  // namespace

FlatRegion flat_region(const Grouping& g, const Region& region, Budget& budget) {
  const FlatRegion unproved{FlatRegion::Kind::Unproved, {}};
  const Classes c = classes_of(g);
  if (!c.in_range || !std::isfinite(c.yy.radius) || c.records < 3) return unproved;
  // The region widened outwards to doubles: nearest_double is within 2^-53 relative.
  const double lo = nearest_double(region.lo) * (1 - 0x1p-50), hi = nearest_double(region.hi) * (1 + 0x1p-50);
  if (!(lo > 0 && lo < hi) || !in_input_range(lo) || !in_input_range(hi)) return unproved;
  // Pieces covering [lo, hi], each where D keeps a proved sign (no root), or where D' and R
  // do and D has proved signs at its ends (one root where they differ, none where not).
  FlatRegion found{FlatRegion::Kind::Proved, {}};
  std::vector<Piece> pending{{lo, hi, 0}};
  long tried = 0;
  const std::int64_t first = budget.used();
  while (!pending.empty()) {
    const Piece piece = pending.back();
    pending.pop_back();
    if (++tried > MaxPieces || budget.used() - first + piece_units(c) > FlatShare) return unproved;
    if (budget.exhausted() || budget.stopped()) return unproved;
    const PieceSigns signs = signs_over(c, piece, budget);
    if (signs.narrow_enough && signs.d != 0) continue;
    if (signs.narrow_enough && signs.derivative != 0 && signs.r != 0) {
      const int at_lo = proved_sign(slope_at(c, {piece.lo, 0}, budget));
      const int at_hi = proved_sign(slope_at(c, {piece.hi, 0}, budget));
      if (at_lo == 0 || at_hi == 0) return unproved;
      // The sum of squares' slope -2 R D / Q^2 rises through 0 at a minimum; a root of D
      // where it falls is a maximum.
      if (at_lo == signs.r && at_hi == -signs.r) found.minima.push_back({ScanReal(piece.lo), ScanReal(piece.hi)});
      continue;
    }
    const double mid = piece.lo + (piece.hi - piece.lo) / 2;
    if (piece.depth == MaxDepth || !(mid > piece.lo && mid < piece.hi)) return unproved;
    pending.push_back({mid, piece.hi, piece.depth + 1});
    pending.push_back({piece.lo, mid, piece.depth + 1});
  }
  return found;
}

namespace flat_internals {

std::optional<ModelAt> class_model_at(double x, double mid, double half, int derivative, double t) {
  const std::optional<ClassModels> models = class_models(x, mid, half);
  if (!models) return std::nullopt;
  const Model& m = derivative == 0 ? models->a : derivative == 1 ? models->a1 : models->a2;
  Bounded value = exactly(0);
  for (auto k = m.c.rbegin(); k != m.c.rend(); ++k) value = value * exactly(t) + *k;
  return ModelAt{value, m.rem};
}

}  // namespace flat_internals

}  // namespace dtaview::certified
