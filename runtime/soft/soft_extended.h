// The extended real in software, for targets whose long double is not the x87 format
// (and, by option, on x86-64 to test it against the hardware).
//
// The same 80-bit format: sign, 15-bit exponent (bias 16383), 64-bit significand with an
// explicit integer bit. Every operation rounds to nearest, ties to even, at 64 bits, and
// raises the x87 exception flags in the unit's own status word; an exception unmasked in
// the unit's control word ends the run through the arithmetic-fault path, at the caller of
// the operation. The control word's precision and rounding fields are kept but not
// applied: the program computes only at 64 bits rounding to nearest. Operands are classed
// as the x87 classes them: unnormals, pseudo-NaNs and pseudo-infinities are invalid;
// pseudo-denormals are read as denormals.
#pragma once

#include <cstdint>

#include "runtime/x87/x87_format.h"

struct SoftExtended {
  uint64_t significand;  // bit 63 is the explicit integer bit
  uint16_t signExponent; // bit 15 sign, bits 0-14 biased exponent

  SoftExtended() = default;
  constexpr SoftExtended(uint64_t s, uint16_t se, int) : significand(s), signExponent(se) {}
  // Exact: every value of these types is an extended value.
  constexpr SoftExtended(int value);
  constexpr SoftExtended(long value);
  constexpr SoftExtended(long long value);
  constexpr SoftExtended(unsigned value);
  constexpr SoftExtended(unsigned long value);
  constexpr SoftExtended(unsigned long long value);
  SoftExtended(float value);
  SoftExtended(double value);
#if GENDATA_LONG_DOUBLE_IS_X87
  // Where long double is the hardware format, the two share their bits (for tests).
  SoftExtended(long double value);
  explicit operator long double() const;
#endif
  // Rounds to nearest; overflow, underflow and a signalling NaN raise as a store does.
  explicit operator double() const;

  SoftExtended operator-() const { return SoftExtended(significand, static_cast<uint16_t>(signExponent ^ x87::SignBit), 0); }
  SoftExtended& operator+=(SoftExtended other);
  SoftExtended& operator-=(SoftExtended other);
  SoftExtended& operator*=(SoftExtended other);
  SoftExtended& operator/=(SoftExtended other);
};

// The operations. Each reads the unit's control word and raises into its status word.
SoftExtended SoftAdd(SoftExtended a, SoftExtended b);
SoftExtended SoftSubtract(SoftExtended a, SoftExtended b);
SoftExtended SoftMultiply(SoftExtended a, SoftExtended b);
SoftExtended SoftDivide(SoftExtended a, SoftExtended b);
constexpr SoftExtended SoftFromMagnitude(bool negative, uint64_t magnitude) {
  if (magnitude == 0) return SoftExtended(0, 0, 0);
  const int shift = __builtin_clzll(magnitude);
  return SoftExtended(magnitude << shift, static_cast<uint16_t>((negative ? x87::SignBit : 0) | (x87::ExponentBias + 63 - shift)), 0);
}
constexpr SoftExtended SoftFromInteger(int64_t value) {
  return value < 0 ? SoftFromMagnitude(true, 0 - static_cast<uint64_t>(value))
                   : SoftFromMagnitude(false, static_cast<uint64_t>(value));
}
SoftExtended SoftFromDouble(double value);
double SoftToDouble(SoftExtended value);
// Nearest integer, ties to even; NaNs and infinities unchanged.
SoftExtended SoftRoundToInteger(SoftExtended value);
// Nearest integer, ties to even; NaN or out of the int64 range is invalid and gives
// INT64_MIN (the integer indefinite) when masked.
int64_t SoftToInteger(SoftExtended value);
// arctan(y / x) without forming the quotient, for 0 <= y and 0 < x (infinities allowed).
SoftExtended SoftPartialArctan(SoftExtended y, SoftExtended x);

// Comparison: quiet for == and !=; <, <=, > and >= are invalid on a NaN operand.
enum class SoftOrder : uint8_t { Less, Equal, Greater, Unordered };
SoftOrder SoftCompare(SoftExtended a, SoftExtended b, bool signalling);

