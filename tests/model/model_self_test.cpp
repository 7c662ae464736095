// Checks of the exact model on its own: known roundings, the constants it derives, and
// agreement with the floating-point unit's basic operations, which are correctly rounded.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/model/exact_extended.h"
#include "tests/model/format_model.h"
#include "tests/model/run_model.h"

namespace model {
namespace {

// Shifts the numerator or the denominator, so the power is exact even far outside the range of
// long double. GMP takes an unsigned bit count, hence the negation for negative exponents.
mpq_class PowerOfTwo(long exponent) {
  mpq_class result(1);
  if (exponent >= 0) {
    mpq_mul_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(exponent));
  } else {
    mpq_div_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(-exponent));
  }
  return result;
}

mpq_class PowerOfTen(unsigned long n) {
  mpz_class result;
  mpz_ui_pow_ui(result.get_mpz_t(), 10, n);
  return mpq_class(result);
}

// The expected exponent field is written as bias plus binary exponent: 10^32 lies between 2^106
// and 2^107, so its field is 16383 + 106.
struct ExtendedCase {
  const char* name;
  mpq_class value;
  ExtendedPattern expected;
};

TEST(ExactExtended, RoundsToNearestExtendedTiesToEven) {
  const mpq_class two64 = PowerOfTwo(64);
  // From 2^64 upwards neighbouring values are 2 apart. 2^64+1 is thus halfway between significands
  // ending in 0 and 1 and goes down to the even one, while 2^64+3 lies between endings 1 and 2 and
  // goes up. Just below 2^64 the spacing is 1, so 2^64-1/2 is a tie whose upward rounding carries
  // into the next binade. The smallest denormal is 2^-16445, and half of it ties to the even
  // neighbour, zero.
  const std::vector<ExtendedCase> cases = {
      {"10^32", PowerOfTen(32), {0x9DC5ADA82B70B59Eull, 16383 + 106}},
      {"10^2048", PowerOfTen(2048), {0x9E8B3B5DC53D5DE5ull, 16383 + 6803}},
      {"10^4096", PowerOfTen(4096), {0xC46052028A20979Bull, 16383 + 13606}},
      {"1/10", mpq_class(1, 10), {0xCCCCCCCCCCCCCCCDull, 16383 - 4}},
      {"-1/10", mpq_class(-1, 10), {0xCCCCCCCCCCCCCCCDull, 0x8000 | (16383 - 4)}},
      {"3/40", mpq_class(3, 40), {0x999999999999999Aull, 16383 - 4}},
      {"1", mpq_class(1), {0x8000000000000000ull, 16383}},
      {"2^64+1 tie to even below", two64 + 1, {0x8000000000000000ull, 16383 + 64}},
      {"2^64+3 tie to even above", two64 + 3, {0x8000000000000002ull, 16383 + 64}},
      {"2^64+3/2 above the tie", two64 + mpq_class(3, 2), {0x8000000000000001ull, 16383 + 64}},
      {"2^64-1/2 tie rounds up a binade", two64 - mpq_class(1, 2), {0x8000000000000000ull, 16383 + 64}},
      {"2^64-1/2-tiny stays below", two64 - mpq_class(1, 2) - PowerOfTwo(-100),
       {0xFFFFFFFFFFFFFFFFull, 16383 + 63}},
      {"smallest normal", PowerOfTwo(-16382), {0x8000000000000000ull, 1}},
      {"smallest denormal", PowerOfTwo(-16445), {1, 0}},
      {"half the smallest denormal ties to zero", PowerOfTwo(-16446), {0, 0}},
      {"above half the smallest denormal", PowerOfTwo(-16446) + PowerOfTwo(-16500), {1, 0}},
      {"largest finite", PowerOfTwo(16384) - PowerOfTwo(16384 - 64), {0xFFFFFFFFFFFFFFFFull, 0x7FFE}},
      {"overflow at the tie", PowerOfTwo(16384) - PowerOfTwo(16384 - 65), {0x8000000000000000ull, 0x7FFF}},
      {"negative overflow", -PowerOfTwo(16384), {0x8000000000000000ull, 0xFFFF}},
  };
  for (const ExtendedCase& c : cases) {
    // Comparing the described patterns rather than the structs puts readable hex in the failure
    // message.
    EXPECT_EQ(Describe(ToExtendedPattern(Round(c.value, ExtendedFormat))), Describe(c.expected)) << c.name;
  }
}

