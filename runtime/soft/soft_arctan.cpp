// The software unit's partial arctangent: arctan(y / x) for 0 <= y and 0 < x, either
// operand possibly infinite or denormal, rounded to nearest, ties to even, at 64 bits.
//
// The ratio is never rounded to 64 bits: it comes from long division of the significands,
// to 256 bits below 1/64 (where the result is the ratio less a small correction) and to
// 128 bits above. The unrounded arctangent is good to at least 120 bits relative, so the
// result is the correctly rounded one unless the exact value lies within 2^-120 (relative)
// of a halfway point. Zero, infinite and NaN operands give the x87 results; operands
// outside the domain (negative, or x zero) are invalid and give the indefinite.
#include "runtime/soft/soft_arctan.h"

#include "runtime/soft/soft_unit.h"

namespace soft {
namespace {

constexpr Wide WideMax = ~Wide{0};

// ---- Fixed point with 128 fraction bits: a Wide f stands for f * 2^-128 -------------

// floor(a * b * 2^-128): the product of two fractions, low by less than one unit.
constexpr Wide MultiplyHigh(Wide a, Wide b) {
  const Wide aHigh = a >> 64, aLow = static_cast<uint64_t>(a);
  const Wide bHigh = b >> 64, bLow = static_cast<uint64_t>(b);
  const Wide lowLow = aLow * bLow;
  const Wide middle1 = aHigh * bLow;
  const Wide middle2 = aLow * bHigh;
  const Wide middle = (lowLow >> 64) + static_cast<uint64_t>(middle1) + static_cast<uint64_t>(middle2);
  return aHigh * bHigh + (middle1 >> 64) + (middle2 >> 64) + (middle >> 64);
}

// Successive 32-bit digits of numerator / divisor, for numerator < divisor < 2^96.
struct LongDivision {
  Wide divisor;
  Wide remainder;
  constexpr uint32_t Next() {
    remainder <<= 32;
    const Wide digit = remainder / divisor;
    remainder -= digit * divisor;
    return static_cast<uint32_t>(digit);
  }
  // The next 128 bits of the quotient.
  constexpr Wide Next128() {
    Wide bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 32) | Next();
    return bits;
  }
};

// ---- The constants, derived here at 256 bits and rounded to 128 ----------------------

// A non-negative number below 2^64 with 256 fraction bits: limb[4] is the integer part.
struct Long {
  uint64_t limb[5];
};

constexpr void MultiplyBy(Long& a, uint64_t factor) {
  Wide carry = 0;
  for (uint64_t& limb : a.limb) {
    const Wide product = Wide{limb} * factor + carry;
    limb = static_cast<uint64_t>(product);
    carry = product >> 64;
  }
}

// Truncates: low by less than one unit of 2^-256.
constexpr void DivideBy(Long& a, uint64_t divisor) {
  Wide remainder = 0;
  for (int i = 4; i >= 0; --i) {
    const Wide current = (remainder << 64) | a.limb[i];
    a.limb[i] = static_cast<uint64_t>(current / divisor);
    remainder = current % divisor;
  }
}

constexpr void AddTo(Long& a, const Long& b) {
  bool carry = false;
  for (int i = 0; i < 5; ++i) {
    const uint64_t sum = a.limb[i] + b.limb[i];
    const bool next = sum < a.limb[i] || (carry && sum == ~0ull);
    a.limb[i] = sum + (carry ? 1 : 0);
    carry = next;
  }
}

// a - b for a >= b.
constexpr void SubtractFrom(Long& a, const Long& b) {
  bool borrow = false;
  for (int i = 0; i < 5; ++i) {
    const uint64_t difference = a.limb[i] - b.limb[i] - (borrow ? 1 : 0);
    borrow = a.limb[i] < b.limb[i] || (borrow && a.limb[i] == b.limb[i]);
    a.limb[i] = difference;
  }
}

constexpr bool IsZero(const Long& a) {
  for (uint64_t limb : a.limb) {
    if (limb != 0) return false;
  }
  return true;
}

// arctan(p / q) for 0 <= p / q <= 1/2 (p <= 16, q <= 64) by its alternating series. Each
// of the at most 130 terms is low by under three units, so the sum is within 2^-247.
constexpr Long ArctanOfRatio(uint64_t p, uint64_t q) {
  Long sum{};
  Long power{};
  power.limb[4] = p;
  DivideBy(power, q);
  for (uint64_t n = 0; !IsZero(power); ++n) {
    Long term = power;
    DivideBy(term, 2 * n + 1);
    if (n % 2 == 0) {
      AddTo(sum, term);
    } else {
      SubtractFrom(sum, term);
    }
    MultiplyBy(power, p * p);
    DivideBy(power, q * q);
  }
  return sum;
}

// pi/4 = 4 arctan(1/5) - arctan(1/239).
constexpr Long QuarterPiLong() {
  Long quarter = ArctanOfRatio(1, 5);
  MultiplyBy(quarter, 4);
  SubtractFrom(quarter, ArctanOfRatio(1, 239));
  return quarter;
}

// The nearest 128-fraction-bit value to a below 1.
constexpr Wide Rounded128(const Long& a) {
  return ((Wide{a.limb[3]} << 64) | a.limb[2]) + (a.limb[1] >> 63);
}

constexpr int TableSteps = 32;

// arctan(k / 32) for k = 0 ... 32; above 1/2 as pi/4 - arctan((32 - k) / (32 + k)).
struct ArctanTable {
  Wide entry[TableSteps + 1];
};

constexpr ArctanTable MakeTable() {
  ArctanTable table{};
  const Long quarterPi = QuarterPiLong();
  for (int k = 0; k <= TableSteps; ++k) {
    Long value = quarterPi;
    if (2 * k <= TableSteps) {
      value = ArctanOfRatio(static_cast<uint64_t>(k), TableSteps);
    } else {
      SubtractFrom(value, ArctanOfRatio(static_cast<uint64_t>(TableSteps - k), static_cast<uint64_t>(TableSteps + k)));
    }
    table.entry[k] = Rounded128(value);
  }
  return table;
}

constexpr ArctanTable Table = MakeTable();
constexpr Wide QuarterPi = Table.entry[TableSteps];

// The same series on other arguments: Euler's pi/4 = arctan(1/2) + arctan(1/3).
constexpr Wide EulerQuarterPi() {
  Long quarter = ArctanOfRatio(1, 2);
  AddTo(quarter, ArctanOfRatio(1, 3));
  return Rounded128(quarter);
}
static_assert(QuarterPi - EulerQuarterPi() + 1 <= 2, "pi/4 by Machin and by Euler differ");

// S(u) = sum over n = 0 ... 9 of (-1)^n u^n / (2n + 3), so arctan(w) = w - w^3 S(w^2).
// For u <= 2^-12 the omitted tail is below 2^-125 and the evaluation is within three
// units of 2^-128.
constexpr int SeriesTerms = 10;

struct Coefficients {
  Wide reciprocal[SeriesTerms]; // 1 / (2n + 3), truncated
};

constexpr Coefficients MakeCoefficients() {
  Coefficients c{};
  for (int n = 0; n < SeriesTerms; ++n) c.reciprocal[n] = WideMax / static_cast<unsigned>(2 * n + 3);
  return c;
}

constexpr Coefficients Series = MakeCoefficients();

constexpr Wide SeriesTail(Wide u) {
  Wide sum = Series.reciprocal[SeriesTerms - 1];
  for (int n = SeriesTerms - 2; n >= 0; --n) sum = Series.reciprocal[n] - MultiplyHigh(u, sum);
  return sum;
}

} // namespace

