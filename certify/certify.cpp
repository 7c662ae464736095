#include "certify/certify.h"

#include <algorithm>
#include <cmath>
#include <ios>
#include <vector>

#include "certify/bracketed_fit.h"
#include "certify/budget.h"
#include "certify/flat_basin.h"
#include "certify/precision.h"
#include "certify/records.h"
#include "certify/search.h"
#include "certify/solve.h"

namespace dtaview {

namespace {

using namespace certified;

// One working precision: its bits, and how near the half-way point of the 11th digit a
// value's tail may lie (10^-guard) before the next precision must decide it. The first
// guard is deliberately wide: a recomputation is cheap, and a file whose value lies
// within 10^-4 of a boundary can be made.
struct Level {
  unsigned bits;
  int guard;
  LevelResult (*certify)(const Grouping&, const Start&, const Region&, int, Budget&);
};
const Level Levels[] = {{128, 4, certify_level<128>}, {256, 20, certify_level<256>}, {512, 60, certify_level<512>}};
static_assert(WidestBits == 512, "the widest level is the one the sums are compared in");
// Two basins' sums of squares, each computed at `bits`, are told apart when they differ
// by more than 2^-(bits - CompareSlackBits) of the larger: each is within n 2^-bits of
// its exact value at a point within 2^-(bits - 8) of its minimum, n < 2^17.
constexpr int CompareSlackBits = 40;

struct BasinResult {
  enum class Kind { Certified, Refused, OutOfBudget };
  Kind kind = Kind::Refused;
  std::size_t level = 0;
  LevelResult result;
  std::size_t basin = 0;  // which of the search's basins
};

const char* const TimeLimit = "not certified within the time/precision limit";

// The basin certified from level `first` on: a higher level where one does not prove it
// or cannot decide its digits.
BasinResult certify_basin(const Grouping& g, const Basin& basin, std::size_t first, Budget& budget) {
  using K = LevelResult::Kind;
  const Start near = approach(g, basin.start, budget);
  if (budget.exhausted() || budget.stopped()) return {BasinResult::Kind::OutOfBudget, first, {}};
  for (std::size_t level = first; level < std::size(Levels); ++level) {
    const Level& l = Levels[level];
    LevelResult r = l.certify(g, near, basin.region, l.guard, budget);
    if (r.kind == K::Outside) r = l.certify(g, basin.start, basin.region, l.guard, budget);
    switch (r.kind) {
      case K::Certified:
        return {BasinResult::Kind::Certified, level, std::move(r)};
      case K::OutOfBudget:
        return {BasinResult::Kind::OutOfBudget, level, {}};
      case K::Refused:
      case K::Outside:
        r.reason = "no certified minimum: " + r.reason;
        return {BasinResult::Kind::Refused, level, std::move(r)};
      case K::Unproved:
      case K::TooNear:
        if (level + 1 == std::size(Levels)) {
          r.reason = r.kind == K::TooNear ? "a certified value lies on a rounding boundary of its 11th digit"
                                          : "no certified minimum: " + r.reason;
          return {BasinResult::Kind::Refused, level, std::move(r)};
        }
        break;
    }
  }
  return {BasinResult::Kind::Refused, first, {}};
}

// Every basin certified in double-double (bracketed_fit.h), and the least sum of squares
// proved below the others; or nothing, for the levels to decide.
std::optional<CertifiedFit> bracketed(const Grouping& g, const Search& found, Budget& budget) {
  std::vector<BracketedFit> fits;
  for (const Basin& basin : found.basins) {
    std::optional<BracketedFit> f = bracketed_fit(g, basin, Levels[0].guard, budget);
    if (!f) return std::nullopt;
    fits.push_back(std::move(*f));
  }
  const auto least = std::min_element(fits.begin(), fits.end(), [](const BracketedFit& a, const BracketedFit& b) {
    return a.rss.value.hi < b.rss.value.hi;
  });
  for (auto f = fits.begin(); f != fits.end(); ++f) {
    if (f != least && proved_sign(f->rss - least->rss) <= 0) return std::nullopt;
  }
  return std::move(least->result.fit);
}

// The input's refusals, before any arithmetic; empty when there is none.
std::string input_error(std::span<const double> x, std::span<const double> y) {
  if (x.size() != y.size()) return "x and y differ in length";
  if (x.size() < 3) {
    return "fewer than 3 records (" + std::to_string(x.size()) + "): no degree of freedom is left for two parameters";
  }
  if (x.size() > CertifyMaxRecords) return "more than " + std::to_string(CertifyMaxRecords) + " records: too many to certify";
  bool any_x = false, any_y = false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
      return "record " + std::to_string(i + 1) + " holds a value that is not finite";
    }
    any_x = any_x || x[i] != 0;
    any_y = any_y || y[i] != 0;
  }
  if (!any_x) return "every x is 0: the model is 0 whatever b1 and b2";
  if (!any_y) return "every y is 0: b1 = 0 fits with any b2";
  // With one value of |x| other than 0, b1 * arctan(|x| / b2) is one free number.
  double first = 0;
  bool two = false;
  for (const double v : x) {
    const double m = std::fabs(v);
    if (m == 0) continue;
    if (first == 0) first = m;
    two = two || m != first;
  }
  if (!two) return "every x other than 0 has the same size: b1 and b2 are not both determined";
  return {};
}

}  // namespace