struct DoubleCase {
  const char* name;
  mpq_class value;
  uint64_t expected;
};

TEST(ExactExtended, RoundsToNearestDoubleTiesToEvenWithSubnormals) {
  const mpq_class two53 = PowerOfTwo(53);
  const mpq_class tiny = PowerOfTwo(-1074);
  // Subnormals are multiples of 2^-1074: 3/2 of that unit lies between 1 and 2 and goes up to the
  // even 2, while 5/2 lies between 2 and 3 and goes down to it. A nonzero negative value that
  // rounds to zero keeps its sign. 2^1024 - 2^970 is halfway between the largest finite value,
  // whose significand is odd, and 2^1024, so the tie gives infinity; one less stays finite.
  const std::vector<DoubleCase> cases = {
      {"1/10", mpq_class(1, 10), 0x3FB999999999999Aull},
      {"-3/40", mpq_class(-3, 40), 0xBFB3333333333333ull},
      {"2^53+1 tie to even below", two53 + 1, 0x4340000000000000ull},
      {"2^53+3 tie to even above", two53 + 3, 0x4340000000000002ull},
      {"1+2^-53 tie", 1 + PowerOfTwo(-53), 0x3FF0000000000000ull},
      {"1+3*2^-53 tie", 1 + 3 * PowerOfTwo(-53), 0x3FF0000000000002ull},
      {"smallest subnormal", tiny, 0x0000000000000001ull},
      {"half the smallest subnormal ties to zero", tiny / 2, 0},
      {"just above half the smallest subnormal", tiny / 2 + PowerOfTwo(-1200), 1},
      {"-0.49 of the smallest subnormal gives -0", -tiny * mpq_class(49, 100), 0x8000000000000000ull},
      {"3/2 of the smallest subnormal ties up", tiny * mpq_class(3, 2), 2},
      {"5/2 of the smallest subnormal ties down", tiny * mpq_class(5, 2), 2},
      {"largest subnormal", PowerOfTwo(-1022) - tiny, 0x000FFFFFFFFFFFFFull},
      {"half below the smallest normal ties up", PowerOfTwo(-1022) - tiny / 2, 0x0010000000000000ull},
      {"negative subnormal", -tiny * 7, 0x8000000000000007ull},
      {"largest finite", PowerOfTwo(1024) - PowerOfTwo(971), 0x7FEFFFFFFFFFFFFFull},
      {"overflow at the tie", PowerOfTwo(1024) - PowerOfTwo(970), 0x7FF0000000000000ull},
      {"below the overflow tie", PowerOfTwo(1024) - PowerOfTwo(970) - 1, 0x7FEFFFFFFFFFFFFFull},
      {"negative overflow", -PowerOfTwo(1030), 0xFFF0000000000000ull},
  };
  for (const DoubleCase& c : cases) {
    EXPECT_EQ(DescribeDouble(ToDoubleBits(Round(c.value, DoubleFormat))), DescribeDouble(c.expected))
        << c.name;
  }
}

// A representable value must round to itself, so decoding a pattern, rounding its exact value and
// encoding it again has to return the same bits.
TEST(ExactExtended, PatternsConvertToExactValuesAndBack) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    // Infinities and NaNs have no rational value, so they are skipped before the conversion.
    if (!IsFiniteDouble(bits)) continue;
    BinaryValue value = FromDoubleBits(bits);
    ASSERT_EQ(ToDoubleBits(Round(ToRational(value), DoubleFormat)), bits) << DescribeDouble(bits);
  }
  for (int i = 0; i < 20000; ++i) {
    // Setting the top bit supplies the explicit integer bit that a normal extended value needs.
    ExtendedPattern pattern{random() | 0x8000000000000000ull, static_cast<uint16_t>(random() % 0xFFFF)};
    if ((pattern.signExponent & 0x7FFF) == 0x7FFF) continue;
    // With exponent field 0 the integer bit must be clear. Left set, the value would equal that of
    // a normal number with field 1, and the comparison of patterns would fail although the values
    // agree.
    if ((pattern.signExponent & 0x7FFF) == 0) pattern.significand &= 0x7FFFFFFFFFFFFFFFull;
    BinaryValue value = FromExtendedPattern(pattern);
    ASSERT_EQ(ToExtendedPattern(Round(ToRational(value), ExtendedFormat)), pattern) << Describe(pattern);
  }
  // Known exact values of patterns.
  EXPECT_EQ(ToRational(FromExtendedPattern({0xC000000000000000ull, 0xC000})), mpq_class(-3));
  // Field 0 shares the exponent -16382 of the smallest normal value, and the lowest significand
  // bit sits 63 places below the leading one, which gives 2^-16445.
  EXPECT_EQ(ToRational(FromExtendedPattern({1, 0})), PowerOfTwo(-16445));
  EXPECT_EQ(ToRational(FromDoubleBits(0x8000000000000001ull)), -PowerOfTwo(-1074));
  EXPECT_EQ(ToRational(FromDoubleBits(0x3FF8000000000000ull)), mpq_class(3, 2));
}

