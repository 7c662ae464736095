/*
 * Computes reference results for binary floating-point arithmetic with GMP's unbounded integers. A
 * value is a sign, a 64-bit significand and a power of two; each operation forms its exact result
 * as an integer fraction times a power of two, and Round then rounds it once, to nearest with ties
 * to even. The second half converts values to and from the bit patterns of the extended and double
 * formats. Overflow yields an infinity, which the arithmetic refuses as an operand by throwing,
 * while RoundTo and the pattern writers accept it.
 */
#include "tests/model/exact_extended.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace model {
namespace {

long BitLength(const mpz_class& x) { // x > 0
  // GMP's size in base 2 is exact, not an estimate; for zero it gives 1, which is why Round tests
  // for zero separately.
  return static_cast<long>(mpz_sizeinbase(x.get_mpz_t(), 2));
}

// The count must not be negative, as the cast would turn it into a huge shift. The sign of x is
// kept.
mpz_class ShiftLeft(const mpz_class& x, long count) {
  mpz_class result;
  mpz_mul_2exp(result.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(count));
  return result;
}

mpz_class FromUnsigned(uint64_t value) {
  mpz_class result;
  // One 8-byte word in native byte order, so the result does not depend on the width of long.
  mpz_import(result.get_mpz_t(), 1, 1, sizeof value, 0, 0, &value);
  return result;
}

uint64_t ToUnsigned(const mpz_class& value) { // 0 <= value < 2^64
  uint64_t result = 0;
  size_t words = 0;
  // GMP writes as many words as the value needs, so a larger value would run past result. Round
  // meets the limit by keeping its quotient within a precision of at most 64 bits.
  mpz_export(&result, &words, 1, sizeof result, 0, 0, value.get_mpz_t());
  return words == 0 ? 0 : result;
}

// The signed integer n with a value = n × 2^exponent.
mpz_class SignedSignificand(const BinaryValue& value) {
  mpz_class n = FromUnsigned(value.significand);
  return value.negative ? mpz_class(-n) : n;
}

void RequireFinite(const BinaryValue& value) {
  if (value.infinite) throw std::logic_error("model arithmetic on an infinity");
}

} // namespace

// Rounds num / den × 2^exp2, where den must be positive. With precision 3, 9 gives q = 4 remainder
// 1 over d = 2, a tie that stays at even 4, so 8; 11 gives 5, a tie that goes to 6, so 12; 15
// gives 7, which goes to 8 and is renormalised to 4 × 2^2 = 16.
BinaryValue Round(const mpz_class& num, const mpz_class& den, long exp2, const BinaryFormat& format) {
  if (format.precision > 64) throw std::logic_error("significands are held in 64 bits");
  BinaryValue result;
  // An integer zero has no sign, so an exact zero gets the default result. A non-zero value that
  // rounds to zero below keeps its sign.
  if (sgn(num) == 0) return result;
  result.negative = sgn(num) < 0;
  const mpz_class magnitude = abs(num);

  // floor(log2(magnitude / den)): the bit lengths bracket it within one.
  long shift = BitLength(magnitude) - BitLength(den);
  // For 5/3 the lengths 3 and 2 give shift 1, but 5 < 6, so the leading power is 0; for 7/2 the
  // shift is also 1 and 7 >= 4 confirms it.
  bool atLeast = shift >= 0 ? magnitude >= ShiftLeft(den, shift) : ShiftLeft(magnitude, -shift) >= den;
  long leading = (atLeast ? shift : shift - 1) + exp2;

  // The quantum: one unit in the last place, fixed at the normal minimum below it.
  long quantum = (leading > format.minExponent ? leading : format.minExponent) - (format.precision - 1);
  // Dividing by the quantum shifts left on one side of the fraction or the other, so no bit is
  // lost before the division.
  long scale = exp2 - quantum;
  mpz_class n = scale >= 0 ? ShiftLeft(magnitude, scale) : magnitude;
  mpz_class d = scale >= 0 ? den : ShiftLeft(den, -scale);
  mpz_class q, r;
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
  // Comparing twice the remainder with the divisor places it below, at or above one half without
  // any fraction.
  int half = cmp(ShiftLeft(r, 1), d);
  if (half > 0 || (half == 0 && mpz_odd_p(q.get_mpz_t()))) ++q;

  if (BitLength(q) > format.precision) { // rounded up to the next power of two
    // Here q is exactly 2^precision, so the bit shifted out is zero and nothing is rounded twice.
    q >>= 1;
    ++quantum;
  }
  // Tested after rounding, so a value just under the limit that rounds up past it becomes infinite
  // too.
  if (sgn(q) != 0 && BitLength(q) - 1 + quantum > format.maxExponent) {
    result.infinite = true;
    return result;
  }
  result.significand = ToUnsigned(q);
  result.exponent = quantum;
  return result;
}

