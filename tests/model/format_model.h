// Reference for the scientific number text, built on exact arithmetic: every extended
// rounding of the conversion is reproduced one by one, nothing else is rounded.
#pragma once

#include <string>

#include "tests/model/exact_extended.h"

namespace model {

// The text of the 80-bit value `value` (read as a bit pattern only) with `digits`
// significant digits, 1 to 18.
std::string ModelFormatScientific(long double value, int digits);
std::string ModelFormatScientific(const ExtendedPattern& value, int digits);

// The scaling constant for 10^(8 × 2^bit), bit 0..8, and for 10^4096 (bit 9): the
// extended value nearest to the power.
const BinaryValue& PowerOfTenEntry(int bit);

// The steps before the digits are cut, for the model's own tests.
struct ScaledDigits {
  int exponent;        // E after the correction for v >= 10^18
  std::string digits;  // 18 characters, leading zeros kept
};
ScaledDigits ModelScaledDigits(const ExtendedPattern& value); // finite, exponent field != 0

} // namespace model