// The unit's multiply, divide, add, subtract and store to double are correctly rounded,
// so on operands well inside the range they must match the model bit for bit.
TEST(ExactExtended, AgreesWithTheUnitOnBasicOperations) {
  std::mt19937_64 random(11);
  // Builds a normal value with a random sign and a binary exponent from -spread to +spread. With a
  // spread of 200, products and quotients stay far from overflow and from denormals.
  auto operand = [&](int spread) {
    uint16_t exponent = static_cast<uint16_t>(16383 - spread + static_cast<int>(random() % (2 * spread + 1)));
    if (random() & 1) exponent |= 0x8000;
    uint64_t significand = random() | 0x8000000000000000ull;
    // Clears between 0 and 63 low bits, so the integer bit survives and the pattern stays normal.
    // Short significands make exact results and ties far more frequent than full random ones
    // would.
    if (random() % 4 == 0) significand &= ~((uint64_t{1} << (random() % 64)) - 1); // short significands
    return ExtendedPattern{significand, exponent};
  };
  for (int i = 0; i < 20000; ++i) {
    // The two periods mix close and distant exponents. Close ones make the operands of a sum
    // overlap, while distant ones leave the smaller operand to influence little more than the
    // rounding.
    ExtendedPattern a = operand(i % 2 ? 3 : 200);
    ExtendedPattern b = operand(i % 3 ? 3 : 200);
    // The sign is copied along with the exponent, so it is x - y that cancels leading bits. Equal
    // short significands can even give an exact zero, which is +0 on both sides.
    if (i % 5 == 0) b.signExponent = a.signExponent; // cancellation in sums
    long double x = LongDoubleOf(a);
    long double y = LongDoubleOf(b);
    BinaryValue va = FromExtendedPattern(a);
    BinaryValue vb = FromExtendedPattern(b);
    std::string where = Describe(a) + " " + Describe(b);
    // Each operation starts again from the same two operands, so no rounding error passes from one
    // check to the next.
    ASSERT_EQ(Describe(PatternOf(x * y)), Describe(ToExtendedPattern(Multiply(va, vb, ExtendedFormat)))) << where;
    ASSERT_EQ(Describe(PatternOf(x / y)), Describe(ToExtendedPattern(Divide(va, vb, ExtendedFormat)))) << where;
    ASSERT_EQ(Describe(PatternOf(x + y)), Describe(ToExtendedPattern(Add(va, vb, ExtendedFormat)))) << where;
    ASSERT_EQ(Describe(PatternOf(x - y)), Describe(ToExtendedPattern(Subtract(va, vb, ExtendedFormat)))) << where;
  }
  // Stores to double across the whole range, subnormals and overflow included.
  for (int i = 0; i < 20000; ++i) {
    // A spread of 1100 goes past both ends of the double range: magnitudes below 2^-1075 become a
    // signed zero, and those from 2^1024 on become infinity.
    ExtendedPattern a = operand(1100);
    // The cast rounds the 64-bit significand once, straight to the precision the result has, which
    // for subnormals is fewer than 53 bits. The model must do the same, since rounding to 53 bits
    // first could move a tie.
    double stored = static_cast<double>(LongDoubleOf(a));
    ASSERT_EQ(DescribeDouble(BitsOf(stored)),
              DescribeDouble(ToDoubleBits(RoundTo(FromExtendedPattern(a), DoubleFormat))))
        << Describe(a);
  }
}

