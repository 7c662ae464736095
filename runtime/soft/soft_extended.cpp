// The software extended unit: operand classes, rounding, and the operations of the
// program (the arctangent is in soft_arctan.cpp).
//
// NaN results follow the x87 (see PropagateNaN): a signalling NaN is quieted and raises
// invalid; an unsupported encoding, or an operation with no meaningful result, delivers
// the indefinite.
#include "runtime/soft/soft_unit.h"

namespace soft {
namespace {

// The unit's state. Each thread has a unit of its own, as each has its own x87
// registers, and with it its own trap handler, so threads can compute at once (dtaview
// formats rows on several; the library replays runs on several, each giving its unit
// the run-time's handler for the run).
struct UnitState {
  uint16_t control = x87::MaskedControl;
  uint16_t status = 0;
  SoftUnitTrap trapHandler = nullptr;
};
thread_local UnitState Unit;

using x87::IntegerBit;
constexpr uint64_t QuietBit = 1ull << 62;

int LeadingZeros(Wide value) {
  const uint64_t high = static_cast<uint64_t>(value >> 64);
  return high != 0 ? __builtin_clzll(high) : 64 + __builtin_clzll(static_cast<uint64_t>(value));
}

// Shifts right by `count` (any non-negative amount), folding lost bits into `sticky`.
Wide ShiftRightSticky(Wide value, int count, bool& sticky) {
  if (count == 0) return value;
  if (count >= 128) {
    sticky |= value != 0;
    return 0;
  }
  sticky |= (value & ((Wide{1} << count) - 1)) != 0;
  return value >> count;
}

uint16_t DenormalOperands(const Unpacked& a, const Unpacked& b) {
  return (a.denormal || b.denormal) ? DenormalOperand : 0;
}

// Sum of two finite non-zero operands (signs already applied).
SoftExtended AddFinite(Unpacked a, Unpacked b, uint16_t& raised) {
  // Order by magnitude: a is the larger.
  if (b.exponent > a.exponent || (b.exponent == a.exponent && b.significand > a.significand)) {
    const Unpacked t = a;
    a = b;
    b = t;
  }
  bool sticky = false;
  const Wide big = Wide{a.significand} << 64;
  const Wide small = ShiftRightSticky(Wide{b.significand} << 64, a.exponent - b.exponent, sticky);
  int32_t exponent = a.exponent;
  Wide sum;
  if (a.negative == b.negative) {
    sum = big + small;
    if (sum < big) { // carry out of bit 127
      sticky |= (sum & 1) != 0;
      sum = (sum >> 1) | (Wide{1} << 127);
      ++exponent;
    }
  } else {
    // Exact difference less the part of b below the window: the borrow keeps it exact.
    sum = big - small - (sticky ? 1 : 0);
    if (sum == 0 && !sticky) return Zero(false);
  }
  return RoundPack(a.negative, exponent, sum, sticky, raised);
}

Unpacked UnpackDouble(double value, bool& signalling) {
  uint64_t bits;
  __builtin_memcpy(&bits, &value, 8);
  Unpacked u{};
  u.negative = (bits >> 63) != 0;
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((1ull << 52) - 1);
  signalling = false;
  if (field == 0x7FF) {
    u.kind = fraction == 0 ? Kind::Infinity : Kind::QuietNaN;
    signalling = fraction != 0 && (fraction & (1ull << 51)) == 0;
    u.significand = IntegerBit | (fraction << 11);
    return u;
  }
  if (field == 0 && fraction == 0) {
    u.kind = Kind::Zero;
    return u;
  }
  u.kind = Kind::Finite;
  if (field == 0) {
    const int shift = __builtin_clzll(fraction);
    u.significand = fraction << shift;
    u.exponent = -1022 - (shift - 11);
    u.denormal = true;
  } else {
    u.significand = IntegerBit | (fraction << 11);
    u.exponent = field - 1023;
  }
  return u;
}

SoftExtended Quieted(SoftExtended nan) {
  return SoftExtended(nan.significand | QuietBit, nan.signExponent, 0);
}

} // namespace

SoftExtended PropagateNaN(SoftExtended a, const Unpacked& ua, SoftExtended b, const Unpacked& ub,
                          uint16_t& raised) {
  if (ua.kind == Kind::Unsupported || ub.kind == Kind::Unsupported) {
    raised |= InvalidOperation;
    return Indefinite;
  }
  if (ua.kind == Kind::SignallingNaN || ub.kind == Kind::SignallingNaN) raised |= InvalidOperation;
  const bool aNaN = ua.kind == Kind::QuietNaN || ua.kind == Kind::SignallingNaN;
  const bool bNaN = ub.kind == Kind::QuietNaN || ub.kind == Kind::SignallingNaN;
  if (aNaN && bNaN) {
    if (ua.kind != ub.kind) return ua.kind == Kind::QuietNaN ? a : b;
    if (a.significand != b.significand) return Quieted(a.significand > b.significand ? a : b);
    return Quieted((a.signExponent & x87::SignBit) == 0 ? a : b); // equal: the positive one
  }
  return Quieted(aNaN ? a : b);
}

bool IsNaNOrUnsupported(const Unpacked& u) {
  return u.kind == Kind::QuietNaN || u.kind == Kind::SignallingNaN || u.kind == Kind::Unsupported;
}

Unpacked Unpack(SoftExtended value) {
  Unpacked u{};
  u.negative = (value.signExponent & x87::SignBit) != 0;
  const int field = value.signExponent & MaxExponentField;
  const uint64_t s = value.significand;
  if (field == MaxExponentField) {
    if ((s & IntegerBit) == 0) {
      u.kind = Kind::Unsupported; // pseudo-infinity or pseudo-NaN
    } else if ((s << 1) == 0) {
      u.kind = Kind::Infinity;
    } else {
      u.kind = (s & QuietBit) != 0 ? Kind::QuietNaN : Kind::SignallingNaN;
    }
    return u;
  }
  if (field == 0) {
    if (s == 0) {
      u.kind = Kind::Zero;
      return u;
    }
    const int shift = __builtin_clzll(s);
    u.kind = Kind::Finite;
    u.denormal = true;
    u.significand = s << shift;
    u.exponent = 1 - Bias - shift;
    return u;
  }
  if ((s & IntegerBit) == 0) {
    u.kind = Kind::Unsupported; // unnormal
    return u;
  }
  u.kind = Kind::Finite;
  u.significand = s;
  u.exponent = field - Bias;
  return u;
}

SoftExtended RoundPack(bool negative, int32_t exponent, Wide significand, bool sticky, uint16_t& raised) {
  // Normalise: bit 127 set, the value unchanged.
  const int shift = LeadingZeros(significand);
  significand <<= shift;
  exponent -= shift;

  int32_t field = exponent + Bias;
  // Tiny as the x87 judges it: below the smallest normal after rounding to 64 bits with
  // an unbounded exponent. Only a field-0 value of 64 one bits and a round bit escapes.
  const bool tiny = field < 0 || (field == 0 && !(static_cast<uint64_t>(significand >> 64) == ~0ull &&
                                                 (static_cast<uint64_t>(significand) >> 63) != 0));
  // A result below the smallest normal keeps the bits at and above the denormal's last
  // place: 2^(1 - Bias - 63).
  if (field < 1) {
    significand = ShiftRightSticky(significand, 1 - field, sticky);
    field = 1;
  }
  uint64_t high = static_cast<uint64_t>(significand >> 64);
  const uint64_t low = static_cast<uint64_t>(significand);
  const bool half = (low >> 63) != 0;
  const bool rest = (low << 1) != 0 || sticky;
  if (half || rest) {
    raised |= Precision;
    if (tiny) raised |= Underflow;
  }
  if (half && (rest || (high & 1) != 0)) {
    ++high;
    if (high == 0) { // carried out of the significand
      high = IntegerBit;
      ++field;
    }
  }
  if (field >= MaxExponentField) {
    raised |= Overflow | Precision;
    return Infinity(negative);
  }
  // A denormal that rounded up into the integer bit is the smallest normal (field 1).
  if ((high & IntegerBit) == 0) field = 0;
  return Pack(negative, static_cast<uint16_t>(field), high);
}

void Raise(uint16_t raised, const void* address) {
  Unit.status = static_cast<uint16_t>(Unit.status | raised);
  const uint16_t unmasked = raised & ~Unit.control & x87::AllExceptions;
  if (unmasked == 0) return;
  if (Unit.trapHandler != nullptr) Unit.trapHandler(unmasked, address);
  // No handler (or one that returned): a trap cannot resume the operation.
  __builtin_trap();
}

} // namespace soft

