// PortableWide against exact integers (GMP): every operator the software unit uses, on
// operands built from the digits where long division and carries go wrong (0, 1, the
// top bit alone, all ones, a digit below the top bit), exhaustively in pairs, then on
// random operands of every length. Runs on every host, including those where the
// software unit uses it in place of the missing native type.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/soft/wide.h"
#include "tests/soft/both_units.h"
#include "tests/soft/exact_integers.h"

namespace {

using soft::PortableWide;

mpz_class Exact(PortableWide w) { return (both::ExactFrom64(w.High()) << 64) + both::ExactFrom64(w.Low()); }

const mpz_class Modulus = mpz_class(1) << 128;

mpz_class Reduced(const mpz_class& v) {
  mpz_class r;
  mpz_fdiv_r(r.get_mpz_t(), v.get_mpz_t(), Modulus.get_mpz_t());
  return r;
}

std::string Hex(PortableWide w) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llX%016llX", static_cast<unsigned long long>(w.High()),
                static_cast<unsigned long long>(w.Low()));
  return text;
}

std::string Hex(const mpz_class& v) {
  std::string digits = v.get_str(16);
  for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::string(32 - digits.size(), '0') + digits;
}

PortableWide FromDigits(const uint32_t digits[4]) { // most significant first
  return PortableWide::FromHalves(uint64_t{digits[0]} << 32 | digits[1], uint64_t{digits[2]} << 32 | digits[3]);
}

