// The extended real: every expression of the program is evaluated in it.
#pragma once

#include <cfloat>
#include <cstdint>

// x87 80-bit format: sign, 15-bit exponent (bias 16383), 64-bit significand with an
// explicit integer bit. Until a software layer exists, only the hardware type will do.
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381,
              "gendata needs long double to be the x87 80-bit extended format");
static_assert(FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 2,
              "double arithmetic must not be evaluated in a wider format behind our back");

using Extended = long double;

// The stored fields of an extended value (little-endian x86 layout).
struct ExtendedBits {
  uint64_t significand;  // bit 63 is the explicit integer bit
  uint16_t signExponent; // bit 15 sign, bits 0-14 biased exponent
};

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

// arctan(y / x) for 0 <= y, 0 < x, evaluated by the unit without forming the quotient.
inline Extended PartialArctan(Extended y, Extended x) {
  Extended result;
  __asm__("fpatan" : "=t"(result) : "0"(x), "u"(y) : "st(1)");
  return result;
}