using namespace soft;

uint16_t SoftUnitControl() { return Unit.control; }
void SetSoftUnitControl(uint16_t control) { Unit.control = control; }
uint16_t SoftUnitStatus() { return Unit.status; }
void ClearSoftUnitExceptions() { Unit.status = 0; }
void SetSoftUnitTrap(SoftUnitTrap handler) { Unit.trapHandler = handler; }

namespace {

enum class Operation : uint8_t { Add, Subtract, Multiply, Divide };

SoftExtended Arithmetic(Operation operation, SoftExtended a, SoftExtended b, const void* caller) {
  Unpacked ua = Unpack(a);
  Unpacked ub = Unpack(b);
  if (operation == Operation::Subtract) ub.negative = !ub.negative;
  uint16_t raised = 0;
  SoftExtended result;
  if (IsNaNOrUnsupported(ua) || IsNaNOrUnsupported(ub)) {
    result = PropagateNaN(a, ua, b, ub, raised);
  } else {
    raised |= DenormalOperands(ua, ub);
    const bool sign = ua.negative != ub.negative; // of a product or quotient
    switch (operation) {
    case Operation::Add:
    case Operation::Subtract:
      if (ua.kind == Kind::Infinity || ub.kind == Kind::Infinity) {
        if (ua.kind == Kind::Infinity && ub.kind == Kind::Infinity && ua.negative != ub.negative) {
          raised |= InvalidOperation;
          result = Indefinite;
        } else {
          result = Infinity(ua.kind == Kind::Infinity ? ua.negative : ub.negative);
        }
      } else if (ua.kind == Kind::Zero && ub.kind == Kind::Zero) {
        result = Zero(ua.negative && ub.negative);
      } else if (ua.kind == Kind::Zero || ub.kind == Kind::Zero) {
        // The other operand, re-encoded as the unit rounds it (a pseudo-denormal
        // becomes normal).
        const Unpacked& u = ua.kind == Kind::Zero ? ub : ua;
        result = RoundPack(u.negative, u.exponent, Wide{u.significand} << 64, false, raised);
      } else {
        result = AddFinite(ua, ub, raised);
      }
      break;
    case Operation::Multiply:
      if (ua.kind == Kind::Infinity || ub.kind == Kind::Infinity) {
        if (ua.kind == Kind::Zero || ub.kind == Kind::Zero) {
          raised |= InvalidOperation;
          result = Indefinite;
        } else {
          result = Infinity(sign);
        }
      } else if (ua.kind == Kind::Zero || ub.kind == Kind::Zero) {
        result = Zero(sign);
      } else {
        const Wide product = Wide{ua.significand} * ub.significand;
        result = RoundPack(sign, ua.exponent + ub.exponent + 1, product, false, raised);
      }
      break;
    case Operation::Divide:
      if (ua.kind == Kind::Infinity) {
        if (ub.kind == Kind::Infinity) {
          raised |= InvalidOperation;
          result = Indefinite;
        } else {
          result = Infinity(sign);
        }
      } else if (ub.kind == Kind::Infinity) {
        result = Zero(sign);
      } else if (ub.kind == Kind::Zero) {
        if (ua.kind == Kind::Zero) {
          raised |= InvalidOperation;
          result = Indefinite;
        } else {
          raised = ZeroDivide; // detected before a denormal dividend is
          result = Infinity(sign);
        }
      } else if (ua.kind == Kind::Zero) {
        result = Zero(sign);
      } else {
        // sa * 2^63 / sb < 2^64: two steps of long division give 128 quotient bits.
        const Wide numerator = Wide{ua.significand} << 63;
        const uint64_t high = static_cast<uint64_t>(numerator / ub.significand);
        const Wide remainder = numerator % ub.significand;
        const Wide next = remainder << 64;
        const uint64_t low = static_cast<uint64_t>(next / ub.significand);
        const bool sticky = next % ub.significand != 0;
        // sa / sb * 2^(ea - eb) = quotient * 2^(ea - eb - 127)
        result = RoundPack(sign, ua.exponent - ub.exponent, (Wide{high} << 64) | low, sticky, raised);
      }
      break;
    }
  }
  if (raised != 0) Raise(raised, caller);
  return result;
}

} // namespace

