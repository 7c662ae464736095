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
  enum class Kind { Basins, Refused, OutOfBudget };
  Kind kind;
  std::vector<Basin> basins;  // at least one where Kind::Basins
  std::string reason;
};

// x and y finite, at least one x and one y not 0, two sizes of x at least.
Search search(const Grouping& g, Budget& budget);

// The refusal when the sum of squares is least at one end of b2's range.
std::string no_minimum_message(bool at_zero);

}  // namespace dtaview::certified
