/*
 * Sorts indices rather than the records, then cuts the sorted order into runs of equal x in one
 * pass.
 */
#include "certify/records.h"

#include <algorithm>
#include <numeric>

namespace dtaview::certified {

Grouping group_records(std::span<const double> x, std::span<const double> y) {
  std::vector<std::size_t> order(x.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
  Grouping g;
  g.y.reserve(x.size());
  for (const std::size_t i : order) {
    if (x[i] == 0) {
      g.y_at_0.push_back(y[i]);
      continue;
    }
    // The start is read before this y is appended: x = 2, 0, 2, 1 gives starts 0 and 1.
    if (g.groups.empty() || g.groups.back().x != x[i]) g.groups.push_back({x[i], 0, g.y.size()});
    ++g.groups.back().count;
    g.y.push_back(y[i]);
  }
  return g;
}

}  // namespace dtaview::certified
