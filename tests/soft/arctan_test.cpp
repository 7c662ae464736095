// The software partial arctangent against the x87 `fpatan` of this machine and against an
// exact reference: the special operands bit for bit with their flags, the program's own
// arguments bit for bit, random arguments within one unit in the last place of the
// hardware, and the software result the correctly rounded one wherever the reference can
// decide it.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "runtime/soft/soft_extended.h"
#include "runtime/soft/wide.h"
#include "tests/soft/arctan_reference.h"
#include "tests/soft/both_units.h"
#include "tests/soft/exact_integers.h"

#ifndef SOFT_SAMPLE_DIVISOR
#define SOFT_SAMPLE_DIVISOR 1
#endif

namespace {

using namespace both;

constexpr uint16_t I = 0x01, D = 0x02, U = 0x10, P = 0x20;

struct Outcome {
  Bits value;
  uint16_t flags;
};

Outcome HardArctan(Bits y, Bits x) {
  long double result;
  uint16_t status;
  __asm__ volatile("fnclex\n\tfpatan\n\tfnstsw %1" : "=t"(result), "=m"(status) : "0"(Hard(x)), "u"(Hard(y)) : "st(1)");
  return Outcome{BitsOfHard(result), static_cast<uint16_t>(status & FlagBits)};
}

Outcome SoftArctan(Bits y, Bits x) {
  ClearSoftUnitExceptions();
  const SoftExtended result = SoftPartialArctan(Soft(y), Soft(x));
  return Outcome{BitsOfSoft(result), static_cast<uint16_t>(SoftUnitStatus() & FlagBits)};
}

// Positive finite values in order: consecutive encodings differ by one. Exponent fields
// up to 7FFEh need 78 bits.
soft::Wide Rank(Bits b) { return (soft::Wide{b.signExponent} << 63) | (b.significand & ~(1ull << 63)); }

// How many encodings apart two positive finite values are, at most 1000.
int64_t Distance(Bits a, Bits b) {
  const soft::Wide ra = Rank(a), rb = Rank(b);
  const soft::Wide distance = ra > rb ? ra - rb : rb - ra;
  return distance > 1000 ? 1000 : static_cast<int64_t>(distance);
}

using SoftArctanTest = BothUnitsMasked;

// ---- Special operands ----------------------------------------------------------------

constexpr Bits One{1ull << 63, 0x3FFF};
constexpr Bits Zero{0, 0};
constexpr Bits Infinity{1ull << 63, 0x7FFF};
constexpr Bits HalfPi{0xC90FDAA22168C235ull, 0x3FFF};
constexpr Bits QuarterPi{0xC90FDAA22168C235ull, 0x3FFE};
constexpr Bits Indefinite{0xC000000000000000ull, 0xFFFF};

struct SpecialCase {
  const char* name;
  Bits y;
  Bits x;
  Bits result;
  uint16_t flags;
  bool asHardware; // false where the operands are outside the domain
};

TEST_F(SoftArctanTest, SpecialOperandsGiveTheUnitsResultAndFlags) {
  const Bits quietA{0xC000000000000001ull, 0x7FFF}, quietB{0xC000000000000002ull, 0x7FFF};
  const Bits signallingA{0x8000000000000001ull, 0x7FFF}, signallingB{0x8000000000000002ull, 0x7FFF};
  const Bits quietANegative{0xC000000000000001ull, 0xFFFF};
  const Bits denormalOne{1, 0}, pseudoDenormal{1ull << 63, 0}, smallestNormal{1ull << 63, 1};
  const Bits largest{~0ull, 0x7FFE};
  const Bits unnormal{1ull << 62, 0x3FFF}, pseudoInfinity{0, 0x7FFF}, pseudoNaN{0x4000000000000001ull, 0x7FFF};
  const SpecialCase cases[] = {
      {"+0 over 1", Zero, One, Zero, 0, true},
      {"-0 over 1", {0, 0x8000}, One, {0, 0x8000}, 0, true},
      {"+0 over +inf", Zero, Infinity, Zero, 0, true},
      {"+0 over a denormal", Zero, denormalOne, Zero, D, true},
      {"1 over +inf", One, Infinity, Zero, 0, true},
      {"denormal over +inf", denormalOne, Infinity, Zero, D, true},
      {"+inf over 1", Infinity, One, HalfPi, P, true},
      {"+inf over a denormal", Infinity, denormalOne, HalfPi, P | D, true},
      {"+inf over +inf", Infinity, Infinity, QuarterPi, P, true},
      {"1 over 1", One, One, QuarterPi, P, true},
      {"largest over the smallest denormal", largest, denormalOne, HalfPi, P | D, true},
      {"smallest denormal over the largest", denormalOne, largest, Zero, U | P | D, true},
      {"smallest denormal over 1", denormalOne, One, denormalOne, U | P | D, true},
      {"smallest normal over 2: a denormal ratio", smallestNormal, {1ull << 63, 0x4000}, {1ull << 62, 0}, U | P, true},
      {"3 denormal units over 2: just below halfway", {3, 0}, {1ull << 63, 0x4000}, denormalOne, U | P | D, true},
      {"smallest normal over 1: not tiny after rounding", smallestNormal, One, smallestNormal, P, true},
      {"pseudo-denormal over 1", pseudoDenormal, One, smallestNormal, P | D, true},
      {"quiet NaN over 1", quietA, One, quietA, 0, true},
      {"1 over a quiet NaN", One, quietB, quietB, 0, true},
      {"signalling NaN over 1, quieted", signallingA, One, quietA, I, true},
      {"NaN over a denormal raises no denormal", quietA, denormalOne, quietA, 0, true},
      {"two quiet NaNs: the larger significand", quietA, quietB, quietB, 0, true},
      {"two quiet NaNs, swapped", quietB, quietA, quietB, 0, true},
      {"two signalling NaNs: the larger, quieted", signallingB, signallingA, quietB, I, true},
      {"signalling and quiet: the quiet one", signallingB, quietA, quietA, I, true},
      {"quiet and signalling: the quiet one", quietA, signallingB, quietA, I, true},
      {"equal significands: the positive one", quietANegative, quietA, quietA, 0, true},
      {"equal significands, swapped", quietA, quietANegative, quietA, 0, true},
      {"unnormal over 1", unnormal, One, Indefinite, I, true},
      {"1 over a pseudo-infinity", One, pseudoInfinity, Indefinite, I, true},
      {"pseudo-NaN over a quiet NaN", pseudoNaN, quietA, Indefinite, I, true},
      {"signalling NaN over an unnormal", signallingA, unnormal, Indefinite, I, true},
      {"negative y", {1ull << 63, 0xBFFF}, One, Indefinite, I, false},
      {"x zero", One, Zero, Indefinite, I, false},
      {"negative x", One, {1ull << 63, 0xBFFF}, Indefinite, I, false},
  };
  for (const SpecialCase& c : cases) {
    const Outcome soft = SoftArctan(c.y, c.x);
    EXPECT_EQ(Show(soft.value), Show(c.result)) << c.name;
    EXPECT_EQ(soft.flags, c.flags) << c.name;
    if (c.asHardware) {
      const Outcome hard = HardArctan(c.y, c.x);
      EXPECT_EQ(Show(hard.value), Show(c.result)) << c.name << " (hardware)";
      EXPECT_EQ(hard.flags, c.flags) << c.name << " (hardware)";
    }
  }
}

// ---- The program's arguments ---------------------------------------------------------

// t = x / 0.1 in extended for the grid x = -10, -9.5, ..., 10, and the arctangent taken
// as the curve takes it: of (|t|, 1) below one, of (1, |t|) above.
TEST_F(SoftArctanTest, ProgramArgumentsMatchTheUnitBitForBit) {
  const long double scale = Hard(Bits{0xCCCCCCCCCCCCCCCDull, 16383 - 4});
  for (int step = -20; step <= 20; ++step) {
    if (step == 0) continue;
    const double x = step * 0.5;
    long double t = static_cast<long double>(x) / scale;
    if (t < 0) t = -t;
    const Bits y = t < 1 ? BitsOfHard(t) : One;
    const Bits over = t < 1 ? One : BitsOfHard(t);
    const Outcome hard = HardArctan(y, over);
    const Outcome soft = SoftArctan(y, over);
    EXPECT_EQ(Show(soft.value), Show(hard.value)) << "x = " << x;
    EXPECT_EQ(soft.flags, hard.flags) << "x = " << x;
  }
}

// ---- The exact reference -------------------------------------------------------------

// A finite positive x87 operand: significand * 2^(exponent - 63), significand normalised.
struct Operand {
  uint64_t significand;
  long exponent;
};

Operand Decode(Bits b) {
  const int field = b.signExponent & 0x7FFF;
  if (field == 0) {
    const int shift = __builtin_clzll(b.significand);
    return Operand{b.significand << shift, 1 - 16383 - shift};
  }
  return Operand{b.significand, field - 16383L};
}

// arctan(y / x) for finite positive y and x.
Bracket ReferenceArctan(Bits yBits, Bits xBits) {
  const Operand y = Decode(yBits), x = Decode(xBits);
  const long e = y.exponent - x.exponent;
  if (e < 0 || (e == 0 && y.significand <= x.significand)) return ArctanAtMostOne(y.significand, x.significand, e);
  // pi/2 - arctan(x / y), pi/2 = 2 arctan(1), on the frame of pi/2.
  Bracket half = ArctanAtMostOne(1, 1, 0);
  ++half.exponent;
  const Bracket small = ArctanAtMostOne(x.significand, y.significand, -e);
  const auto shift = static_cast<mp_bitcnt_t>(half.exponent - small.exponent);
  mpz_class smallLo, smallHi;
  mpz_fdiv_q_2exp(smallLo.get_mpz_t(), small.lo.get_mpz_t(), shift);
  mpz_cdiv_q_2exp(smallHi.get_mpz_t(), small.hi.get_mpz_t(), shift);
  return Bracket{half.lo - smallHi, half.hi - smallLo, half.exponent};
}

// v * 2^exponent, v > 0, rounded to nearest even as an x87 extended (no overflow here).
Bits RoundToExtended(const mpz_class& v, long exponent) {
  const long leading = static_cast<long>(mpz_sizeinbase(v.get_mpz_t(), 2)) - 1 + exponent;
  long unit = leading - 63 < -16445 ? -16445 : leading - 63;
  const long shift = unit - exponent;
  mpz_class m;
  if (shift > 0) {
    m = v >> static_cast<mp_bitcnt_t>(shift);
    const mpz_class rest = v - (m << static_cast<mp_bitcnt_t>(shift));
    const int order = cmp(rest, PowerOfTwo(shift - 1));
    if (order > 0 || (order == 0 && mpz_odd_p(m.get_mpz_t()))) ++m;
  } else {
    m = v << static_cast<mp_bitcnt_t>(-shift);
  }
  if (mpz_sizeinbase(m.get_mpz_t(), 2) > 64) {
    m >>= 1;
    ++unit;
  }
  const uint64_t significand = Low64(m);
  const bool normal = (significand >> 63) != 0;
  return Bits{significand, static_cast<uint16_t>(normal ? unit + 63 + 16383 : 0)};
}

// The bound moved half a unit of its frame towards the value, which no bound equals: a
// value just inside a bound rounds as the moved bound does.
Bits RoundInside(const mpz_class& bound, long exponent, int towards) {
  return RoundToExtended(2 * bound + towards, exponent - 1);
}

// The correctly rounded arctan(y / x), or false where the bracket straddles a rounding
// boundary.
bool CorrectlyRounded(Bits y, Bits x, Bits& result) {
  const Bracket bracket = ReferenceArctan(y, x);
  const Bits low = RoundInside(bracket.lo, bracket.exponent, +1);
  const Bits high = RoundInside(bracket.hi, bracket.exponent, -1);
  result = low;
  return low == high;
}

// The reference on arguments whose rounding is known: exact pi/4 and pi/2, a ratio whose
// arctangent is just below a denormal halfway point, and a published value.
TEST(ArctanReference, RoundsKnownValues) {
  Bits result{};
  ASSERT_TRUE(CorrectlyRounded(One, One, result));
  EXPECT_EQ(Show(result), Show(QuarterPi));
  ASSERT_TRUE(CorrectlyRounded(Bits{1ull << 63, 0x4000 + 200}, One, result));
  EXPECT_EQ(Show(result), Show(HalfPi));
  // 3 * 2^-16445 / 2: the ratio is halfway between two denormals, the arctangent below.
  ASSERT_TRUE(CorrectlyRounded(Bits{3, 0}, Bits{1ull << 63, 0x4000}, result));
  EXPECT_EQ(Show(result), Show(Bits{1, 0}));
  // arctan(1/100) = 0.0099996666866652382063401...
  ASSERT_TRUE(CorrectlyRounded(One, Bits{0xC800000000000000ull, 0x4005}, result));
  EXPECT_EQ(Show(result), Show(Bits{0xA3D5A458F7DAEAABull, 16383 - 7}));
}

// ---- Random arguments ----------------------------------------------------------------

// A normal significand with the biased exponent `field`, held inside the finite range.
Bits Normal(Random& random, int field) {
  if (field < 1) field = 1;
  if (field > 0x7FFE) field = 0x7FFE;
  return Bits{random.Next() | (1ull << 63), static_cast<uint16_t>(field)};
}

Bits Denormal(Random& random) { return Bits{(random.Next() >> random.Between(1, 63)) | 1, 0}; }

// A pair (y, x), both finite and positive, with the ratio drawn from one of several
// regions: every magnitude the format allows, near one, near the table steps k/32 and
// their midpoints, a result near the smallest normal, denormal operands, exact ratios
// of small integers.
void RandomPair(Random& random, Bits& y, Bits& x) {
  const int kind = random.Between(0, 99);
  const int base = random.Between(16383 - 2000, 16383 + 2000);
  if (kind < 30) { // ratio within 2^+-70
    y = Normal(random, base);
    x = Normal(random, base + random.Between(-70, 70));
  } else if (kind < 45) { // ratio near one
    y = Normal(random, base);
    x = y;
    x.significand ^= random.Next() >> random.Between(0, 63);
    x.significand |= 1ull << 63;
    if (random.Next() & 1) std::swap(x, y);
  } else if (kind < 60) { // ratio near a multiple of 1/64, or of 64
    x = Normal(random, base);
    const long double multiple = random.Between(1, 64) / 64.0L;
    y = BitsOfHard(Hard(x) * multiple);
    y.significand += (random.Next() & 0xFFFF) - 0x8000;
    y.significand |= 1ull << 63;
    if (random.Next() & 1) std::swap(x, y);
  } else if (kind < 70) { // ratio anywhere in range
    y = Normal(random, random.Between(1, 0x7FFE));
    x = Normal(random, random.Between(1, 0x7FFE));
  } else if (kind < 80) { // the result near the smallest normal, normal or denormal
    x = Normal(random, random.Between(16383, 16383 + 100));
    y = Normal(random, x.signExponent - 16383 + random.Between(-64, 8));
  } else if (kind < 90) { // a denormal operand
    y = Denormal(random);
    x = random.Next() & 1 ? Normal(random, random.Between(1, 16383 + 64)) : Denormal(random);
    if (random.Next() & 1) std::swap(x, y);
  } else if (kind < 95) { // small integers: exact, often representable ratios
    y = BitsOfHard(static_cast<long double>(random.Between(1, 4096)));
    x = BitsOfHard(static_cast<long double>(random.Between(1, 4096)));
    y.signExponent = static_cast<uint16_t>(y.signExponent + random.Between(-80, 80));
  } else { // a denormal integer over a power of two: ratios on and between halfway points
    y = Bits{static_cast<uint64_t>(random.Between(1, 4096)), 0};
    x = Bits{1ull << 63, static_cast<uint16_t>(16383 + random.Between(0, 12))};
  }
}

TEST_F(SoftArctanTest, RandomArgumentsAreWithinOneUnitOfTheUnitAndCorrectlyRounded) {
  constexpr long Pairs = 10'000'000 / SOFT_SAMPLE_DIVISOR;
  constexpr long ReferenceEvery = 256; // the reference also sees every differing pair
  Random random{20240611};
  long identical = 0, differing = 0, referenced = 0, undecided = 0, hardwareMisrounded = 0, failures = 0;
  int64_t largest = 0;
  for (long i = 0; i < Pairs; ++i) {
    Bits y{}, x{};
    RandomPair(random, y, x);
    const Outcome hard = HardArctan(y, x);
    const Outcome soft = SoftArctan(y, x);
    const int64_t distance = Distance(soft.value, hard.value);
    if (distance > largest) largest = distance;
    if (distance > 1 && ++failures <= 10) {
      ADD_FAILURE() << "y " << Show(y) << " x " << Show(x) << ": soft " << Show(soft.value) << " hardware "
                    << Show(hard.value);
    }
    if (distance == 0) {
      ++identical;
    } else {
      ++differing;
    }
    if (distance == 0 && i % ReferenceEvery != 0) continue;
    Bits exact{};
    ++referenced;
    if (!CorrectlyRounded(y, x, exact)) {
      ++undecided;
      continue;
    }
    if (!(soft.value == exact) && ++failures <= 10) {
      ADD_FAILURE() << "y " << Show(y) << " x " << Show(x) << ": soft " << Show(soft.value)
                    << " correctly rounded " << Show(exact);
    }
    if (!(hard.value == exact)) ++hardwareMisrounded;
  }
  EXPECT_EQ(failures, 0);
  // An undecided pair escapes the correct-rounding check: the reference's bracket must be
  // narrow enough to decide every pair it sees.
  EXPECT_EQ(undecided, 0);
  std::printf("[ arctan  ] %ld pairs: %ld identical to fpatan, %ld one unit apart (largest distance %lld); "
              "%ld checked against the reference (%ld undecided), fpatan misrounded %ld of them\n",
              Pairs, identical, differing, static_cast<long long>(largest), referenced, undecided,
              hardwareMisrounded);
}

} // namespace
