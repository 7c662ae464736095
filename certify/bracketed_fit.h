// The certification of one basin in hardware doubles: the search's region holds the
// basin's only stationary point, where the slope of the reduced sum of squares changes
// sign; Newton's method in doubles and one step in double-double find it, and two
// evaluations in double-double with proved error bounds (bounded.h) show the slope of
// opposite signs a relative 2^-80 or so either side of it. The minimum lies between, and
// every certified value is bounded over that bracket: a value is printed only where its
// whole bound rounds to the same 11 digits, its digits past the 11th 10^-guard or more
// from the half-way point (as the first multiprecision level asks), and to the same
// double.
//
// Nothing here depends on the host beyond IEEE 754 doubles rounded to nearest (the same
// bits everywhere), and where this path decides nothing (a value too near a rounding
// boundary, a bound too wide, numbers beyond the range it works in) the multiprecision
// levels decide: the printed digits are the exact values' either way.
#pragma once

#include <optional>

#include "certify/bounded.h"
#include "certify/budget.h"
#include "certify/records.h"
#include "certify/search.h"
#include "certify/solve.h"

namespace dtaview::certified {

struct BracketedFit {
  LevelResult result;  // Kind::Certified, precision_bits DoubleDoubleBits
  Bounded rss;         // the sum of squares at the minimum, with its bound
};

// The basin's certified fit, or nothing where this path cannot decide it (or the work
// limit was reached: the budget says which).
std::optional<BracketedFit> bracketed_fit(const Grouping& g, const Basin& basin, int guard, Budget& budget);

}  // namespace dtaview::certified