SoftExtended SoftAdd(SoftExtended a, SoftExtended b) {
  return Arithmetic(Operation::Add, a, b, __builtin_return_address(0));
}
SoftExtended SoftSubtract(SoftExtended a, SoftExtended b) {
  return Arithmetic(Operation::Subtract, a, b, __builtin_return_address(0));
}
SoftExtended SoftMultiply(SoftExtended a, SoftExtended b) {
  return Arithmetic(Operation::Multiply, a, b, __builtin_return_address(0));
}
SoftExtended SoftDivide(SoftExtended a, SoftExtended b) {
  return Arithmetic(Operation::Divide, a, b, __builtin_return_address(0));
}

SoftExtended SoftFromDouble(double value) {
  bool signalling = false;
  const Unpacked u = UnpackDouble(value, signalling);
  uint16_t raised = 0;
  SoftExtended result;
  switch (u.kind) {
  case Kind::Zero: result = Zero(u.negative); break;
  case Kind::Infinity: result = Infinity(u.negative); break;
  case Kind::QuietNaN:
    result = Pack(u.negative, MaxExponentField, u.significand | QuietBit);
    if (signalling) raised |= InvalidOperation;
    break;
  default:
    result = Pack(u.negative, static_cast<uint16_t>(u.exponent + Bias), u.significand);
    if (u.denormal) raised |= DenormalOperand;
    break;
  }
  if (raised != 0) Raise(raised, __builtin_return_address(0));
  return result;
}

