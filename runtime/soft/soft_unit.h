// Private to the software extended unit: unpacked operands, rounding, the status word.
#pragma once

#include <cstdint>

#include "runtime/soft/soft_extended.h"
#include "runtime/soft/wide.h"
#include "runtime/x87/x87_format.h"

namespace soft {

inline constexpr int Bias = x87::ExponentBias;
inline constexpr uint16_t MaxExponentField = x87::SpecialExponent;

using x87::InvalidOperation;
using x87::DenormalOperand;
using x87::ZeroDivide;
using x87::Overflow;
using x87::Underflow;
using x87::Precision;

enum class Kind : uint8_t { Zero, Finite, Infinity, QuietNaN, SignallingNaN, Unsupported };

// A finite non-zero operand is (-1)^negative * significand * 2^(exponent - 63) with bit 63
// of significand set: denormals and pseudo-denormals arrive normalised, with `denormal`.
struct Unpacked {
  Kind kind;
  bool negative;
  bool denormal;
  int32_t exponent;
  uint64_t significand;
};

Unpacked Unpack(SoftExtended value);

inline constexpr SoftExtended Pack(bool negative, uint16_t exponentField, uint64_t significand) {
  return SoftExtended(significand, static_cast<uint16_t>((negative ? x87::SignBit : 0) | exponentField), 0);
}
inline constexpr SoftExtended Infinity(bool negative) { return Pack(negative, MaxExponentField, 1ull << 63); }
inline constexpr SoftExtended Zero(bool negative) { return Pack(negative, 0, 0); }
// The default NaN an invalid operation delivers when masked.
inline constexpr SoftExtended Indefinite = Pack(true, MaxExponentField, 0xC000000000000000ull);

// Rounds (-1)^negative * significand * 2^(exponent - 127), plus a non-zero amount below
// significand's last bit when `sticky`, to nearest, ties to even, at 64 bits, denormal or
// infinite as the range requires. significand must not be zero. Adds Precision, Underflow
// (tiny before rounding and inexact) and Overflow to `raised`.
SoftExtended RoundPack(bool negative, int32_t exponent, Wide significand, bool sticky, uint16_t& raised);

bool IsNaNOrUnsupported(const Unpacked& u);
// Of two operands at least one of which is a NaN or unsupported, the x87 result: the
// indefinite for an unsupported operand; a quiet NaN over a signalling one, else the larger
// significand, else the positive one, quieted. Adds invalid to `raised` where it is due.
SoftExtended PropagateNaN(SoftExtended a, const Unpacked& ua, SoftExtended b, const Unpacked& ub, uint16_t& raised);

// Adds `raised` to the status word; an exception unmasked in the control word goes to the
// trap handler (see SetSoftUnitTrap) with `address`, the code that asked for the operation.
void Raise(uint16_t raised, const void* address);

} // namespace soft