TEST(ExactExtended, NextExtendedStepsOneUnitAcrossBinades) {
  BinaryValue one = FromInteger(1);
  // The unit above 1 is 2^-63, but below 1 it is 2^-64, so the step down lands on an all-ones
  // significand with the next lower exponent.
  EXPECT_EQ(ToExtendedPattern(NextExtended(one, 1)), (ExtendedPattern{0x8000000000000001ull, 16383}));
  EXPECT_EQ(ToExtendedPattern(NextExtended(one, -1)), (ExtendedPattern{0xFFFFFFFFFFFFFFFFull, 16382}));
  // Stepping back up must carry out of the all-ones significand and restore exactly 1.
  BinaryValue below = NextExtended(one, -1);
  EXPECT_EQ(ToExtendedPattern(NextExtended(below, 1)), (ExtendedPattern{0x8000000000000000ull, 16383}));
  // The direction follows the value and not the magnitude: +1 from -1 moves towards zero. 0xBFFE
  // is the sign bit with field 16382.
  EXPECT_EQ(ToExtendedPattern(NextExtended(FromInteger(-1), 1)), (ExtendedPattern{0xFFFFFFFFFFFFFFFFull, 0xBFFE}));
}

// ---- Arctangent and constants --------------------------------------------------------

TEST(ExactArctangent, DerivesTheConstantsOfTheCurve) {
  // π/2 and π/4 share one significand, because halving changes just the exponent when no denormal
  // is involved.
  EXPECT_EQ(ToExtendedPattern(RoundedHalfPi(ExtendedFormat)), (ExtendedPattern{0xC90FDAA22168C235ull, 16383}));
  EXPECT_EQ(ToExtendedPattern(RoundedQuarterPi(ExtendedFormat)), (ExtendedPattern{0xC90FDAA22168C235ull, 16382}));
  EXPECT_EQ(ToDoubleBits(RoundedHalfPi(DoubleFormat)), 0x3FF921FB54442D18ull);
  EXPECT_EQ(ToExtendedPattern(ModelScaleConstant()), ToExtendedPattern(Round(mpq_class(1, 10), ExtendedFormat)));
  EXPECT_EQ(ToExtendedPattern(NoiseAmplitudeConstant()),
            ToExtendedPattern(Round(mpq_class(3, 40), ExtendedFormat)));
}

struct ArctanCase {
  mpq_class y;
  uint64_t doubleBits;
};

TEST(ExactArctangent, MatchesKnownValuesOnEveryReductionPath) {
  // The expected bits are those of the nearest double. The inputs are exact rationals, so 1/3 is
  // not rounded before the arctangent is taken.
  const std::vector<ArctanCase> cases = {
      {mpq_class(1, 2), 0x3FDDAC670561BB4Full},  // series directly
      {mpq_class(1, 3), 0x3FD4978FA3269EE1ull},
      {mpq_class(100), 0x3FF8F905EB2DEF22ull},   // π/2 − arctan(1/100)
      {mpq_class(1), 0x3FE921FB54442D18ull},     // π/4
  };
  for (const ArctanCase& c : cases) {
    EXPECT_EQ(DescribeDouble(ToDoubleBits(RoundedArctan(c.y, DoubleFormat))), DescribeDouble(c.doubleBits))
        << c.y.get_str();
  }
  // arctan(1/100) lies between 2^-7 and 2^-6, hence the exponent field 16383 - 7.
  EXPECT_EQ(ToExtendedPattern(RoundedArctan(mpq_class(1, 100), ExtendedFormat)),
            (ExtendedPattern{0xA3D5A458F7DAEAABull, 16383 - 7}));
}

TEST(ExactArctangent, EnclosuresObeyAdditionIdentities) {
  // arctan(2/3) + arctan(1/5) = π/4 (the reduced path for y > 1/2), and
  // arctan(3/7) + arctan(7/3) = π/2 (the complement path for y > 1).
  for (int terms : {10, 40}) {
    // Each enclosure brackets its true value, so adding the lows and adding the highs brackets the
    // true sum.
    Enclosure a = ArctanEnclosure(mpq_class(2, 3), terms);
    Enclosure b = ArctanEnclosure(mpq_class(1, 5), terms);
    Enclosure quarter = PiEnclosure(terms);
    quarter.low /= 4;
    quarter.high /= 4;
    // Both intervals contain π/4 and must therefore overlap, which these two comparisons state
    // together. Equal ends cannot be expected, because the series are cut off at different errors.
    EXPECT_LE(a.low + b.low, quarter.high) << terms;
    EXPECT_GE(a.high + b.high, quarter.low) << terms;
    Enclosure c = ArctanEnclosure(mpq_class(3, 7), terms);
    Enclosure d = ArctanEnclosure(mpq_class(7, 3), terms);
    // Twice the quarter bounds enclose π/2, the value this pair of arctangents adds up to.
    EXPECT_LE(c.low + d.low, quarter.high * 2) << terms;
    EXPECT_GE(c.high + d.high, quarter.low * 2) << terms;
  }
  // More terms must tighten the bounds without leaving the earlier ones. The finer interval has to
  // lie inside the coarser and be less than a millionth as wide.
  Enclosure coarse = PiEnclosure(10);
  Enclosure fine = PiEnclosure(40);
  EXPECT_LT(fine.high - fine.low, (coarse.high - coarse.low) / mpq_class(1000000));
  EXPECT_LE(coarse.low, fine.low);
  EXPECT_GE(coarse.high, fine.high);
}

