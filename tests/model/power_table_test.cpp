// The number text's power table against the exact model: every entry must be the
// extended value nearest to its power of ten, bit for bit. The scaling multiplies
// several entries together, so one wrong bit in a rarely used entry changes the digits
// of every value whose scale needs that entry.
#include <gtest/gtest.h>

#include "synthesis/power_table.h"
#include "tests/model/exact_extended.h"

namespace model {
namespace {

TEST(PowerTable, EachEntryIsTheExtendedValueNearestToItsPower) {
  for (int k = 0; k < PowerTableSize; ++k) {
    const unsigned long n = 8ul << k;
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, n);
    const ExtendedPattern nearest = ToExtendedPattern(Round(power, mpz_class(1), 0, ExtendedFormat));
    const ExtendedBits bits = ::BitsOf(PowerTable[k]);
    const ExtendedPattern entry{bits.significand, bits.signExponent};
    EXPECT_EQ(Describe(entry), Describe(nearest)) << "10^" << n;
  }
}

} // namespace
} // namespace model
