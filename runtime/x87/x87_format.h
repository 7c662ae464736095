// The x87 extended format and the unit's control and status words: the one place their
// numbers are spelled. The bottom layer: it includes nothing of the project's, and every
// layer that handles extended values or the unit may include it.
#pragma once

#include <cstdint>

// Whether the compiler's long double is this format, computed by the x87 unit: on x86-64
// and on 32-bit x86 (where it is stored in 12 bytes, the same 10 first).
#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
#define GENDATA_LONG_DOUBLE_IS_X87 1
#else
#define GENDATA_LONG_DOUBLE_IS_X87 0
#endif

namespace x87 {

// The 80-bit format: sign, 15-bit biased exponent, 64-bit significand whose bit 63 is the
// explicit integer bit.
inline constexpr int ExponentBias = 16383;
inline constexpr uint16_t SignBit = 0x8000;          // in the sign-and-exponent field
inline constexpr uint16_t ExponentMask = 0x7FFF;     // the biased exponent
inline constexpr uint16_t SpecialExponent = 0x7FFF;  // infinities and NaNs
inline constexpr uint64_t IntegerBit = 1ull << 63;

// Exception bits: raised in the status word, masked in the control word.
inline constexpr uint16_t InvalidOperation = 0x01;
inline constexpr uint16_t DenormalOperand = 0x02;
inline constexpr uint16_t ZeroDivide = 0x04;
inline constexpr uint16_t Overflow = 0x08;
inline constexpr uint16_t Underflow = 0x10;
inline constexpr uint16_t Precision = 0x20;
inline constexpr uint16_t AllExceptions = 0x3F;

// The precision (bits 8-9) and rounding (bits 10-11) fields of the control word.
inline constexpr uint16_t PrecisionAndRounding = 0x0F00;

// Extended precision, round to nearest, traps for invalid operation, division by zero
// and overflow: the word the run executes with.
inline constexpr uint16_t RunControl = 0x1332;
// Extended precision, round to nearest, every exception masked: the unit's reset word.
inline constexpr uint16_t MaskedControl = 0x037F;

static_assert((RunControl & PrecisionAndRounding) == (MaskedControl & PrecisionAndRounding),
              "the run and the masked sections compute alike");

} // namespace x87
