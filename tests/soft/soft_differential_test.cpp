// The software extended unit against the x87 unit: for every operation the program uses,
// random operands drawn to hit the hard cases (ties, cancellation, powers of two, the
// ends of the range, denormals, NaNs, unsupported encodings, overflow), and every result
// bit and every exception flag must agree. Both units run with every exception masked,
// so a flag the hardware raises is a trap it would take with the run's control word.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/soft/soft_extended.h"
#include "tests/soft/both_units.h"

#ifndef SOFT_SAMPLE_DIVISOR
#define SOFT_SAMPLE_DIVISOR 1
#endif

namespace {

constexpr long PairsPerOperation = 10'000'000 / SOFT_SAMPLE_DIVISOR;
using namespace both;

// ---- The hardware's comparisons ----------------------------------------------------

SoftOrder OrderFromStatus(uint16_t status) {
  const bool c0 = status & 0x0100, c2 = status & 0x0400, c3 = status & 0x4000;
  if (c0 && c2 && c3) return SoftOrder::Unordered;
  if (c3) return SoftOrder::Equal;
  return c0 ? SoftOrder::Less : SoftOrder::Greater;
}

// ---- Operands ----------------------------------------------------------------------


// A significand with only its top `width` bits free: exact products and sums, and ties.
uint64_t NarrowSignificand(Random& random, unsigned width) {
  const uint64_t top = random.Next() | (1ull << 63);
  return width >= 64 ? top : top & ~((1ull << (64 - width)) - 1);
}

Bits RandomOperand(Random& random) {
  const uint16_t sign = random.Next() & 1 ? 0x8000 : 0;
  const unsigned kind = random.Below(100);
  if (kind < 40) { // normal, exponent anywhere
    return Bits{random.Next() | (1ull << 63), static_cast<uint16_t>(sign | (1 + random.Below(0x7FFE)))};
  }
  if (kind < 60) { // normal, near 1 (where the program computes)
    return Bits{random.Next() | (1ull << 63), static_cast<uint16_t>(sign | (16383 - 40 + random.Below(80)))};
  }
  if (kind < 72) { // narrow significand
    return Bits{NarrowSignificand(random, 1 + random.Below(64)),
                static_cast<uint16_t>(sign | (16383 - 100 + random.Below(200)))};
  }
  if (kind < 76) return Bits{1ull << 63, static_cast<uint16_t>(sign | (1 + random.Below(0x7FFE)))}; // power of two
  if (kind < 80) { // the ends of the range
    const Bits ends[] = {{~0ull, 0x7FFE}, {1ull << 63, 0x7FFE}, {1ull << 63, 0x0001}, {~0ull, 0x0001}, {1, 0}};
    Bits b = ends[random.Below(5)];
    b.signExponent |= sign;
    return b;
  }
  if (kind < 86) { // denormal, some pseudo-denormal
    const uint64_t s = random.Next() >> random.Below(64);
    return Bits{random.Below(8) == 0 ? s | (1ull << 63) : s & ~(1ull << 63), sign};
  }
  if (kind < 89) return Bits{0, sign};                      // zero
  if (kind < 92) return Bits{1ull << 63, static_cast<uint16_t>(sign | 0x7FFF)}; // infinity
  if (kind < 95) { // quiet or signalling NaN
    const uint64_t payload = random.Next() & ((1ull << 62) - 1);
    const uint64_t quiet = random.Next() & 1 ? 1ull << 62 : 0;
    return Bits{(1ull << 63) | quiet | (quiet == 0 && payload == 0 ? 1 : payload), static_cast<uint16_t>(sign | 0x7FFF)};
  }
  if (kind < 97) return Bits{1ull << 63 | 1ull << 62, static_cast<uint16_t>(sign | 0x7FFF)}; // the indefinite
  // Unsupported: unnormal, pseudo-NaN, pseudo-infinity.
  const uint64_t s = random.Next() & ~(1ull << 63);
  const uint16_t field = random.Below(3) == 0 ? 0x7FFF : static_cast<uint16_t>(1 + random.Below(0x7FFE));
  return Bits{s, static_cast<uint16_t>(sign | field)};
}

// A second operand, often tied to the first: equal, negated, a neighbour (cancellation),
// shifted by a few places around the width of the significand (ties and sticky bits),
// or exactly half a unit in its last place.
Bits PartnerOperand(Random& random, Bits a) {
  const unsigned kind = random.Below(100);
  const int field = a.signExponent & 0x7FFF;
  if (kind < 35 || field == 0 || field == 0x7FFF) return RandomOperand(random);
  Bits b = a;
  if (kind < 40) return b;
  if (kind < 45) {
    b.signExponent ^= 0x8000;
    return b;
  }
  if (kind < 60) { // neighbour: low bits changed
    b.significand ^= random.Next() >> random.Below(64);
    b.significand |= 1ull << 63;
    if (random.Next() & 1) b.signExponent ^= 0x8000;
    return b;
  }
  const int shift = static_cast<int>(random.Below(140)) - 70;
  const int moved = field + shift;
  if (moved < 1 || moved > 0x7FFE) return RandomOperand(random);
  b.signExponent = static_cast<uint16_t>((random.Next() & 1 ? 0x8000 : 0) | moved);
  if (kind < 80) {
    b.significand = random.Next() | (1ull << 63);
  } else if (kind < 90) {
    b.significand = NarrowSignificand(random, 1 + random.Below(64));
  } else { // half a unit of a's last place, or a little more or less
    const int half = field - 64;
    if (half < 1) return RandomOperand(random);
    b.signExponent = static_cast<uint16_t>((b.signExponent & 0x8000) | half);
    b.significand = 1ull << 63;
    if (random.Next() & 1) b.significand |= random.Next() >> random.Below(64);
  }
  return b;
}

class SoftAgainstHardware : public BothUnitsMasked, public ::testing::WithParamInterface<Op> {};

const char* NameOf(Op op) {
  switch (op) {
  case Op::Add: return "Add";
  case Op::Subtract: return "Subtract";
  case Op::Multiply: return "Multiply";
  case Op::Divide: return "Divide";
  case Op::QuietCompare: return "QuietCompare";
  case Op::SignallingCompare: return "SignallingCompare";
  }
  return "?";
}

TEST_P(SoftAgainstHardware, EveryResultBitAndFlagAgrees) {
  const Op op = GetParam();
  Random random{0x5EED0000u + static_cast<unsigned>(op)};
  long mismatches = 0;
  for (long i = 0; i < PairsPerOperation; ++i) {
    const Bits a = RandomOperand(random);
    const Bits b = random.Next() & 1 ? PartnerOperand(random, a) : RandomOperand(random);
    const HardResult hard = HardBinary(op, Hard(a), Hard(b));
    ClearSoftUnitExceptions();
    Bits softBits{}, hardBits{};
    bool same;
    if (op == Op::QuietCompare || op == Op::SignallingCompare) {
      const SoftOrder order = SoftCompare(Soft(a), Soft(b), op == Op::SignallingCompare);
      same = order == OrderFromStatus(hard.status);
    } else {
      softBits = BitsOfSoft(SoftBinary(op, Soft(a), Soft(b)));
      hardBits = BitsOfHard(hard.value);
      same = softBits == hardBits;
    }
    const uint16_t softFlags = SoftUnitStatus() & FlagBits;
    const uint16_t hardFlags = hard.status & FlagBits;
    if (!same || softFlags != hardFlags) {
      if (++mismatches <= 10) {
        ADD_FAILURE() << NameOf(op) << " " << Show(a) << ", " << Show(b) << ": hardware " << Show(hardBits)
                      << " flags " << std::hex << hardFlags << " (status " << hard.status << "), software "
                      << Show(softBits) << " flags " << softFlags;
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << PairsPerOperation << " pairs";
}

INSTANTIATE_TEST_SUITE_P(Binary, SoftAgainstHardware,
                         ::testing::Values(Op::Add, Op::Subtract, Op::Multiply, Op::Divide, Op::QuietCompare,
                                           Op::SignallingCompare),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// ---- Conversions and rounding ------------------------------------------------------

enum class Conversion { FromInteger, FromDouble, ToDouble, RoundToInteger, ToInteger };

const char* NameOf(Conversion c) {
  switch (c) {
  case Conversion::FromInteger: return "FromInteger";
  case Conversion::FromDouble: return "FromDouble";
  case Conversion::ToDouble: return "ToDouble";
  case Conversion::RoundToInteger: return "RoundToInteger";
  case Conversion::ToInteger: return "ToInteger";
  }
  return "?";
}

// An extended operand around where `c` is delicate: the double range's ends and its ties
// for ToDouble, the units place and its halves for the integer roundings.
Bits ConversionOperand(Random& random, Conversion c) {
  if (random.Below(4) == 0) return RandomOperand(random);
  const uint16_t sign = random.Next() & 1 ? 0x8000 : 0;
  int exponent; // unbiased
  uint64_t significand = random.Next() | (1ull << 63);
  if (c == Conversion::ToDouble) {
    const int centres[] = {0, 1023, -1022, -1074, -1060};
    exponent = centres[random.Below(5)] + static_cast<int>(random.Below(24)) - 12;
    if (random.Below(8) == 0) { // all ones down to a place: rounds up to a power of two
      significand = ~0ull << random.Below(12);
    }
    if (random.Below(2) == 0) { // a tie or near-tie at some place at or below bit 11
      const int place = 11 + static_cast<int>(random.Below(53));
      if (place < 64) {
        significand &= ~((2ull << place) - 1) | (1ull << place);
        significand |= 1ull << (place - 1);
        significand |= 1ull << 63;
        if (random.Below(3) == 0) significand ^= random.Next() >> (64 - place + 1 + random.Below(8));
      }
    }
  } else {
    exponent = static_cast<int>(random.Below(72)) - 4;
    if (random.Below(2) == 0 && exponent >= 0 && exponent < 63) { // a half or near-half
      const int fraction = 63 - exponent;
      significand &= ~((1ull << fraction) - 1);
      significand |= 1ull << (fraction - 1);
      significand |= 1ull << 63;
      if (random.Below(3) == 0) significand ^= 1;
    }
  }
  return Bits{significand, static_cast<uint16_t>(sign | (exponent + 16383))};
}

struct ConversionOutcome {
  uint64_t bits[2]; // the result's bytes, as wide as its type
  uint16_t flags;
  bool operator==(const ConversionOutcome&) const = default;
};

ConversionOutcome HardConversion(Conversion c, Bits in, int64_t integer, double real) {
  ConversionOutcome out{};
  uint16_t status = 0;
  long double value = Hard(in);
  switch (c) {
  case Conversion::FromInteger: {
    long double r;
    __asm__ volatile("fnclex\n\tfildll %2\n\tfnstsw %1" : "=t"(r), "=m"(status) : "m"(integer));
    const Bits b = BitsOfHard(r);
    out.bits[0] = b.significand;
    out.bits[1] = b.signExponent;
    break;
  }
  case Conversion::FromDouble: {
    long double r;
    __asm__ volatile("fnclex\n\tfldl %2\n\tfnstsw %1" : "=t"(r), "=m"(status) : "m"(real));
    const Bits b = BitsOfHard(r);
    out.bits[0] = b.significand;
    out.bits[1] = b.signExponent;
    break;
  }
  case Conversion::ToDouble: {
    double r;
    __asm__ volatile("fnclex\n\tfstpl %0\n\tfnstsw %1" : "=m"(r), "=m"(status) : "t"(value) : "st");
    std::memcpy(&out.bits[0], &r, 8);
    break;
  }
  case Conversion::RoundToInteger: {
    __asm__ volatile("fnclex\n\tfrndint\n\tfnstsw %1" : "+t"(value), "=m"(status));
    const Bits b = BitsOfHard(value);
    out.bits[0] = b.significand;
    out.bits[1] = b.signExponent;
    break;
  }
  case Conversion::ToInteger: {
    int64_t r;
    __asm__ volatile("fnclex\n\tfistpll %0\n\tfnstsw %1" : "=m"(r), "=m"(status) : "t"(value) : "st");
    out.bits[0] = static_cast<uint64_t>(r);
    break;
  }
  }
  out.flags = status & FlagBits;
  return out;
}

ConversionOutcome SoftConversion(Conversion c, Bits in, int64_t integer, double real) {
  ConversionOutcome out{};
  ClearSoftUnitExceptions();
  switch (c) {
  case Conversion::FromInteger: {
    const SoftExtended r = SoftFromInteger(integer);
    out.bits[0] = r.significand;
    out.bits[1] = r.signExponent;
    break;
  }
  case Conversion::FromDouble: {
    const SoftExtended r = SoftFromDouble(real);
    out.bits[0] = r.significand;
    out.bits[1] = r.signExponent;
    break;
  }
  case Conversion::ToDouble: {
    const double r = SoftToDouble(Soft(in));
    std::memcpy(&out.bits[0], &r, 8);
    break;
  }
  case Conversion::RoundToInteger: {
    const SoftExtended r = SoftRoundToInteger(Soft(in));
    out.bits[0] = r.significand;
    out.bits[1] = r.signExponent;
    break;
  }
  case Conversion::ToInteger:
    out.bits[0] = static_cast<uint64_t>(SoftToInteger(Soft(in)));
    break;
  }
  out.flags = SoftUnitStatus() & FlagBits;
  return out;
}

class SoftConversionAgainstHardware : public BothUnitsMasked, public ::testing::WithParamInterface<Conversion> {};

TEST_P(SoftConversionAgainstHardware, EveryResultBitAndFlagAgrees) {
  const Conversion c = GetParam();
  Random random{0xC0DE0000u + static_cast<unsigned>(c)};
  long mismatches = 0;
  for (long i = 0; i < PairsPerOperation; ++i) {
    const Bits in = ConversionOperand(random, c);
    // Integers of every width; doubles from every bit pattern class.
    const int64_t integer = static_cast<int64_t>(random.Next()) >> random.Below(64);
    uint64_t doubleBits = random.Next();
    if (random.Below(4) == 0) doubleBits &= 0x800FFFFFFFFFFFFFull;                        // denormals
    if (random.Below(8) == 0) doubleBits |= 0x7FF0000000000000ull;                        // NaNs, infinities
    if (random.Below(16) == 0) doubleBits &= 0xFFF0000000000000ull;                        // zeros, infinities
    double real;
    std::memcpy(&real, &doubleBits, 8);
    const ConversionOutcome hard = HardConversion(c, in, integer, real);
    const ConversionOutcome soft = SoftConversion(c, in, integer, real);
    if (!(hard == soft) && ++mismatches <= 10) {
      ADD_FAILURE() << NameOf(c) << " of " << Show(in) << " / " << std::hex << integer << " / " << doubleBits
                    << ": hardware " << hard.bits[1] << ":" << hard.bits[0] << " flags " << hard.flags
                    << ", software " << soft.bits[1] << ":" << soft.bits[0] << " flags " << soft.flags;
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << PairsPerOperation << " operands";
}

INSTANTIATE_TEST_SUITE_P(Unary, SoftConversionAgainstHardware,
                         ::testing::Values(Conversion::FromInteger, Conversion::FromDouble, Conversion::ToDouble,
                                           Conversion::RoundToInteger, Conversion::ToInteger),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

} // namespace