Certification certify(std::span<const double> x, std::span<const double> y, const std::function<bool()>& interrupted) {
  if (std::string e = input_error(x, y); !e.empty()) return {std::nullopt, std::move(e)};
  Budget budget(&interrupted);
  const auto out_of_budget = [&]() -> Certification {
    if (budget.stopped()) return {std::nullopt, "interrupted", true};
    return {std::nullopt, TimeLimit};
  };
  const Grouping g = group_records(x, y);
  Search found = search(g, budget);
  if (found.kind == Search::Kind::OutOfBudget) return out_of_budget();
  if (found.kind == Search::Kind::Refused) return {std::nullopt, found.reason};
  if (found.kind == Search::Kind::Flat) {
    // Each flat run's minima proved in double-double, each a basin beside the search's;
    // else the search's refusal stands.
    for (const Basin& run : found.flat) {
      const FlatRegion r = flat_region(g, run.region, budget);
      if (budget.exhausted() || budget.stopped()) return out_of_budget();
      if (r.kind == FlatRegion::Kind::Unproved) return {std::nullopt, found.reason};
      for (const Region& minimum : r.minima) {
        found.basins.push_back({{run.start.b1, (minimum.lo + minimum.hi) / 2}, minimum});
      }
    }
    if (found.basins.empty()) return {std::nullopt, "no certified minimum: the search found no basin"};
  }
  if (std::optional<CertifiedFit> fit = bracketed(g, found, budget)) return {std::move(*fit), ""};
  if (budget.exhausted() || budget.stopped()) return out_of_budget();
  // Every basin proved, or the file refused; the global minimum is the least of them.
  std::vector<BasinResult> results;
  const auto certify_at = [&](std::size_t basin, std::size_t level, BasinResult& out) -> std::optional<Certification> {
    out = certify_basin(g, found.basins[basin], level, budget);
    out.basin = basin;
    if (out.kind == BasinResult::Kind::OutOfBudget) return out_of_budget();
    if (out.kind == BasinResult::Kind::Refused) return Certification{std::nullopt, out.result.reason};
    return std::nullopt;
  };
  for (std::size_t i = 0; i < found.basins.size(); ++i) {
    results.emplace_back();
    if (std::optional<Certification> refused = certify_at(i, 0, results.back())) return std::move(*refused);
  }
  for (;;) {
    std::stable_sort(results.begin(), results.end(),
                     [](const BasinResult& a, const BasinResult& b) { return a.result.rss < b.result.rss; });
    // The least, told apart from every other basin at the precision both were computed
    // at; or it and the first it is not told apart from computed again one level higher.
    // Every other, not only the next: one computed at a lower precision may lie above the
    // next by less than its own rounding.
    BasinResult& a = results[0];
    BasinResult* near = nullptr;
    std::size_t level = 0;
    for (std::size_t i = 1; i < results.size() && near == nullptr; ++i) {
      BasinResult& r = results[i];
      level = std::min(a.level, r.level);
      const Wide tolerance = ldexp(Wide(r.result.rss), -static_cast<int>(Levels[level].bits) + CompareSlackBits);
      if (!(r.result.rss - a.result.rss > tolerance)) near = &r;
    }
    if (near == nullptr) break;
    BasinResult& b = *near;
    if (level + 1 == std::size(Levels)) {
      return {std::nullopt, "two minima within 2^-" + std::to_string(Levels[level].bits - CompareSlackBits) +
                                " of each other's sum of squares, at b2 = " + a.result.fit.b2_text + " and " +
                                b.result.fit.b2_text};
    }
    for (BasinResult* r : {&a, &b}) {
      if (r->level > level) continue;
      if (std::optional<Certification> refused = certify_at(r->basin, level + 1, *r)) return std::move(*refused);
    }
  }
  return {std::move(results.front().result.fit), ""};
}

}  // namespace dtaview