// ---- The arctangent of a ratio at most one ----------------------------------------------

Approximation ArctanAtMostOne(uint64_t n, uint64_t d, int32_t t) {
  // ratio = f * 2^-s, f in [1/2, 1) taken as a 256-bit fraction (high, low).
  const bool halve = n >= d;
  LongDivision ratio{Wide{d} << (halve ? 1 : 0), n};
  const Wide high = ratio.Next128();
  const int32_t s = t - (halve ? 1 : 0);

  if (s >= 6) {
    // arctan(ratio) = 2^-s (f - 2^-2s f^3 S(ratio^2)), the correction below 2^-12 f.
    const Wide low = ratio.Next128();
    const bool ratioInexact = ratio.remainder != 0;
    const Wide square = MultiplyHigh(high, high);
    const Wide u = 2 * s >= 128 ? 0 : square >> (2 * s);
    const Wide correction = MultiplyHigh(MultiplyHigh(square, high), SeriesTail(u)); // f^3 S
    // The correction scaled into the 256-bit frame of f: (cHigh, cLow) whole units and
    // a fractional remainder below the frame.
    Wide cHigh = 0, cLow = 0;
    bool cFraction = false;
    const int32_t shift = 2 * s;
    if (shift < 128) {
      cHigh = correction >> shift;
      cLow = correction << (128 - shift);
    } else if (shift == 128) {
      cLow = correction;
    } else if (shift < 256) {
      cLow = correction >> (shift - 128);
      cFraction = (correction << (256 - shift)) != 0;
    } else {
      cFraction = true;
    }
    // The difference truncated to the frame: the exact ratio is f, or inside (f, f + 1
    // unit) when the division left a remainder, so an exact ratio less a correction with
    // bits below the frame truncates one unit lower. Where both have such bits the result
    // may be a unit high, which changes the rounding only on a halfway point within 2^-256.
    const Wide borrowUnit = (cFraction && !ratioInexact) ? 1 : 0;
    const Wide subtrahendLow = cLow + borrowUnit;
    const bool carry = subtrahendLow < cLow;
    const Wide resultHigh = high - cHigh - ((low < subtrahendLow || carry) ? 1 : 0);
    return Approximation{resultHigh, -1 - s};
  }

  // arctan(ratio) = arctan(c) + arctan(w), c = k/32 the nearest step, w = (ratio - c) /
  // (1 + c ratio) = (32 n - k d 2^t) / (32 d 2^t + k n), |w| <= 1/64; every product fits
  // below 2^76.
  const int32_t topBits = 6 - s; // 32 ratio = f * 2^(5 - s), 0 <= 5 - s <= 6
  const int k = static_cast<int>(((high >> (128 - topBits)) + 1) >> 1);
  const Wide scaledD = Wide{d} << t;
  const Wide plus = Wide{n} * TableSteps;
  const Wide minus = scaledD * static_cast<unsigned>(k);
  const bool negative = minus > plus;
  LongDivision reduced{scaledD * TableSteps + Wide{n} * static_cast<unsigned>(k), negative ? minus - plus : plus - minus};
  const Wide w = reduced.Next128();
  const Wide u = MultiplyHigh(w, w);
  const Wide atanW = w - MultiplyHigh(MultiplyHigh(w, u), SeriesTail(u));
  const Wide angle = negative ? Table.entry[k] - atanW : Table.entry[k] + atanW;
  return Approximation{angle, -1};
}

