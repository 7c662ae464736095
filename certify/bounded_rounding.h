// The decimal digits and the nearest double of a value with a proved error bound, decided
// in double-double arithmetic where its interval allows, without converting it to a
// multiprecision number: the caller falls back to one where it does not.
#pragma once

#include <optional>
#include <string>

#include "certify/bounded.h"

namespace dtaview::certified {

struct DecidedValue {
  std::string text;  // the exact value to the digits asked for, as round_scientific writes it
  double nearest;    // the double nearest the exact value (ties to even)
};

// The magnitudes decide() takes (of value.hi), besides an exact 0; and the digits and
// guard it takes.
inline constexpr double DecidedLeast = 1e-250, DecidedGreatest = 1e250;
inline constexpr int DecidedMostDigits = 15, DecidedMostGuard = 15;

// The exact value of v (any point of [value - radius, value + radius]) rounded to `digits`
// significant digits, half away from 0, as "d.dddE+XX" ("-d.dddE-XX"; an exponent of two
// digits at least; "0.000E+00" for an exact 0, radius 0), and its nearest double. Decided
// only when every point of the interval has the same rounding, the digits after the last
// kept lie more than 10^-guard units of the last kept from half a unit (round_scientific's
// rule: too near where they begin 4999 or 5000 for guard 4; with guard 0 a value exactly
// half way, which round_scientific rounds up, is left undecided), and the whole interval
// rounds to the same double (radius 0: always). std::nullopt when either is undecided, the radius is infinite, the
// value lies outside DecidedLeast..DecidedGreatest, or digits or guard outside 1..15,
// 0..15.
std::optional<DecidedValue> decide(const Bounded& v, int digits, int guard);

// The double nearest the exact value of v alone, decided as decide() decides it (an exact
// 0, or a magnitude within DecidedLeast..DecidedGreatest); std::nullopt otherwise.
std::optional<double> decide_nearest(const Bounded& v);

}  // namespace dtaview::certified
