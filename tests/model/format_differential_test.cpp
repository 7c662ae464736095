// The scientific number text of the program against the exact model, value by value:
// random doubles over the whole exponent range, the doubles around every power of ten,
// the doubles around the rounding boundary of each digit count, and extended values that
// no double reaches. Any difference is printed with the value's bits and both texts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "synthesis/format_scientific.h"
#include "tests/model/exact_extended.h"
#include "tests/model/format_model.h"
#include "tests/model/sample_size.h"

namespace model {
namespace {

std::string ProductionText(const ExtendedPattern& value, int digits) {
  char text[ScientificTextCapacity];
  std::memset(text, '#', sizeof text);
  int length = FormatScientific(LongDoubleOf(value), digits, text);
  if (length < 0 || length > ScientificTextCapacity) return "<length " + std::to_string(length) + ">";
  return std::string(text, static_cast<size_t>(length));
}

// Compares texts and keeps the first mismatches for the failure message.
class Differential {
public:
  void Check(const ExtendedPattern& value, int digits, const char* origin) {
    ++checked_;
    std::string expected = ModelFormatScientific(value, digits);
    std::string actual = ProductionText(value, digits);
    if (actual == expected) return;
    if (++mismatches_ <= 20) {
      report_ += std::string(origin) + " " + Describe(value) + " digits " + std::to_string(digits) +
                 ": program \"" + actual + "\" model \"" + expected + "\"\n";
    }
  }

  void CheckDouble(uint64_t bits, int digits, const char* origin) {
    std::string label = std::string(origin) + " double " + DescribeDouble(bits) + " =";
    Check(ToExtendedPattern(FromDoubleBits(bits)), digits, label.c_str());
  }

  long checked() const { return checked_; }
  long mismatches() const { return mismatches_; }
  const std::string& report() const { return report_; }

private:
  long checked_ = 0;
  long mismatches_ = 0;
  std::string report_;
};

#define EXPECT_NO_MISMATCH(differential)                                                  \
  do {                                                                                    \
    EXPECT_GT((differential).checked(), 0);                                               \
    EXPECT_EQ((differential).mismatches(), 0)                                             \
        << (differential).mismatches() << " of " << (differential).checked()              \
        << " values differ; the first ones:\n"                                            \
        << (differential).report();                                                       \
  } while (0)

uint64_t RandomFiniteDouble(std::mt19937_64& random) {
  for (;;) {
    uint64_t bits = random();
    if (IsFiniteDouble(bits)) return bits;
  }
}

// A double and its neighbours `reach` steps either way, staying finite and on one side of 0.
void CheckNeighbourhood(Differential& d, uint64_t centre, int reach, int digits, const char* origin) {
  for (int step = -reach; step <= reach; ++step) {
    uint64_t magnitude = centre & 0x7FFFFFFFFFFFFFFFull;
    if (step < 0 && magnitude < static_cast<uint64_t>(-step)) continue;
    uint64_t bits = centre + static_cast<uint64_t>(static_cast<int64_t>(step));
    if (!IsFiniteDouble(bits) || (bits >> 63) != (centre >> 63)) continue;
    d.CheckDouble(bits, digits, origin);
  }
}

mpq_class PowerOfTen(long n) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(n < 0 ? -n : n));
  return n < 0 ? mpq_class(1, p) : mpq_class(p);
}

uint64_t NearestDouble(const mpq_class& value) { return ToDoubleBits(Round(value, DoubleFormat)); }

// Decimal exponents of every double, subnormals included.
constexpr long LowestPower = -323;
constexpr long HighestPower = 308;

void CheckPowersOfTen(Differential& d, int digits) {
  for (long k = LowestPower; k <= HighestPower; ++k) {
    CheckNeighbourhood(d, NearestDouble(PowerOfTen(k)), 2, digits, "10^k");
  }
}

// d.dd...d5 × 10^k with `digits` digits before the 5: the half-way point of rounding to
// `digits` digits; a random string per draw, and the all-nines string that carries
// through every digit.
void CheckDigitBoundaries(Differential& d, int digits, int drawsPerPower, std::mt19937_64& random) {
  mpz_class low;
  mpz_ui_pow_ui(low.get_mpz_t(), 10, static_cast<unsigned long>(digits - 1));
  const mpz_class span = 9 * low;
  gmp_randclass draw(gmp_randinit_default);
  draw.seed(static_cast<unsigned long>(random()));
  for (long k = LowestPower; k <= HighestPower; ++k) {
    for (int i = 0; i <= drawsPerPower; ++i) {
      mpz_class leading = i == drawsPerPower ? mpz_class(low * 10 - 1) : mpz_class(low + draw.get_z_range(span));
      mpq_class value = mpq_class(leading * 10 + 5) * PowerOfTen(k - digits);
      uint64_t centre = NearestDouble(value);
      if (!IsFiniteDouble(centre)) continue;
      CheckNeighbourhood(d, centre, 2, digits, "boundary");
    }
  }
}

void CheckRandomDoubles(Differential& d, long count, uint64_t seed, bool everyDigitCount) {
  std::mt19937_64 random(seed);
  for (long i = 0; i < count; ++i) {
    d.CheckDouble(RandomFiniteDouble(random), everyDigitCount ? 1 + static_cast<int>(i % 18) : 15,
                  "random");
  }
}

