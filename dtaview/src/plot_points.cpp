#include "src/plot_points.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace dtaview {

namespace {

// No exponent fit_exponent gives for a nonzero value is below this: the floor it keeps
// for the smallest subnormal (2^-1074).
constexpr int LowestExponent = -1074 - 60;

// The smallest exponent k at which [lo, hi] spans at most `cells` cells of side 2^k, but
// no smaller than keeps every index under 2^62 (|v| / 2^k < 2^62 for v in the range).
// Never smaller for a range that holds this one: as the range grows the cells only
// coarsen. An axis all at zero has no scale yet: it gets the finest cells of all, so
// that whatever range it grows to, its cells start no coarser than that range needs.
int fit_exponent(double lo, double hi, int cells) {
  const double big = std::max(std::abs(lo), std::abs(hi));
  if (big == 0) return LowestExponent;
  const int floor_k = std::ilogb(big) - 60;
  const double span = static_cast<double>(cells - 1);
  // [lo, hi] meets at most range / 2^k + 1 cells; the range is halved where it overflows.
  const double range = hi - lo;
  const bool halved = !std::isfinite(range);
  const double measured = halved ? hi / 2 - lo / 2 : range;
  const auto fits = [&](int k) { return measured <= std::ldexp(span, halved ? k - 1 : k); };
  if (measured == 0) return floor_k;
  int k = std::max(floor_k, std::ilogb(measured) - std::ilogb(span));
  while (!fits(k)) ++k;
  while (k > floor_k && fits(k - 1)) --k;
  return k;
}

// floor(v / 2^k), exactly: the scaling is exact unless the quotient is subnormal, and
// then it lies in (-1, 1), where only the sign decides.
std::int64_t index_at(double v, int k) {
  const double scaled = std::ldexp(v, -k);
  if (v < 0 && scaled > -1) return -1;
  return static_cast<std::int64_t>(std::floor(scaled));
}

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 33);
}

bool same_bits(const Record& a, const Record& b) {
  return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
         std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y);
}

}  // namespace

PlotPoints::PlotPoints(Shape shape) : shape_(shape) {
  if (shape.columns < 2 || shape.rows < 2 ||
      shape.cap <= static_cast<std::size_t>(shape.columns) * static_cast<std::size_t>(shape.rows) ||
      shape.cap >= std::numeric_limits<std::uint32_t>::max() / 2) {
    throw std::invalid_argument("PlotPoints: the cap must exceed the cells");
  }
}

PlotPoints::Cell PlotPoints::cell_of(const Record& r) const {
  return {index_at(r.x, x_exponent_), index_at(r.y, y_exponent_)};
}

std::size_t PlotPoints::find(const Cell& cell) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(
      mix(static_cast<std::uint64_t>(cell.column) * 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(cell.row)) & mask);
  while (slots_[at] != 0 && !(cell_of(kept_[slots_[at] - 1]) == cell)) at = (at + 1) & mask;
  return at;
}

void PlotPoints::regrid() {
  // Coarsening only: a finer grid would split the cells whose one kept record stands for
  // the records dropped from them. The range only grows, so the fit never asks for finer.
  const bool first = !thinned();
  const int x_fit = fit_exponent(extent_.x_lo, extent_.x_hi, shape_.columns);
  const int y_fit = fit_exponent(extent_.y_lo, extent_.y_hi, shape_.rows);
  x_exponent_ = first ? x_fit : std::max(x_exponent_, x_fit);
  y_exponent_ = first ? y_fit : std::max(y_exponent_, y_fit);
  slots_.assign(std::bit_ceil(2 * shape_.cap), 0);
  // The first record of each cell stays, in arrival order.
  std::size_t kept = 0;
  for (const Record& r : kept_) {
    const std::size_t slot = find(cell_of(r));
    if (slots_[slot] != 0) continue;
    kept_[kept] = r;
    slots_[slot] = static_cast<std::uint32_t>(++kept);
  }
  kept_.resize(kept);
}

void PlotPoints::add(const Record& r) {
  if (extent_.count++ == 0) {
    extent_ = {1, r.x, r.x, r.y, r.y};
    lowest_x_ = highest_x_ = lowest_y_ = highest_y_ = r;
    kept_.reserve(std::min<std::size_t>(shape_.cap, 1024));
  } else {
    // The first of equal extremes stays.
    if (r.x < extent_.x_lo) extent_.x_lo = r.x, lowest_x_ = r;
    if (r.x > extent_.x_hi) extent_.x_hi = r.x, highest_x_ = r;
    if (r.y < extent_.y_lo) extent_.y_lo = r.y, lowest_y_ = r;
    if (r.y > extent_.y_hi) extent_.y_hi = r.y, highest_y_ = r;
  }
  if (!thinned()) {
    kept_.push_back(r);
    if (kept_.size() == shape_.cap) regrid();
    return;
  }
  // A record far beyond the range the grid was laid for would give an index past 2^62:
  // the grid is laid again, for the range that now holds it.
  constexpr double IndexLimit = 0x1p62;
  if (!(std::abs(std::ldexp(r.x, -x_exponent_)) < IndexLimit) ||
      !(std::abs(std::ldexp(r.y, -y_exponent_)) < IndexLimit)) {
    regrid();
  }
  const std::size_t slot = find(cell_of(r));
  if (slots_[slot] != 0) return;
  kept_.push_back(r);
  slots_[slot] = static_cast<std::uint32_t>(kept_.size());
  if (kept_.size() == shape_.cap) regrid();
}

std::vector<Record> PlotPoints::drawn() const {
  std::vector<Record> out = kept_;
  if (!thinned()) return out;
  for (const Record& extreme : {lowest_x_, highest_x_, lowest_y_, highest_y_}) {
    const std::uint32_t holder = slots_[find(cell_of(extreme))];
    const bool kept = holder != 0 && same_bits(kept_[holder - 1], extreme);
    const bool listed = std::any_of(out.begin() + static_cast<std::ptrdiff_t>(kept_.size()),
                                    out.end(), [&](const Record& o) { return same_bits(o, extreme); });
    if (!kept && !listed) out.push_back(extreme);
  }
  return out;
}

bool PlotPoints::covered(const Record& r) const {
  if (!thinned()) {
    return std::any_of(kept_.begin(), kept_.end(), [&](const Record& k) { return same_bits(k, r); });
  }
  return slots_[find(cell_of(r))] != 0;
}

}  // namespace dtaview