constexpr uint32_t HardDigits[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
constexpr int HardDigitCount = sizeof HardDigits / sizeof HardDigits[0];

std::vector<PortableWide> HardOperands() {
  std::vector<PortableWide> operands;
  for (int n = 0; n < HardDigitCount * HardDigitCount * HardDigitCount * HardDigitCount; ++n) {
    int rest = n;
    uint32_t digits[4];
    for (uint32_t& digit : digits) {
      digit = HardDigits[rest % HardDigitCount];
      rest /= HardDigitCount;
    }
    operands.push_back(FromDigits(digits));
  }
  return operands;
}

// Quotient and remainder, checked for a non-zero divisor.
void ExpectDivision(PortableWide a, PortableWide b, int& failures) {
  const mpz_class ea = Exact(a), eb = Exact(b);
  const mpz_class quotient = ea / eb, remainder = ea % eb;
  if (Exact(a / b) != quotient || Exact(a % b) != remainder) {
    if (++failures <= 10) {
      ADD_FAILURE() << Hex(a) << " / " << Hex(b) << ": quotient " << Hex(a / b) << " remainder " << Hex(a % b)
                    << ", exact " << Hex(quotient) << " remainder " << Hex(remainder);
    }
  }
}

void ExpectArithmetic(PortableWide a, PortableWide b, int& failures) {
  const mpz_class ea = Exact(a), eb = Exact(b);
  struct Result {
    const char* op;
    PortableWide got;
    mpz_class exact;
  };
  const Result results[] = {
      {"+", a + b, Reduced(ea + eb)},   {"-", a - b, Reduced(ea - eb)}, {"*", a * b, Reduced(ea * eb)},
      {"&", a & b, ea & eb},            {"|", a | b, ea | eb},          {"^", a ^ b, ea ^ eb},
  };
  for (const Result& r : results) {
    if (Exact(r.got) != r.exact && ++failures <= 10) {
      ADD_FAILURE() << Hex(a) << " " << r.op << " " << Hex(b) << ": " << Hex(r.got) << ", exact " << Hex(r.exact);
    }
  }
  const int order = cmp(ea, eb);
  if ((a < b) != (order < 0) || (a == b) != (order == 0) || (a > b) != (order > 0) || (a != b) != (order != 0)) {
    if (++failures <= 10) ADD_FAILURE() << "comparison of " << Hex(a) << " and " << Hex(b);
  }
  if (b != 0) ExpectDivision(a, b, failures);
}

TEST(PortableWide, HardDigitsInEveryPairAgreeWithExactIntegers) {
  const std::vector<PortableWide> operands = HardOperands();
  int failures = 0;
  for (const PortableWide a : operands) {
    for (const PortableWide b : operands) ExpectArithmetic(a, b, failures);
  }
  EXPECT_EQ(failures, 0);
}

// A value of `digits` 32-bit digits (0 to 4), each random or one of the hard digits.
PortableWide RandomOperand(both::Random& random, int digits) {
  uint32_t d[4] = {};
  for (int i = 4 - digits; i < 4; ++i) {
    d[i] = random.Below(4) == 0 ? HardDigits[random.Below(HardDigitCount)] : static_cast<uint32_t>(random.Next());
  }
  return FromDigits(d);
}

TEST(PortableWide, RandomOperandsOfEveryLengthAgreeWithExactIntegers) {
  both::Random random{0x5EED};
  int failures = 0;
  for (int i = 0; i < 200'000; ++i) {
    const PortableWide a = RandomOperand(random, random.Between(0, 4));
    const PortableWide b = RandomOperand(random, random.Between(0, 4));
    ExpectArithmetic(a, b, failures);
    // A dividend just below a multiple of the divisor, where a digit estimate runs high.
    if (b != 0) {
      const PortableWide multiple = b * RandomOperand(random, random.Between(1, 4));
      ExpectDivision(multiple - 1, b, failures);
      ExpectDivision(multiple, b, failures);
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(PortableWide, ShiftsByEveryCountAgreeWithExactIntegers) {
  both::Random random{0x5A1F7};
  int failures = 0;
  for (int i = 0; i < 2'000; ++i) {
    const PortableWide a = RandomOperand(random, 4);
    for (int count = 0; count < 128; ++count) {
      const mpz_class exact = Exact(a);
      const mpz_class left = Reduced(exact << static_cast<mp_bitcnt_t>(count));
      const mpz_class right = exact >> static_cast<mp_bitcnt_t>(count);
      if ((Exact(a << count) != left || Exact(a >> count) != right) && ++failures <= 10) {
        ADD_FAILURE() << Hex(a) << " shifted by " << count << ": left " << Hex(a << count) << " right "
                      << Hex(a >> count);
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// Construction and conversion as the native type does them: a negative integer is taken
// modulo 2^128, a cast keeps the low bits, truth is any bit set.
TEST(PortableWide, ConvertsAsTheNativeType) {
  EXPECT_EQ(Hex(PortableWide(-1)), "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
  EXPECT_EQ(Hex(PortableWide(int64_t{-2})), "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE");
  EXPECT_EQ(Hex(PortableWide(~0u)), "000000000000000000000000FFFFFFFF");
  EXPECT_EQ(Hex(PortableWide(~0ull)), "0000000000000000FFFFFFFFFFFFFFFF");
  const PortableWide w = PortableWide::FromHalves(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);
  EXPECT_EQ(static_cast<uint64_t>(w), 0xFEDCBA9876543210ull);
  EXPECT_EQ(static_cast<uint32_t>(w), 0x76543210u);
  EXPECT_TRUE(static_cast<bool>(PortableWide::FromHalves(1, 0)));
  EXPECT_FALSE(static_cast<bool>(PortableWide(0)));
}

// The software unit's tables are built at compile time: the operators must be constant
// expressions.
static_assert(PortableWide::FromHalves(1, 0) / 3 == PortableWide(0x5555555555555555ull));
static_assert(~PortableWide(0) / PortableWide::FromHalves(1, 1) == PortableWide(0xFFFFFFFFFFFFFFFFull));
static_assert((PortableWide(0xFFFFFFFFFFFFFFFFull) * 0xFFFFFFFFFFFFFFFFull).High() == 0xFFFFFFFFFFFFFFFEull);

} // namespace
