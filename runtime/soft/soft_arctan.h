// The software unit's arctangent of a ratio at most one, before rounding: internal to the
// unit (its partial arctangent rounds it), declared here so that tests can hold the
// unrounded value to its error bound.
#pragma once

#include <cstdint>

#include "runtime/soft/wide.h"

namespace soft {

// significand * 2^(exponent - 127), within the error stated where it is made, never the
// exact value (an arctangent of a non-zero rational is irrational): it rounds with sticky.
struct Approximation {
  Wide significand;
  int32_t exponent;
};

// arctan(n / (d * 2^t)) for normalised significands n and d and t >= 0, the ratio at most
// one (n <= d when t is 0). From 1/64 to 1 the result is within four units of 2^-128.
// Below 1/64 (the ratio f * 2^-s, f in [1/2, 1), s >= 6) it is the value truncated to its
// last place but for the error of the correction (under 16 units of 2^-128 in a term
// scaled by 2^-2s): A - e < v < A + 1 + e in units of that place, e = 2^(4 - 2s), and a
// further 2^-128 unit above when the division is inexact;
// so good to 126 bits relative, and on an exact ratio never above the value.
Approximation ArctanAtMostOne(uint64_t n, uint64_t d, int32_t t);

} // namespace soft
