// A stretch of b2 where the sum of squares is too flat for the search's doubles to prove
// its curvature (a nearly straight line, little noise): the number of its stationary
// points decided in double-double with proved bounds (bounded.h, slope_sums.h) instead.
//
// The sum of squares' slope is -2 R D / Q^2 (slope_sums.h). The region is covered by
// pieces over each of which either D keeps a proved sign (no minimum: a stationary point
// there has R = 0, h = 0, the sum of squares at its largest), or D' and R keep one and D
// has proved signs at the piece's ends: then D has exactly one root in the piece where
// those differ, none where not, and the root is a minimum where D goes from R's sign to
// the other.
#pragma once

#include <optional>
#include <vector>

#include "certify/bounded.h"
#include "certify/budget.h"
#include "certify/records.h"
#include "certify/solve.h"

namespace dtaview::certified {

struct FlatRegion {
  enum class Kind {
    Proved,   // `minima` the regions of every minimum, each its only stationary point
    Unproved  // not proved within the bounds' precision (or the work limit was reached)
  };
  Kind kind;
  std::vector<Region> minima;  // in increasing b2
};

// `region` within the search's range of b2, lo < hi.
FlatRegion flat_region(const Grouping& g, const Region& region, Budget& budget);

// For the tests: a class's model (x > 0) of a (derivative 0), a' (1) or a'' (2) about
// mid, for the b2 of [mid - half, mid + half], at b2 = mid + half t (|t| <= 1, a double):
// the polynomial's value with its bound, and the bound on the rest; nothing where the
// piece is too wide for a model.
namespace flat_internals {
struct ModelAt {
  Bounded value;
  double rest;
};
std::optional<ModelAt> class_model_at(double x, double mid, double half, int derivative, double t);
}  // namespace flat_internals

}  // namespace dtaview::certified