namespace {

// The value in fixed point, truncated (exponent <= -1, so it is below 1).
Wide ToFixed(const Approximation& a) {
  const int32_t shift = -1 - a.exponent;
  return shift >= 128 ? 0 : a.significand >> shift;
}

// ---- Operands ------------------------------------------------------------------------

SoftExtended PartialArctan(SoftExtended y, SoftExtended x, uint16_t& raised) {
  const Unpacked uy = Unpack(y);
  const Unpacked ux = Unpack(x);
  if (IsNaNOrUnsupported(uy) || IsNaNOrUnsupported(ux)) return PropagateNaN(y, uy, x, ux, raised);
  if ((uy.negative && uy.kind != Kind::Zero) || ux.negative || ux.kind == Kind::Zero) {
    raised |= InvalidOperation;
    return Indefinite;
  }
  if (uy.denormal || ux.denormal) raised |= DenormalOperand;

  if (uy.kind == Kind::Zero) return y;
  if (ux.kind == Kind::Infinity) {
    if (uy.kind != Kind::Infinity) return Zero(false);
    return RoundPack(false, -1, QuarterPi, true, raised);
  }
  if (uy.kind == Kind::Infinity) return RoundPack(false, 0, QuarterPi, true, raised);

  const bool atMostOne = uy.exponent < ux.exponent || (uy.exponent == ux.exponent && uy.significand <= ux.significand);
  if (atMostOne) {
    const Approximation a = ArctanAtMostOne(uy.significand, ux.significand, ux.exponent - uy.exponent);
    return RoundPack(false, a.exponent, a.significand, true, raised);
  }
  // pi/2 - arctan(x / y), halved to stay below 1 in fixed point.
  const Approximation a = ArctanAtMostOne(ux.significand, uy.significand, uy.exponent - ux.exponent);
  return RoundPack(false, 0, QuarterPi - (ToFixed(a) >> 1), true, raised);
}

} // namespace
} // namespace soft

SoftExtended SoftPartialArctan(SoftExtended y, SoftExtended x) {
  uint16_t raised = 0;
  const SoftExtended result = soft::PartialArctan(y, x, raised);
  if (raised != 0) soft::Raise(raised, __builtin_return_address(0));
  return result;
}
