// Each rounding path of the software unit's addition, subtraction, multiplication and
// division, on chosen operands against the x87 unit: every result bit and every flag.
// The random differential test reaches most paths many times; these are the ones a
// random operand rarely or never hits exactly: a lost bit deciding a tie, the borrow a
// lost bit takes in a subtraction, a rounding that carries out of the significand, with
// operands whose exponents are equal, close (a few places apart) and far apart (past
// the 64 bits of the significand, past the 128 of the sum's window).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/soft/soft_extended.h"
#include "tests/soft/both_units.h"

namespace {

using namespace both;

constexpr uint16_t One = 0x3FFF;         // the exponent field of [1, 2)
constexpr uint64_t Top = 1ull << 63;     // 1.0's significand
constexpr uint64_t AllOnes = ~0ull;      // the largest significand
constexpr uint16_t Minus = 0x8000;

// An exponent field `places` below 1.0's: b is shifted right by that many places to meet
// a 1.0-sized operand.
constexpr uint16_t Below(int places) { return static_cast<uint16_t>(One - places); }
constexpr uint16_t Above(int places) { return static_cast<uint16_t>(One + places); }

struct Case {
  const char* name;
  Op op;
  Bits a;
  Bits b;
};

const Case Cases[] = {
    // Addition, equal exponents: the sum always carries out of the top.
    {"EqualCarryExact", Op::Add, {Top, One}, {Top, One}},
    {"EqualCarryTieToEvenStays", Op::Add, {Top, One}, {Top | 1, One}},
    {"EqualCarryTieToEvenUp", Op::Add, {Top | 1, One}, {Top | 2, One}},
    {"EqualCarryAllOnes", Op::Add, {AllOnes, One}, {AllOnes, One}},
    // Close: a few places apart, nothing lost in the shift.
    {"CloseCarryRoundsUp", Op::Add, {AllOnes, One}, {AllOnes, Below(1)}},
    {"CloseNoCarry", Op::Add, {Top, One}, {AllOnes, Below(3)}},
    {"HalfUnitTieToEvenStays", Op::Add, {Top, One}, {Top, Below(64)}},
    {"HalfUnitTieToEvenUp", Op::Add, {Top | 1, One}, {Top, Below(64)}},
    {"HalfUnitAndMoreUp", Op::Add, {Top, One}, {Top | 1, Below(64)}},
    {"HalfUnitRoundsOutOfTheTop", Op::Add, {AllOnes, One}, {Top, Below(64)}},
    {"LessThanHalfUnitBelowAllOnes", Op::Add, {AllOnes, One}, {AllOnes, Below(65)}},
    // Far: bits shifted out of the window are only a sticky bit.
    {"ShiftedPast64LowestBitLost", Op::Add, {Top, One}, {Top | 1, Below(65)}},
    {"ShiftedPast64TopLostBitOnly", Op::Add, {Top, One}, {Top | 2, Below(66)}},
    {"Shifted127", Op::Add, {Top, One}, {Top | 1, Below(127)}},
    {"Shifted128WhollySticky", Op::Add, {Top, One}, {Top, Below(128)}},
    {"Shifted200WhollySticky", Op::Add, {AllOnes, One}, {AllOnes, Below(200)}},
    {"OverflowAtTheTop", Op::Add, {AllOnes, 0x7FFE}, {AllOnes, 0x7FFE}},
    {"DenormalsCarryIntoNormal", Op::Add, {1ull << 62, 0}, {1ull << 62, 0}},
    // Subtraction, equal exponents: cancellation.
    {"EqualCancelToPositiveZero", Op::Subtract, {Top, One}, {Top, One}},
    {"EqualCancelNegativesToPositiveZero", Op::Subtract, {Top, Minus | One}, {Top, Minus | One}},
    {"EqualCancelToOneUnit", Op::Subtract, {Top | 1, One}, {Top, One}},
    {"EqualSmallerFirst", Op::Subtract, {Top, One}, {Top | 1, One}},
    {"EqualCancelToDenormal", Op::Subtract, {Top | 1, 0x0001}, {Top, 0x0001}},
    // Close: the borrow shortens the result and it is normalised.
    {"CloseBorrowToOneUnit", Op::Subtract, {Top, One}, {AllOnes, Below(1)}},
    {"CloseBorrowRounds", Op::Subtract, {Top, One}, {AllOnes, Below(2)}},
    {"CloseBorrowHalfUnitBelowAPowerOfTwo", Op::Subtract, {Top, One}, {Top, Below(65)}},
    // Far: the lost bits borrow one from the window, which decides the rounding.
    {"BorrowJustBelowTheTie", Op::Subtract, {Top, One}, {Top | 1, Below(65)}},
    {"BorrowFromTheTopLostBitOnly", Op::Subtract, {Top, One}, {Top | 2, Below(66)}},
    {"BorrowShifted66", Op::Subtract, {Top, One}, {AllOnes, Below(66)}},
    {"BorrowShifted100", Op::Subtract, {Top | 1, One}, {Top | 1, Below(100)}},
    {"BorrowShifted127", Op::Subtract, {Top, One}, {Top | 1, Below(127)}},
    {"BorrowWhollySticky", Op::Subtract, {Top, One}, {Top, Below(128)}},
    {"BorrowWhollyStickyFromAllOnes", Op::Subtract, {AllOnes, One}, {AllOnes, Below(300)}},
    // Multiplication: the 128-bit product is exact; its low half decides.
    {"ProductExact", Op::Multiply, {0xC000000000000000, One}, {0xC000000000000000, One}},
    {"ProductAllOnes", Op::Multiply, {AllOnes, One}, {AllOnes, One}},
    {"ProductJustAboveOne", Op::Multiply, {Top | 1, One}, {Top | 1, One}},
    {"ProductTie", Op::Multiply, {Top | 1, One}, {0xC000000000000000, One}},
    {"ProductTieUp", Op::Multiply, {Top | 3, One}, {0xC000000000000000, One}},
    {"ProductUnderflowsToDenormal", Op::Multiply, {0xC000000000000001, 0x0001}, {0xC000000000000000, Below(2)}},
    // Below the smallest normal, but not tiny as the x87 judges it: 64 one bits and a round
    // bit, which round up to the smallest normal.
    {"ProductRoundsUpToTheSmallestNormal", Op::Multiply, {0x9027C4D1C386BBC4, 0x0001}, {0xE34F72048812C911, Below(1)}},
    {"ProductOverflows", Op::Multiply, {AllOnes, 0x7FFE}, {Top, 0x4000}},
    // Division: 128 quotient bits, the remainder a sticky bit.
    {"QuotientExact", Op::Divide, {Top, One}, {Top, Below(1)}},
    {"QuotientThird", Op::Divide, {Top, One}, {0xC000000000000000, One}},
    {"QuotientTwoThirds", Op::Divide, {Top, Above(1)}, {0xC000000000000000, One}},
    {"QuotientRemainderDecidesTheTie", Op::Divide, {Top, One}, {AllOnes, One}},
    {"QuotientJustBelowOne", Op::Divide, {AllOnes - 1, One}, {AllOnes, One}},
    {"QuotientUnderflows", Op::Divide, {Top, 0x0001}, {0xC000000000000000, Above(2)}},
    {"QuotientOverflows", Op::Divide, {AllOnes, 0x7FFE}, {Top, Below(2)}},
};

class RoundingPaths : public BothUnitsMasked, public ::testing::WithParamInterface<Case> {};

TEST_P(RoundingPaths, GiveTheUnitsBitsAndFlags) {
  const Case& c = GetParam();
  const HardResult hard = HardBinary(c.op, Hard(c.a), Hard(c.b));
  ClearSoftUnitExceptions();
  const Bits soft = BitsOfSoft(SoftBinary(c.op, Soft(c.a), Soft(c.b)));
  EXPECT_EQ(Show(soft), Show(BitsOfHard(hard.value))) << Show(c.a) << ", " << Show(c.b);
  EXPECT_EQ(SoftUnitStatus() & FlagBits, hard.status & FlagBits) << Show(c.a) << ", " << Show(c.b);
}

INSTANTIATE_TEST_SUITE_P(Operands, RoundingPaths, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