BinaryValue Round(const mpq_class& value, const BinaryFormat& format) {
  return Round(value.get_num(), value.get_den(), 0, format);
}

mpq_class ToRational(const BinaryValue& value) {
  RequireFinite(value);
  mpq_class result(SignedSignificand(value));
  // GMP takes an unsigned bit count, so a negative exponent is negated and divides instead. Both
  // ways are exact.
  if (value.exponent >= 0) {
    mpq_mul_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(value.exponent));
  } else {
    mpq_div_2exp(result.get_mpq_t(), result.get_mpq_t(), static_cast<mp_bitcnt_t>(-value.exponent));
  }
  return result;
}

// Rounds the magnitude and puts the sign back last, which is sound because ties to even is
// symmetric. 5 × 2^-1 = 2.5 gives q = 2 with a tie and stays 2; 7 × 2^-1 = 3.5 gives 3 and goes to
// 4.
mpz_class RoundToIntegerTiesEven(const BinaryValue& value) {
  RequireFinite(value);
  mpz_class magnitude = FromUnsigned(value.significand);
  if (value.exponent >= 0) {
    magnitude = ShiftLeft(magnitude, value.exponent);
  } else {
    mpz_class q, r;
    mpz_class d = ShiftLeft(mpz_class(1), -value.exponent);
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), magnitude.get_mpz_t(), d.get_mpz_t());
    int half = cmp(ShiftLeft(r, 1), d);
    if (half > 0 || (half == 0 && mpz_odd_p(q.get_mpz_t()))) ++q;
    magnitude = q;
  }
  return value.negative ? mpz_class(-magnitude) : magnitude;
}

BinaryValue Multiply(const BinaryValue& a, const BinaryValue& b, const BinaryFormat& format) {
  RequireFinite(a);
  RequireFinite(b);
  // The product may need 128 bits; it is held in full, so the only rounding is the one in Round.
  return Round(SignedSignificand(a) * SignedSignificand(b), mpz_class(1), a.exponent + b.exponent,
               format);
}

BinaryValue Divide(const BinaryValue& a, const BinaryValue& b, const BinaryFormat& format) {
  RequireFinite(a);
  RequireFinite(b);
  if (b.significand == 0) throw std::logic_error("model division by zero");
  mpz_class num = SignedSignificand(a);
  // Round needs a positive denominator, so the divisor's sign moves to the numerator.
  if (b.negative) num = -num;
  return Round(num, FromUnsigned(b.significand), a.exponent - b.exponent, format);
}

BinaryValue Add(const BinaryValue& a, const BinaryValue& b, const BinaryFormat& format) {
  RequireFinite(a);
  RequireFinite(b);
  // A zero's exponent says nothing about its size; leaving it out keeps it from setting the
  // alignment below.
  if (a.significand == 0) return Round(SignedSignificand(b), mpz_class(1), b.exponent, format);
  if (b.significand == 0) return Round(SignedSignificand(a), mpz_class(1), a.exponent, format);
  // Both operands are brought to the lower exponent, where they are whole numbers: 3 × 2^4 + 1 ×
  // 2^1 becomes (24 + 1) × 2^1 = 50.
  long low = a.exponent < b.exponent ? a.exponent : b.exponent;
  mpz_class sum = ShiftLeft(SignedSignificand(a), a.exponent - low) +
                  ShiftLeft(SignedSignificand(b), b.exponent - low);
  return Round(sum, mpz_class(1), low, format);
}