double SoftToDouble(SoftExtended value) {
  const Unpacked u = Unpack(value);
  uint16_t raised = 0;
  uint64_t bits = 0;
  const uint64_t sign = u.negative ? 1ull << 63 : 0;
  switch (u.kind) {
  case Kind::Zero: bits = sign; break;
  case Kind::Infinity: bits = sign | 0x7FF0000000000000ull; break;
  case Kind::Unsupported:
    raised |= InvalidOperation;
    bits = 0xFFF8000000000000ull;
    break;
  case Kind::SignallingNaN:
  case Kind::QuietNaN:
    if (u.kind == Kind::SignallingNaN) raised |= InvalidOperation;
    bits = sign | 0x7FF8000000000000ull | ((value.significand >> 11) & ((1ull << 52) - 1));
    break;
  case Kind::Finite: {
    // A store takes a denormal without the denormal-operand flag.
    // Keep 53 bits, or fewer where the result is a double denormal (exponent < -1022).
    int drop = 11;
    const bool belowNormal = u.exponent < -1022;
    if (belowNormal) drop += -1022 - u.exponent;
    // Tiny after rounding to 53 bits with an unbounded exponent, as the x87 judges it.
    const bool tiny = u.exponent < -1023 || (u.exponent == -1023 && (u.significand >> 10) != (~0ull >> 10));
    uint64_t kept;
    bool half, rest;
    if (drop >= 64) {
      kept = 0;
      half = drop == 64 && (u.significand >> 63) != 0;
      rest = drop == 64 ? (u.significand << 1) != 0 : true;
    } else {
      kept = u.significand >> drop;
      half = ((u.significand >> (drop - 1)) & 1) != 0;
      rest = (u.significand & ((1ull << (drop - 1)) - 1)) != 0;
    }
    if (half || rest) {
      raised |= Precision;
      if (tiny) raised |= Underflow;
    }
    if (half && (rest || (kept & 1) != 0)) ++kept;
    int field;
    if (belowNormal) {
      // kept counts units of 2^-1074; reaching 2^52 is the smallest normal.
      field = (kept >> 52) != 0 ? 1 : 0;
      bits = sign | (static_cast<uint64_t>(field) << 52) | (kept & ((1ull << 52) - 1));
    } else {
      field = u.exponent + 1023;
      if ((kept >> 53) != 0) { // rounded up to the next power of two
        kept >>= 1;
        ++field;
      }
      if (field >= 0x7FF) {
        raised |= Overflow | Precision;
        bits = sign | 0x7FF0000000000000ull;
      } else {
        bits = sign | (static_cast<uint64_t>(field) << 52) | (kept & ((1ull << 52) - 1));
      }
    }
    break;
  }
  }
  if (raised != 0) Raise(raised, __builtin_return_address(0));
  double result;
  __builtin_memcpy(&result, &bits, 8);
  return result;
}

namespace {

// The finite value rounded to an integer: the integral significand (0 when it rounds to
// zero) and exponent; `inexact` when a fraction was dropped. |value| < 2^63 on entry to
// the rounding; larger values are integers already.
struct Integral {
  uint64_t significand; // value = significand * 2^(exponent - 63), or 0
  int32_t exponent;
  bool inexact;
};

Integral RoundFinite(const Unpacked& u) {
  if (u.exponent >= 63) return Integral{u.significand, u.exponent, false};
  if (u.exponent < -1) return Integral{0, 0, true}; // below 1/2
  // Units place at bit (63 - exponent); exponent -1 puts it just above the significand.
  const int fractionBits = 63 - u.exponent;
  const Wide wide = Wide{u.significand};
  const Wide integer = wide >> fractionBits;
  const Wide fraction = wide & ((Wide{1} << fractionBits) - 1);
  const Wide halfUnit = Wide{1} << (fractionBits - 1);
  Wide rounded = integer;
  if (fraction > halfUnit || (fraction == halfUnit && (integer & 1) != 0)) ++rounded;
  if (rounded == 0) return Integral{0, 0, fraction != 0};
  // rounded <= 2^63: normalise it.
  const int shift = LeadingZeros(rounded) - 64;
  return Integral{static_cast<uint64_t>(rounded << shift), 63 - shift, fraction != 0};
}

} // namespace

