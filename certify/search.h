// The global search over b2: the model is linear in b1, so the least-squares problem is
// one-dimensional in b2 over (0, infinity). The search finds every basin of the sum of
// squares with b1 at its best for each b2, each in a region of b2 proved to hold its only
// stationary point, or says why it cannot.
//
// With a(b2) the vector of arctan(x_i / b2) and y the data, the reduced sum of squares is
// |y|^2 (1 - h^2), h = y.a / (|y| |a|): its minima are the maxima of h^2. In t = ln b2,
// h and its derivatives are bounded between grid points (the bounds in search.cpp), so
// an interval of the grid either holds no minimum (h^2 provably below the best grid
// value, or h' provably of one sign), or exactly one (h'' provably of one sign and h'
// changing sign), or is halved. Beyond the grid's ends the change of h is bounded as a
// whole. Every evaluation's rounding is bounded (ErrorH in search.cpp) and every bound
// allows for it.
#pragma once

#include <string>
#include <vector>

#include "certify/budget.h"
#include "certify/records.h"
#include "certify/solve.h"

namespace dtaview::certified {

struct Basin {
  Start start;    // the grid point of the basin nearest the minimum
  Region region;  // holds the basin's only stationary point, its minimum
};

struct Search {
  // Flat: as Basins, but for the runs of intervals where the sum of squares is too flat for
  // the search's doubles to prove how many stationary points they hold (any number, or
  // none); each is for a proof at higher precision, and `reason` the refusal should one
  // stay unproved.
  enum class Kind { Basins, Flat, Refused, OutOfBudget };
  Kind kind;
  std::vector<Basin> basins;  // at least one where Kind::Basins
  std::string reason;
  std::vector<Basin> flat;  // where Kind::Flat: each run's point of the largest |h|, and its ends
};

// x and y finite, at least one x and one y not 0, two sizes of x at least.
Search search(const Grouping& g, Budget& budget);

// The refusal when the sum of squares is least at one end of b2's range.
std::string no_minimum_message(bool at_zero);

// A positive number m 2^e, m in [1, 2): ordered as the pair (e, m), for any e.
struct Binary {
  int exponent;
  double mantissa;
  auto operator<=>(const Binary&) const = default;
  ScanReal exact() const { return ldexp(ScanReal(mantissa), exponent); }
};

// The search's own numbers, for its tests. The grid's labels t are log2 of b2 with x
// scaled by 2^-x_scale so that max|x| lies in [1, 2).
namespace search_internals {
// b2 at the label t, exactly; within LabelError of 2^t in log2.
inline constexpr double LabelError = 0x1p-45;
Binary grid_b2(double t);
// What the search proves over the labels [lo, hi]: the width in ln b2 it allows for, and
// upper bounds on |h'|, |h''| and |h'''| (in ln b2) and on h and -h over it, where
// h = y.a / (|y| |a|) (y's part in the space a spans for every b2; all of y where each
// |x| appears once).
struct IntervalBounds {
  int x_scale;
  double width;
  double slope, curvature, third;
  double above, below;
};
IntervalBounds interval_bounds(const Grouping& g, double lo, double hi);
}  // namespace search_internals

}  // namespace dtaview::certified