BinaryValue Subtract(const BinaryValue& a, const BinaryValue& b, const BinaryFormat& format) {
  return Add(a, Negate(b), format);
}

BinaryValue RoundTo(const BinaryValue& value, const BinaryFormat& format) {
  // Returned as it is, since an infinity has no significand to round.
  if (value.infinite) return value;
  return Round(SignedSignificand(value), mpz_class(1), value.exponent, format);
}

BinaryValue Negate(BinaryValue value) {
  value.negative = !value.negative;
  return value;
}

BinaryValue Absolute(BinaryValue value) {
  value.negative = false;
  return value;
}

BinaryValue FromInteger(long value) {
  BinaryValue result;
  result.negative = value < 0;
  // Negated as unsigned, because the most negative long has no positive counterpart and negating
  // it as signed would overflow.
  result.significand = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return result;
}

// Compares exact rationals, so 2 × 2^0 equals 1 × 2^1 and zeros of either sign are equal. Throws
// on an infinity.
int Compare(const BinaryValue& a, const BinaryValue& b) {
  int c = cmp(ToRational(a), ToRational(b));
  return (c > 0) - (c < 0);
}

bool SameValue(const BinaryValue& a, const BinaryValue& b) {
  // Settled before Compare, which would throw; infinities match only with the same sign.
  if (a.infinite || b.infinite) return a.infinite == b.infinite && a.negative == b.negative;
  return Compare(a, b) == 0;
}

// ---- Bit patterns --------------------------------------------------------------------

namespace {
constexpr long ExtendedBias = 16383;
constexpr long DoubleBias = 1023;

// Shifts a non-zero significand so that its leading bit is bit `top`.
void Normalise(uint64_t& significand, long& exponent, int top) {
  // Each shift is offset in the exponent, so the value is unchanged. A zero would loop for ever,
  // so both callers return for it first.
  while (significand >> top == 0) {
    significand <<= 1;
    --exponent;
  }
  while (significand >> top > 1) { // only for callers outside the rounded range
    if (significand & 1) throw std::logic_error("value not representable in the format");
    significand >>= 1;
    ++exponent;
  }
}
} // namespace

ExtendedPattern ToExtendedPattern(const BinaryValue& value) {
  uint16_t sign = value.negative ? 0x8000 : 0;
  if (value.infinite) return {0x8000000000000000ull, static_cast<uint16_t>(sign | 0x7FFF)};
  if (value.significand == 0) return {0, sign};
  uint64_t significand = value.significand;
  long exponent = value.exponent;
  Normalise(significand, exponent, 63);
  // The leading bit is now bit 63, so its power is exponent + 63. For 1 this is -63 + 63 + 16383 =
  // 0x3FFF.
  long biased = exponent + 63 + ExtendedBias;
  // Too large a value becomes an infinity, whereas one that would lose low bits throws.
  if (biased >= 0x7FFF) return {0x8000000000000000ull, static_cast<uint16_t>(sign | 0x7FFF)};
  if (biased <= 0) { // denormal: fixed exponent of the smallest normal, no integer bit
    long drop = 1 - biased;
    // The range test comes first because shifting a 64-bit value by 64 or more is undefined. Any
    // set bit that would be dropped throws, as rounding belongs to Round.
    if (drop >= 64 || (significand & ((uint64_t{1} << drop) - 1)) != 0) {
      throw std::logic_error("extended denormal not representable");
    }
    return {significand >> drop, sign};
  }
  return {significand, static_cast<uint16_t>(sign | biased)};
}

