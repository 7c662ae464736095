// Exact reference arithmetic for the x87 extended format and binary64.
//
// Every value is an exact rational (GMP); a rounding step takes the exact result of one
// operation and returns the representable value nearest to it, ties to even. Nothing here
// evaluates a floating-point expression: long double and double only carry bit patterns
// in and out, copied byte for byte.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>

namespace model {

// A binary format with round to nearest, ties to even and gradual underflow.
struct BinaryFormat {
  int precision;     // significand bits, the leading one included; at most 64
  long minExponent;  // exponent of the leading bit of the smallest normal value
  long maxExponent;  // exponent of the leading bit of the largest finite value
};

inline constexpr BinaryFormat ExtendedFormat{64, -16382, 16383};
inline constexpr BinaryFormat DoubleFormat{53, -1022, 1023};

// (-1)^negative × significand × 2^exponent, or an infinity. A rounded value always has
// significand < 2^precision; the representation is not normalised (4 × 2^0 and 1 × 2^2
// are the same value). Zero is significand 0.
struct BinaryValue {
  bool negative = false;
  bool infinite = false;
  uint64_t significand = 0;
  long exponent = 0;
};

// The stored fields of an 80-bit value: the significand with its explicit integer bit,
// then sign and biased exponent.
struct ExtendedPattern {
  uint64_t significand;
  uint16_t signExponent;
  bool operator==(const ExtendedPattern&) const = default;
};

// ---- Rounding ------------------------------------------------------------------------

// Rounds num / den × 2^exp2 (den > 0) to `format`. Overflow gives an infinity of the
// same sign; an exact zero gives +0.
BinaryValue Round(const mpz_class& num, const mpz_class& den, long exp2, const BinaryFormat& format);
BinaryValue Round(const mpq_class& value, const BinaryFormat& format);

// The exact value of a finite BinaryValue.
mpq_class ToRational(const BinaryValue& value);

// Rounds to the nearest integer, ties to even (on a finite value).
mpz_class RoundToIntegerTiesEven(const BinaryValue& value);

// One rounded operation on finite operands, the result rounded to `format`.
BinaryValue Multiply(const BinaryValue& a, const BinaryValue& b, const BinaryFormat& format);
BinaryValue Divide(const BinaryValue& a, const BinaryValue& b, const BinaryFormat& format);
BinaryValue Add(const BinaryValue& a, const BinaryValue& b, const BinaryFormat& format);
BinaryValue Subtract(const BinaryValue& a, const BinaryValue& b, const BinaryFormat& format);
// The value rounded to `format`: what storing it into a narrower variable does.
BinaryValue RoundTo(const BinaryValue& value, const BinaryFormat& format);
BinaryValue Negate(BinaryValue value);
BinaryValue Absolute(BinaryValue value);
BinaryValue FromInteger(long value);

int Compare(const BinaryValue& a, const BinaryValue& b); // finite operands; -1, 0, 1
// The same value (zeros of either sign are equal); infinities by sign.
bool SameValue(const BinaryValue& a, const BinaryValue& b);

// ---- Bit patterns --------------------------------------------------------------------

// The pattern of a value already rounded to the respective format (anything not exactly
// representable throws: callers round first); an infinity or overflow gives infinity.
ExtendedPattern ToExtendedPattern(const BinaryValue& value);
uint64_t ToDoubleBits(const BinaryValue& value);

// Finite patterns only for the conversions to values; see the Is* helpers.
BinaryValue FromExtendedPattern(const ExtendedPattern& pattern);
BinaryValue FromDoubleBits(uint64_t bits);
bool IsFiniteExtended(const ExtendedPattern& pattern);
bool IsFiniteDouble(uint64_t bits);

ExtendedPattern PatternOf(long double value);
long double LongDoubleOf(const ExtendedPattern& pattern);
uint64_t BitsOf(double value);
double DoubleOf(uint64_t bits);

// "significand:signExponent" in hex, for failure messages.
std::string Describe(const ExtendedPattern& pattern);
std::string DescribeDouble(uint64_t bits);

} // namespace model