// 80-bit patterns with a valid integer bit: normal values over the whole exponent range,
// and a share of exponent fields 0 and all ones with arbitrary significands.
void CheckRandomExtended(Differential& d, long count, uint64_t seed) {
  std::mt19937_64 random(seed);
  for (long i = 0; i < count; ++i) {
    uint64_t significand = random();
    auto signExponent = static_cast<uint16_t>(random());
    uint16_t field = signExponent & 0x7FFF;
    if (i % 64 == 0) {
      signExponent = static_cast<uint16_t>((signExponent & 0x8000) | (i % 128 == 0 ? 0 : 0x7FFF));
    } else if (field == 0 || field == 0x7FFF) {
      signExponent ^= 0x0001;
    }
    if ((signExponent & 0x7FFF) != 0 && (signExponent & 0x7FFF) != 0x7FFF) significand |= 0x8000000000000000ull;
    d.Check({significand, signExponent}, 1 + static_cast<int>(i % 18), "extended");
  }
}

// ---- Default run ---------------------------------------------------------------------

TEST(FormatDifferential, RandomDoublesAtFifteenDigits) {
  Differential d;
  CheckRandomDoubles(d, Samples(100000, 2000), 0x5EED0001, false);
  EXPECT_NO_MISMATCH(d);
}

TEST(FormatDifferential, RandomDoublesAtEveryDigitCount) {
  Differential d;
  CheckRandomDoubles(d, Samples(36000, 1800), 0x5EED0002, true);
  EXPECT_NO_MISMATCH(d);
}

TEST(FormatDifferential, NeighboursOfPowersOfTen) {
  Differential d;
  CheckPowersOfTen(d, 15);
  for (int digits = 1; digits <= 18; digits += SampleDivisor() > 1 ? 5 : 1) {
    if (digits != 15) CheckPowersOfTen(d, digits);
  }
  EXPECT_NO_MISMATCH(d);
}

TEST(FormatDifferential, NeighboursOfDigitRoundingBoundaries) {
  std::mt19937_64 random(0x5EED0003);
  Differential d;
  CheckDigitBoundaries(d, 15, static_cast<int>(Samples(8)), random);
  for (int digits = 1; digits <= 18; digits += SampleDivisor() > 1 ? 4 : 1) {
    if (digits != 15) CheckDigitBoundaries(d, digits, static_cast<int>(Samples(2)), random);
  }
  EXPECT_NO_MISMATCH(d);
}

TEST(FormatDifferential, RandomExtendedPatterns) {
  Differential d;
  CheckRandomExtended(d, Samples(50000, 2000), 0x5EED0004);
  EXPECT_NO_MISMATCH(d);
}

// Every binade of the extended range at both ends of its significands: the decimal
// exponent estimate, the steps by 10^4096 and every table entry are all reached.
TEST(FormatDifferential, EveryExtendedBinade) {
  Differential d;
  long stride = SampleDivisor() > 1 ? 7 : 1;
  for (long field = 1; field < 0x7FFF; field += stride) {
    for (uint64_t significand : {0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) {
      d.Check({significand, static_cast<uint16_t>(field)}, 15, "binade");
    }
  }
  d.Check({0xFFFFFFFFFFFFFFFFull, 0x7FFE}, 18, "largest");
  d.Check({0x8000000000000000ull, 0x0001}, 18, "smallest normal");
  EXPECT_NO_MISMATCH(d);
}

struct SpecialCase {
  const char* name;
  ExtendedPattern value;
};

TEST(FormatDifferential, SpecialPatterns) {
  const SpecialCase cases[] = {
      {"+0", {0, 0}},
      {"-0", {0, 0x8000}},
      {"denormal", {0x00000000DEADBEEFull, 0}},
      {"negative pseudo-denormal", {0x8000000000000001ull, 0x8000}},
      {"+infinity", {0x8000000000000000ull, 0x7FFF}},
      {"-infinity", {0x8000000000000000ull, 0xFFFF}},
      {"infinity with low significand bits", {0x8000000000000001ull, 0xFFFF}},
      {"quiet NaN", {0xC000000000000000ull, 0x7FFF}},
      {"negative quiet NaN", {0xC000000000000000ull, 0xFFFF}},
      {"signalling NaN", {0x8001000000000000ull, 0x7FFF}},
      {"pseudo-infinity", {0, 0x7FFF}},
      {"pseudo-NaN", {0x4000000000000000ull, 0x7FFF}},
  };
  Differential d;
  for (const SpecialCase& c : cases) {
    for (int digits = 1; digits <= 18; ++digits) d.Check(c.value, digits, c.name);
  }
  EXPECT_NO_MISMATCH(d);
}

// ---- The full job (label "long") -------------------------------------------------------

TEST(FormatDifferentialLong, MillionRandomDoublesAtFifteenDigits) {
  Differential d;
  CheckRandomDoubles(d, 1000000, 0x5EED1001, false);
  EXPECT_NO_MISMATCH(d);
}

TEST(FormatDifferentialLong, RandomDoublesAtEveryDigitCount) {
  Differential d;
  CheckRandomDoubles(d, 360000, 0x5EED1002, true);
  EXPECT_NO_MISMATCH(d);
}

TEST(FormatDifferentialLong, DenseDigitRoundingBoundaries) {
  std::mt19937_64 random(0x5EED1003);
  Differential d;
  CheckDigitBoundaries(d, 15, 64, random);
  for (int digits = 1; digits <= 18; ++digits) {
    if (digits != 15) CheckDigitBoundaries(d, digits, 8, random);
  }
  for (int digits = 1; digits <= 18; ++digits) CheckPowersOfTen(d, digits);
  EXPECT_NO_MISMATCH(d);
}

TEST(FormatDifferentialLong, MillionRandomExtendedPatterns) {
  Differential d;
  CheckRandomExtended(d, 1000000, 0x5EED1004);
  EXPECT_NO_MISMATCH(d);
}

} // namespace
} // namespace model