// The unit's control and status words, in the x87 layout. Reset: control 037Fh, status 0.
// Each thread has its own, and its own trap handler (SetSoftUnitTrap), as each has its
// own x87 registers.
uint16_t SoftUnitControl();
void SetSoftUnitControl(uint16_t control);
uint16_t SoftUnitStatus();
void ClearSoftUnitExceptions();

// Where an exception unmasked in the control word goes: the unmasked exception bits and
// the code that asked for the operation. It must not return (an operation cannot resume);
// without one, or when it returns, the process ends abnormally.
using SoftUnitTrap = void (*)(uint16_t unmasked, const void* address);
void SetSoftUnitTrap(SoftUnitTrap handler);

constexpr SoftExtended::SoftExtended(int value) : SoftExtended(SoftFromInteger(value)) {}
constexpr SoftExtended::SoftExtended(long value) : SoftExtended(SoftFromInteger(value)) {}
constexpr SoftExtended::SoftExtended(long long value) : SoftExtended(SoftFromInteger(value)) {}
constexpr SoftExtended::SoftExtended(unsigned value) : SoftExtended(SoftFromInteger(value)) {}
constexpr SoftExtended::SoftExtended(unsigned long value) : SoftExtended(SoftFromMagnitude(false, value)) {}
constexpr SoftExtended::SoftExtended(unsigned long long value) : SoftExtended(SoftFromMagnitude(false, value)) {}

// Inlined at every optimisation level, so that a trap names the code using the operator.
#define SOFT_EXTENDED_OPERATOR [[gnu::always_inline]] inline
SOFT_EXTENDED_OPERATOR SoftExtended::SoftExtended(float value) : SoftExtended(SoftFromDouble(value)) {}
SOFT_EXTENDED_OPERATOR SoftExtended::SoftExtended(double value) : SoftExtended(SoftFromDouble(value)) {}
SOFT_EXTENDED_OPERATOR SoftExtended::operator double() const { return SoftToDouble(*this); }

SOFT_EXTENDED_OPERATOR SoftExtended operator+(SoftExtended a, SoftExtended b) { return SoftAdd(a, b); }
SOFT_EXTENDED_OPERATOR SoftExtended operator-(SoftExtended a, SoftExtended b) { return SoftSubtract(a, b); }
SOFT_EXTENDED_OPERATOR SoftExtended operator*(SoftExtended a, SoftExtended b) { return SoftMultiply(a, b); }
SOFT_EXTENDED_OPERATOR SoftExtended operator/(SoftExtended a, SoftExtended b) { return SoftDivide(a, b); }
SOFT_EXTENDED_OPERATOR SoftExtended& SoftExtended::operator+=(SoftExtended other) { return *this = SoftAdd(*this, other); }
SOFT_EXTENDED_OPERATOR SoftExtended& SoftExtended::operator-=(SoftExtended other) { return *this = SoftSubtract(*this, other); }
SOFT_EXTENDED_OPERATOR SoftExtended& SoftExtended::operator*=(SoftExtended other) { return *this = SoftMultiply(*this, other); }
SOFT_EXTENDED_OPERATOR SoftExtended& SoftExtended::operator/=(SoftExtended other) { return *this = SoftDivide(*this, other); }

SOFT_EXTENDED_OPERATOR bool operator==(SoftExtended a, SoftExtended b) { return SoftCompare(a, b, false) == SoftOrder::Equal; }
SOFT_EXTENDED_OPERATOR bool operator!=(SoftExtended a, SoftExtended b) { return SoftCompare(a, b, false) != SoftOrder::Equal; }
SOFT_EXTENDED_OPERATOR bool operator<(SoftExtended a, SoftExtended b) { return SoftCompare(a, b, true) == SoftOrder::Less; }
SOFT_EXTENDED_OPERATOR bool operator>(SoftExtended a, SoftExtended b) { return SoftCompare(a, b, true) == SoftOrder::Greater; }
SOFT_EXTENDED_OPERATOR bool operator<=(SoftExtended a, SoftExtended b) {
  const SoftOrder order = SoftCompare(a, b, true);
  return order == SoftOrder::Less || order == SoftOrder::Equal;
}
SOFT_EXTENDED_OPERATOR bool operator>=(SoftExtended a, SoftExtended b) {
  const SoftOrder order = SoftCompare(a, b, true);
  return order == SoftOrder::Greater || order == SoftOrder::Equal;
}

#undef SOFT_EXTENDED_OPERATOR
