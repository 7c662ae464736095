// The extended real: every expression of the program is evaluated in it.
//
// x87 80-bit format: sign, 15-bit exponent (bias 16383), 64-bit significand with an
// explicit integer bit. Where long double is that format the hardware computes it; elsewhere,
// or when GENDATA_SOFT_EXTENDED is defined, the software unit does, bit for bit alike.
#pragma once

#include <cfloat>
#include <cstdint>

#include "runtime/x87/x87_format.h"

// A double is rounded to double wherever it is stored, never held wider: on 32-bit x86
// that takes SSE2 arithmetic (-msse2 -mfpmath=sse), which the build selects there.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not be evaluated in a wider format behind our back");

#if !defined(GENDATA_SOFT_EXTENDED) && !GENDATA_LONG_DOUBLE_IS_X87
#error "long double is not the x87 format here: build with GENDATA_SOFT_EXTENDED"
#endif

// The stored fields of an extended value (little-endian x86 layout).
struct ExtendedBits {
  uint64_t significand;  // bit 63 is the explicit integer bit
  uint16_t signExponent; // bit 15 sign, bits 0-14 biased exponent
};

#if defined(GENDATA_SOFT_EXTENDED)

#include "runtime/soft/soft_extended.h"

using Extended = SoftExtended;

inline ExtendedBits BitsOf(Extended value) { return ExtendedBits{value.significand, value.signExponent}; }
constexpr Extended ExtendedFromBits(uint64_t significand, uint16_t signExponent) {
  return SoftExtended(significand, signExponent, 0);
}
// significand * 2^exponent, which must be a normal extended value.
constexpr Extended MakeExtended(uint64_t significand, int exponent) {
  const int shift = __builtin_clzll(significand);
  return SoftExtended(significand << shift, static_cast<uint16_t>(x87::ExponentBias + 63 - shift + exponent), 0);
}

inline bool IsNaN(Extended value) {
  return (value.signExponent & x87::ExponentMask) == x87::SpecialExponent && (value.significand << 1) != 0;
}
inline bool SignBit(Extended value) { return (value.signExponent & x87::SignBit) != 0; }

// arctan(y / x) for 0 <= y, 0 < x, without forming the quotient.
[[gnu::always_inline]] inline Extended PartialArctan(Extended y, Extended x) { return SoftPartialArctan(y, x); }
// Nearest integer, ties to even.
[[gnu::always_inline]] inline Extended RoundToInteger(Extended value) { return SoftRoundToInteger(value); }
// Nearest integer as int64; invalid outside its range.
[[gnu::always_inline]] inline int64_t ToInteger(Extended value) { return SoftToInteger(value); }

#else

using Extended = long double;

inline ExtendedBits BitsOf(Extended value) {
  ExtendedBits bits;
  __builtin_memcpy(&bits.significand, &value, 8);
  __builtin_memcpy(&bits.signExponent, reinterpret_cast<const char*>(&value) + 8, 2);
  return bits;
}

inline Extended ExtendedFromBits(uint64_t significand, uint16_t signExponent) {
  Extended value = 0;
  __builtin_memcpy(&value, &significand, 8);
  __builtin_memcpy(reinterpret_cast<char*>(&value) + 8, &signExponent, 2);
  return value;
}

// significand * 2^exponent, which must be a normal extended value: exact, as every
// factor is a power of two.
constexpr Extended MakeExtended(uint64_t significand, int exponent) {
  Extended value = static_cast<Extended>(significand);
  Extended factor = exponent < 0 ? 0.5L : 2.0L;
  for (unsigned n = static_cast<unsigned>(exponent < 0 ? -exponent : exponent); n != 0; n >>= 1) {
    if (n & 1) value *= factor;
    if (n > 1) factor *= factor;
  }
  return value;
}

inline bool IsNaN(Extended value) { return __builtin_isnan(value); }
inline bool SignBit(Extended value) { return __builtin_signbit(value); }

inline Extended PartialArctan(Extended y, Extended x) {
  Extended result;
  __asm__("fpatan" : "=t"(result) : "0"(x), "u"(y) : "st(1)");
  return result;
}

inline Extended RoundToInteger(Extended value) {
  __asm__("frndint" : "+t"(value));
  return value;
}

inline int64_t ToInteger(Extended value) {
  int64_t result;
  __asm__("fistpll %0" : "=m"(result) : "t"(value) : "st");
  return result;
}

#endif