uint64_t ToDoubleBits(const BinaryValue& value) {
  uint64_t sign = value.negative ? 0x8000000000000000ull : 0;
  if (value.infinite) return sign | 0x7FF0000000000000ull;
  if (value.significand == 0) return sign;
  uint64_t significand = value.significand;
  long exponent = value.exponent;
  Normalise(significand, exponent, 52);
  long biased = exponent + 52 + DoubleBias;
  if (biased >= 0x7FF) return sign | 0x7FF0000000000000ull;
  if (biased <= 0) {
    long drop = 1 - biased;
    // The significand has 53 bits here, so a drop of 53 would leave none of it.
    if (drop >= 53 || (significand & ((uint64_t{1} << drop) - 1)) != 0) {
      throw std::logic_error("double subnormal not representable");
    }
    return sign | (significand >> drop);
  }
  // The mask removes bit 52, which the double format implies rather than stores. For 1 the field
  // is 1023, giving 3FF0000000000000.
  return sign | (static_cast<uint64_t>(biased) << 52) | (significand & 0x000FFFFFFFFFFFFFull);
}

// An exponent field of all ones marks NaNs as well as infinities, so both count as not finite.
bool IsFiniteExtended(const ExtendedPattern& pattern) { return (pattern.signExponent & 0x7FFF) != 0x7FFF; }
bool IsFiniteDouble(uint64_t bits) { return ((bits >> 52) & 0x7FF) != 0x7FF; }

BinaryValue FromExtendedPattern(const ExtendedPattern& pattern) {
  if (!IsFiniteExtended(pattern)) throw std::logic_error("not a finite extended pattern");
  long field = pattern.signExponent & 0x7FFF;
  BinaryValue value;
  value.negative = (pattern.signExponent & 0x8000) != 0;
  value.significand = pattern.significand;
  // Denormals share the exponent of the smallest normal.
  value.exponent = (field == 0 ? 1 : field) - ExtendedBias - 63;
  return value;
}

BinaryValue FromDoubleBits(uint64_t bits) {
  if (!IsFiniteDouble(bits)) throw std::logic_error("not a finite double pattern");
  long field = static_cast<long>((bits >> 52) & 0x7FF);
  BinaryValue value;
  value.negative = (bits >> 63) != 0;
  value.significand = bits & 0x000FFFFFFFFFFFFFull;
  // Puts back the implied leading bit; subnormals have none and use the exponent of field 1, so
  // their unit is 2^-1074.
  if (field != 0) value.significand |= uint64_t{1} << 52;
  value.exponent = (field == 0 ? 1 : field) - DoubleBias - 52;
  return value;
}

// Relies on the x87 layout in little-endian order: 8 bytes of significand, then 2 of sign and
// exponent. Padding after these ten bytes is ignored.
ExtendedPattern PatternOf(long double value) {
  ExtendedPattern pattern;
  std::memcpy(&pattern.significand, &value, 8);
  std::memcpy(&pattern.signExponent, reinterpret_cast<const char*>(&value) + 8, 2);
  return pattern;
}

long double LongDoubleOf(const ExtendedPattern& pattern) {
  long double value;
  // Clears the padding too, which the two copies below do not reach.
  std::memset(&value, 0, sizeof value);
  std::memcpy(&value, &pattern.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &pattern.signExponent, 2);
  return value;
}

uint64_t BitsOf(double value) {
  uint64_t bits;
  // Copies the representation without converting, so the sign of a zero survives.
  std::memcpy(&bits, &value, 8);
  return bits;
}

double DoubleOf(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

std::string Describe(const ExtendedPattern& pattern) {
  // The text needs 16 + 1 + 4 digits and separator plus the terminator, 22 in all.
  char text[40];
  std::snprintf(text, sizeof text, "%016llX:%04X", static_cast<unsigned long long>(pattern.significand),
                pattern.signExponent);
  return text;
}

std::string DescribeDouble(uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(bits));
  return text;
}

} // namespace model