long double UnitArctan(long double y, long double x) {
  long double result;
  // fpatan computes the arctangent of st(1) / st(0), pops the stack and leaves the result on top.
  // That is why x shares the output register, and why st(1), which held y, is listed as clobbered:
  // the compiler must know that the instruction consumed it.
  __asm__("fpatan" : "=t"(result) : "0"(x), "u"(y) : "st(1)");
  return result;
}

// The unit's arctangent is accurate to within one unit in the last place; a model that
// is correctly rounded can be at most that far from it.
TEST(ExactArctangent, StaysWithinOneUnitOfTheUnit) {
  std::mt19937_64 random(3);
  for (int i = 0; i < 300; ++i) {
    // The exponent field spans 8 binades from 1 upwards, so t lies in [1, 256) and y = 1/t in
    // (1/256, 1].
    ExtendedPattern t{random() | 0x8000000000000000ull, static_cast<uint16_t>(16383 + random() % 8)};
    // The quotient stays an exact rational. The unit receives 1 and t as separate operands, so a
    // reciprocal rounded beforehand would give the model a different argument.
    mpq_class y = 1 / ToRational(FromExtendedPattern(t));
    BinaryValue model = RoundedArctan(y, ExtendedFormat);
    ExtendedPattern unit = PatternOf(UnitArctan(1.0L, LongDoubleOf(t)));
    // Accepts the model's value or either adjacent extended value. NextExtended handles the change
    // of spacing where a neighbour falls in another binade.
    bool close = unit == ToExtendedPattern(model) || unit == ToExtendedPattern(NextExtended(model, 1)) ||
                 unit == ToExtendedPattern(NextExtended(model, -1));
    EXPECT_TRUE(close) << Describe(t) << " unit " << Describe(unit) << " model "
                       << Describe(ToExtendedPattern(model));
  }
}

// ---- Number text ---------------------------------------------------------------------

struct TextCase {
  const char* name;
  ExtendedPattern value;
  int digits;
  const char* expected;
};

// Widening a double to extended is exact, so the texts show the double's stored value: 0.1 at 18
// digits ends in 06 rather than 00.
ExtendedPattern FromDouble(uint64_t bits) { return ToExtendedPattern(FromDoubleBits(bits)); }

TEST(FormatModel, ProducesTheDocumentedTexts) {
  // The texts are compared whole, with the leading space of positive values and the four exponent
  // digits. For 9.5 at one digit, the 5 after the cut carries, the 9 is dropped, and "1" remains
  // with the exponent raised from 0 to 1. INF and NAN come without a leading space.
  const std::vector<TextCase> cases = {
      {"zero", {0, 0}, 15, " 0.00000000000000E+0000"},
      {"negative zero", {0, 0x8000}, 15, "-0.00000000000000E+0000"},
      {"extended denormal", {0x0000000012345678ull, 0}, 15, " 0.00000000000000E+0000"},
      {"one", FromDouble(0x3FF0000000000000ull), 15, " 1.00000000000000E+0000"},
      {"ten corrected by the second step", FromDouble(0x4024000000000000ull), 15, " 1.00000000000000E+0001"},
      {"0.001875", FromDouble(0x3F5EB851EB851EB8ull), 15, " 1.87500000000000E-0003"},
      {"9.999999999999999 carries out", FromDouble(0x4023FFFFFFFFFFFFull), 15, " 1.00000000000000E+0001"},
      {"negative", FromDouble(0xC004000000000000ull), 15, "-2.50000000000000E+0000"},
      {"one digit", FromDouble(0x4023000000000000ull), 1, " 1E+0001"},
      {"two digits", FromDouble(0x4023000000000000ull), 2, " 9.5E+0000"},
      {"0.1 at 18 digits", FromDouble(0x3FB999999999999Aull), 18, " 1.00000000000000006E-0001"},
      {"largest double", FromDouble(0x7FEFFFFFFFFFFFFFull), 15, " 1.79769313486232E+0308"},
      {"infinity", {0x8000000000000000ull, 0x7FFF}, 15, "INF"},
      {"negative infinity", {0x8000000000000000ull, 0xFFFF}, 15, "-INF"},
      {"NaN with the low bits only is judged on the top 16", {0x8000000000000001ull, 0x7FFF}, 15, "INF"},
      {"quiet NaN", {0xC000000000000000ull, 0xFFFF}, 15, "NAN"},
      {"pseudo-infinity", {0, 0x7FFF}, 15, "NAN"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ModelFormatScientific(c.value, c.digits), c.expected) << c.name;
  }
}