SoftExtended SoftRoundToInteger(SoftExtended value) {
  const Unpacked u = Unpack(value);
  uint16_t raised = 0;
  SoftExtended result = value;
  if (u.kind == Kind::Unsupported) {
    raised |= InvalidOperation;
    result = Indefinite;
  } else if (u.kind == Kind::SignallingNaN) {
    raised |= InvalidOperation;
    result = Quieted(value);
  } else if (u.kind == Kind::Finite) {
    if (u.denormal) raised |= DenormalOperand;
    const Integral r = RoundFinite(u);
    if (r.inexact) raised |= Precision;
    result = r.significand == 0 ? Zero(u.negative)
                                : Pack(u.negative, static_cast<uint16_t>(r.exponent + Bias), r.significand);
  }
  if (raised != 0) Raise(raised, __builtin_return_address(0));
  return result;
}

int64_t SoftToInteger(SoftExtended value) {
  constexpr int64_t IntegerIndefinite = INT64_MIN;
  const Unpacked u = Unpack(value);
  uint16_t raised = 0;
  int64_t result = 0;
  if (u.kind == Kind::Finite) { // a store: no denormal-operand flag
    const Integral r = RoundFinite(u);
    if (r.inexact) raised |= Precision;
    if (r.significand == 0) {
      result = 0;
    } else if (r.exponent > 63 || (r.exponent == 63 && !(u.negative && r.significand == IntegerBit))) {
      raised |= InvalidOperation;
      result = IntegerIndefinite;
    } else {
      const uint64_t magnitude = r.significand >> (63 - r.exponent);
      result = u.negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    }
  } else if (u.kind != Kind::Zero) {
    raised |= InvalidOperation;
    result = IntegerIndefinite;
  }
  if (raised != 0) Raise(raised, __builtin_return_address(0));
  return result;
}

SoftOrder SoftCompare(SoftExtended a, SoftExtended b, bool signalling) {
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  uint16_t raised = 0;
  SoftOrder order;
  if (IsNaNOrUnsupported(ua) || IsNaNOrUnsupported(ub)) {
    // A quiet comparison is invalid only for signalling NaNs and unsupported encodings.
    auto loud = [](const Unpacked& u) { return u.kind == Kind::SignallingNaN || u.kind == Kind::Unsupported; };
    if (signalling || loud(ua) || loud(ub)) raised |= InvalidOperation;
    order = SoftOrder::Unordered;
  } else {
    raised |= DenormalOperands(ua, ub);
    // Signed magnitude order; the zeros compare equal whatever their signs.
    auto key = [](const Unpacked& u) -> int {
      return u.kind == Kind::Zero ? 0 : (u.negative ? -1 : 1);
    };
    const int sa = key(ua);
    const int sb = key(ub);
    if (sa != sb) {
      order = sa < sb ? SoftOrder::Less : SoftOrder::Greater;
    } else if (sa == 0) {
      order = SoftOrder::Equal;
    } else {
      // Same sign, both non-zero: compare magnitudes (infinity above every finite value).
      auto magnitudeLess = [](const Unpacked& x, const Unpacked& y) {
        if (x.kind != y.kind) return y.kind == Kind::Infinity;
        if (x.kind == Kind::Infinity) return false;
        return x.exponent != y.exponent ? x.exponent < y.exponent : x.significand < y.significand;
      };
      const bool less = magnitudeLess(ua, ub);
      const bool greater = magnitudeLess(ub, ua);
      if (!less && !greater) {
        order = SoftOrder::Equal;
      } else if (less != (sa < 0)) {
        order = SoftOrder::Less;
      } else {
        order = SoftOrder::Greater;
      }
    }
  }
  if (raised != 0) Raise(raised, __builtin_return_address(0));
  return order;
}

#if GENDATA_LONG_DOUBLE_IS_X87
SoftExtended::SoftExtended(long double value) {
  __builtin_memcpy(&significand, &value, 8);
  __builtin_memcpy(&signExponent, reinterpret_cast<const char*>(&value) + 8, 2);
}
SoftExtended::operator long double() const {
  long double value = 0;
  __builtin_memcpy(&value, &significand, 8);
  __builtin_memcpy(reinterpret_cast<char*>(&value) + 8, &signExponent, 2);
  return value;
}
#endif
