// The records as the certified fit sees them: grouped by equal x, since the model's value
// depends on x alone. A group of w records with values y_j contributes, for the model's
// value f at its x, sum (y_j - f)^2 = scatter + w (mean - f)^2, where the scatter
// sum (y_j - mean)^2 does not depend on the parameters: a file of a few designs repeated
// costs what one design does. Records with x = 0 (model value 0 whatever b1 and b2) add
// only their y^2 to every sum of squares.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "certify/precision.h"

namespace dtaview::certified {

// One group: x, the number of its records, the range of its y in `Grouping::y`.
struct Group {
  double x;
  std::size_t count;
  std::size_t first;  // into Grouping::y
};

// The groups in increasing x (equal x in file order); x = 0 apart.
struct Grouping {
  std::vector<Group> groups;
  std::vector<double> y;       // the y of the groups' records, group by group
  std::vector<double> y_at_0;  // the y of the records with x = 0
};
Grouping group_records(std::span<const double> x, std::span<const double> y);

// A group at a working precision: x, the weight w, the mean y and the sum of |y|; and
// `mirror`, the index of an earlier group at -x, or NoMirror. The model is odd in x, and
// -x / b2 and arctan(-z) are rounded exactly as -(x / b2) and -arctan(z) (round to nearest
// is symmetric, and Boost's arctangent works on |z| and negates): the mirror's arctangent
// negated is this group's, to the last bit, for the cost of none.
inline constexpr std::size_t NoMirror = static_cast<std::size_t>(-1);
template <class F>
struct GroupAt {
  F x, w, mean, size;
  std::size_t mirror = NoMirror;
};
// The groups at a working precision, and the constant part of the sum of squares: every
// group's scatter and the y^2 of the records with x = 0.
template <class F>
struct RecordsAt {
  std::vector<GroupAt<F>> groups;
  F constant = 0;
};

template <class F>
RecordsAt<F> records_at(const Grouping& g) {
  RecordsAt<F> r;
  r.groups.reserve(g.groups.size());
  for (const Group& group : g.groups) {
    const std::span<const double> ys(g.y.data() + group.first, group.count);
    F sum = 0, size = 0;
    for (const double v : ys) {
      sum += F(v);
      size += abs(F(v));
    }
    const F w(group.count);
    const F mean = sum / w;
    for (const double v : ys) {
      if (group.count > 1) r.constant += (F(v) - mean) * (F(v) - mean);
    }
    // The groups lie in increasing x, each x once: a positive x's mirror comes before it.
    std::size_t mirror = NoMirror;
    if (group.x > 0) {
      const auto at = std::lower_bound(g.groups.begin(), g.groups.end(), -group.x,
                                       [](const Group& a, double v) { return a.x < v; });
      if (at != g.groups.end() && at->x == -group.x) mirror = static_cast<std::size_t>(at - g.groups.begin());
    }
    r.groups.push_back({F(group.x), w, mean, size, mirror});
  }
  for (const double v : g.y_at_0) r.constant += F(v) * F(v);
  return r;
}

}  // namespace dtaview::certified