TEST(FormatModel, CarriesDropDigitsAndShortenTheString) {
  // 1.2999999999999999 at 3 digits: the 9s carry into the 2, which becomes 3; the digits
  // past it are dropped and print as zeros.
  EXPECT_EQ(ModelFormatScientific(FromDouble(0x3FF4CCCCCCCCCCCCull), 3), " 1.30E+0000");
  // The 18 digits are 1, 2, fourteen 9s, 8 and 2. A cut after 16 makes the 8 carry through all
  // fourteen 9s into the 2.
  EXPECT_EQ(ModelFormatScientific(FromDouble(0x3FF4CCCCCCCCCCCCull), 16), " 1.300000000000000E+0000");
  // Only the digit after the cut decides: ...982 at 17 digits keeps its 8.
  EXPECT_EQ(ModelFormatScientific(FromDouble(0x3FF4CCCCCCCCCCCCull), 17), " 1.2999999999999998E+0000");
  // 0.9499999999999999556: 9|4 stays at one digit, 94|9 carries at two.
  EXPECT_EQ(ModelFormatScientific(FromDouble(0x3FEE666666666666ull), 1), " 9E-0001");
  EXPECT_EQ(ModelFormatScientific(FromDouble(0x3FEE666666666666ull), 2), " 9.5E-0001");
  // 0.96 at one digit carries past the first digit.
  EXPECT_EQ(ModelFormatScientific(FromDouble(0x3FEEB851EB851EB8ull), 1), " 1E+0000");
}

TEST(FormatModel, KeepsALeadingZeroWhenTheEstimateIsHigh) {
  // 2^-877 lies below 10^-264 while the estimate gives E = -264.
  ExtendedPattern value{0x8000000000000000ull, 16383 - 877};
  // The estimate is -877 × 19728 / 65536 = -263.9993, floored to -264, while the true decimal
  // logarithm is about -264.003. Scaling by 10^281 therefore gives about 9.92 × 10^16, which has
  // 17 digits and receives one zero in front.
  ScaledDigits scaled = ModelScaledDigits(value);
  EXPECT_EQ(scaled.exponent, -264);
  EXPECT_EQ(scaled.digits[0], '0');
  EXPECT_EQ(ModelFormatScientific(value, 15).substr(0, 3), " 0.");
}

TEST(FormatModel, TableHoldsTheNearestExtendedPowers) {
  // 10^8 and 10^16 fit in 64 significand bits and must be exact, so they are compared as
  // rationals. From 10^32 on the odd factor 5^32 already needs 75 bits, so those entries are
  // checked as rounded patterns.
  EXPECT_EQ(ToRational(PowerOfTenEntry(0)), PowerOfTen(8));
  EXPECT_EQ(ToRational(PowerOfTenEntry(1)), PowerOfTen(16));
  EXPECT_EQ(ToExtendedPattern(PowerOfTenEntry(2)), (ExtendedPattern{0x9DC5ADA82B70B59Eull, 16383 + 106}));
  EXPECT_EQ(ToExtendedPattern(PowerOfTenEntry(8)), (ExtendedPattern{0x9E8B3B5DC53D5DE5ull, 16383 + 6803}));
  EXPECT_EQ(ToExtendedPattern(PowerOfTenEntry(9)), (ExtendedPattern{0xC46052028A20979Bull, 16383 + 13606}));
}

} // namespace
} // namespace model
