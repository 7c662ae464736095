/*
 * Computes in exact rational arithmetic what a sampling run should store, rounding only where an
 * extended result or a store to double is modelled. Arctangent and π come from series enclosures,
 * which are tightened until both bounds round to the same value. The curve builds on those
 * roundings, and the run feeds each stored abscissa through the curve, scales the result with
 * seeded noise and accumulates two statistics. Data passes between steps as double bits or already
 * rounded values, so moving or merging a rounding can change the final bits.
 */
#include "tests/model/run_model.h"

#include <stdexcept>

namespace model {
namespace {

bool Identical(const BinaryValue& a, const BinaryValue& b) {
  // Round() gives one representation per value, so fields compare directly.
  return a.negative == b.negative && a.infinite == b.infinite && a.significand == b.significand &&
         (a.significand == 0 || a.exponent == b.exponent);
}

// Σ_{k<terms} (-1)^k y^(2k+1)/(2k+1) and the next partial sum: for 0 <= y <= 1/2 the terms
// fall strictly, so the value lies between any two consecutive partial sums.
Enclosure Series(const mpq_class& y, int terms) {
  mpq_class square = y * y;
  mpq_class power = y;
  mpq_class sum = 0;
  mpq_class previous = 0;
  for (int k = 0; k <= terms; ++k) {
    previous = sum;
    mpq_class term = power / (2 * k + 1);
    if (k % 2 == 0) sum += term; else sum -= term;
    power *= square;
  }
  // The sign of the last term decides which partial sum is the lower bound. With y = 1/5 and terms
  // = 1 the sums are 1/5 and 1/5 − 1/375 = 74/375, so the result is {74/375, 1/5}.
  if (previous <= sum) return {previous, sum};
  return {sum, previous};
}

Enclosure Scale(const Enclosure& e, const mpq_class& factor) { // factor > 0
  return {e.low * factor, e.high * factor};
}

// The difference is smallest when b is largest, so opposite ends are paired; pairing like ends
// could exclude the true value.
Enclosure Minus(const Enclosure& a, const Enclosure& b) { return {a.low - b.high, a.high - b.low}; }

// Rounding is monotonic, so once both bounds round alike, everything between them does too. A
// value lying exactly on a rounding boundary might never settle, hence the cap on terms and the
// throw.
template <typename Bound>
BinaryValue RoundEnclosed(Bound bound, const BinaryFormat& format) {
  for (int terms = 8; terms <= (1 << 20); terms *= 2) {
    Enclosure e = bound(terms);
    BinaryValue low = Round(e.low, format);
    BinaryValue high = Round(e.high, format);
    if (Identical(low, high)) return low;
  }
  throw std::logic_error("rounding of an enclosure did not settle");
}

BinaryValue Ext(long value) { return FromInteger(value); }

} // namespace

Enclosure PiEnclosure(int terms) {
  return Minus(Scale(Series(mpq_class(1, 5), terms), 16), Scale(Series(mpq_class(1, 239), terms), 4));
}

Enclosure ArctanEnclosure(const mpq_class& y, int terms) {
  if (sgn(y) < 0) throw std::invalid_argument("arctan enclosure of a negative argument");
  if (y > 1) { // π/2 − arctan(1/y)
    return Minus(Scale(PiEnclosure(terms), mpq_class(1, 2)), ArctanEnclosure(1 / y, terms));
  }
  if (y == 1) return Scale(PiEnclosure(terms), mpq_class(1, 4));
  // For y = 3/4 the reduced argument is (1/4)/(7/4) = 1/7, where the series converges much faster.
  if (y > mpq_class(1, 2)) { // π/4 − arctan((1 − y)/(1 + y)), the argument below 1/3
    mpq_class reduced = (1 - y) / (1 + y);
    return Minus(Scale(PiEnclosure(terms), mpq_class(1, 4)), Series(reduced, terms));
  }
  return Series(y, terms);
}

BinaryValue RoundedArctan(const mpq_class& y, const BinaryFormat& format) {
  if (sgn(y) == 0) return BinaryValue{};
  return RoundEnclosed([&](int terms) { return ArctanEnclosure(y, terms); }, format);
}

BinaryValue RoundedHalfPi(const BinaryFormat& format) {
  return RoundEnclosed([](int terms) { return Scale(PiEnclosure(terms), mpq_class(1, 2)); }, format);
}

BinaryValue RoundedQuarterPi(const BinaryFormat& format) {
  return RoundEnclosed([](int terms) { return Scale(PiEnclosure(terms), mpq_class(1, 4)); }, format);
}

BinaryValue ModelScaleConstant() { return BinaryValue{false, false, 0xCCCCCCCCCCCCCCCDull, -4 - 63}; }
BinaryValue NoiseAmplitudeConstant() { return BinaryValue{false, false, 0x999999999999999Aull, -4 - 63}; }

// Only the sign of direction counts, so a caller wanting several units must call repeatedly. From
// 1.0 the step up is 2^-63 but the step down is 2^-64.
BinaryValue NextExtended(const BinaryValue& value, int direction) {
  if (value.significand == 0 || direction == 0) throw std::invalid_argument("NextExtended");
  BinaryValue v = RoundTo(value, ExtendedFormat);
  bool away = (direction > 0) != v.negative;
  // Moving towards zero from a power of two crosses into the binade with half the step.
  bool lowerBinade = !away && v.significand == 0x8000000000000000ull && v.exponent + 63 > ExtendedFormat.minExponent;
  mpq_class step(1);
  long stepExponent = lowerBinade ? v.exponent - 1 : v.exponent;
  if (stepExponent >= 0) {
    mpq_mul_2exp(step.get_mpq_t(), step.get_mpq_t(), static_cast<mp_bitcnt_t>(stepExponent));
  } else {
    mpq_div_2exp(step.get_mpq_t(), step.get_mpq_t(), static_cast<mp_bitcnt_t>(-stepExponent));
  }
  mpq_class moved = ToRational(v) + (direction > 0 ? step : mpq_class(-step));
  return Round(moved, ExtendedFormat);
}

bool TakesComplementPath(uint64_t x) {
  if (!IsFiniteDouble(x)) return false;
  // Must stay the same rounded division as in ModelCurveBits, or the two could disagree about the
  // path near |t| = 1.
  BinaryValue t = Divide(FromDoubleBits(x), ModelScaleConstant(), ExtendedFormat);
  return Compare(Absolute(t), Ext(1)) > 0;
}

uint64_t ModelCurveBits(uint64_t x, int arctanOffset) {
  static const BinaryValue halfPi = RoundedHalfPi(ExtendedFormat);
  bool negative = (x >> 63) != 0;
  if (!IsFiniteDouble(x)) {
    if ((x & 0x000FFFFFFFFFFFFFull) != 0) return x; // NaN comes back unchanged
    BinaryValue limit = halfPi;
    limit.negative = negative;
    return ToDoubleBits(RoundTo(limit, DoubleFormat));
  }
  BinaryValue value = FromDoubleBits(x);
  if (value.significand == 0) return x; // ±0 unchanged

  // The curve is odd, so the work is done on the magnitude and the sign is put back at the end.
  // For x = 10 the quotient rounds to exactly 100.
  BinaryValue t = Absolute(Divide(value, ModelScaleConstant(), ExtendedFormat));
  BinaryValue angle;
  int order = Compare(t, Ext(1));
  if (order > 0) {
    // The reciprocal stays exact, so this path rounds the arctangent once and then the subtraction
    // once.
    BinaryValue arctan = RoundedArctan(1 / ToRational(t), ExtendedFormat);
    for (int step = 0; step < (arctanOffset < 0 ? -arctanOffset : arctanOffset); ++step) {
      arctan = NextExtended(arctan, arctanOffset);
    }
    angle = Subtract(halfPi, arctan, ExtendedFormat);
  } else if (order == 0) {
    angle = RoundedQuarterPi(ExtendedFormat);
  } else {
    angle = RoundedArctan(ToRational(t), ExtendedFormat);
  }
  angle.negative = negative;
  return ToDoubleBits(RoundTo(angle, DoubleFormat));
}

// From the top byte down: seconds, hundredths, hours, minutes. 12:34:56.78 gives 0x384E0C22.
uint32_t ModelSeed(int hours, int minutes, int seconds, int hundredths) {
  return static_cast<uint32_t>((seconds * 256 + hundredths)) * 65536u +
         static_cast<uint32_t>(hours * 256 + minutes);
}

uint32_t ModelAdvance(uint32_t state) { return state * 134775813u + 1u; }

RunResult ModelBuildSamples(uint32_t state) {
  // Exact zeros come out as +0 here; in the run every zero is +0 as well (a difference of
  // equal values, or +0 times a factor and then added to +0), so no signed zero is lost.
  const BinaryValue xMin = Ext(-10);
  const BinaryValue xMax = Ext(10);
  const BinaryValue amplitude = NoiseAmplitudeConstant();
  const BinaryFormat& E = ExtendedFormat;
  RunResult run;

  for (int i = 1; i <= ModelSampleCount; ++i) {
    BinaryValue width = Subtract(xMax, xMin, E);
    BinaryValue offset = Multiply(width, Ext(i - 1), E);
    // Dividing by the 40 gaps between 41 points gives steps of 0.5, from -10 at i = 1 to 10 at i =
    // 41.
    BinaryValue step = Divide(offset, Ext(ModelSampleCount - 1), E);
    run.x[static_cast<size_t>(i - 1)] = ToDoubleBits(RoundTo(Add(step, xMin, E), DoubleFormat));
  }

  BinaryValue variance = Ext(0);
  BinaryValue expectation = Ext(0);
  for (int i = 1; i <= ModelSampleCount; ++i) {
    size_t k = static_cast<size_t>(i - 1);
    // The state advances before it is used, so the seed itself is never a draw.
    state = ModelAdvance(state);
    // Flipping the top bit and scaling by 2^-32 gives a value in [0, 1). State 1 becomes 0.5 +
    // 2^-32, which centres to 2^-31.
    BinaryValue uniform{false, false, state ^ 0x80000000u, -32};
    BinaryValue centred = Subtract(Multiply(uniform, Ext(2), E), Ext(1), E);
    BinaryValue noise = RoundTo(Multiply(centred, amplitude, E), DoubleFormat);
    run.noise[k] = ToDoubleBits(noise);

    BinaryValue f = FromDoubleBits(ModelCurveBits(run.x[k]));
    BinaryValue y = Add(f, Multiply(f, noise, E), E);
    run.y[k] = ToDoubleBits(RoundTo(y, DoubleFormat));

    variance = RoundTo(Add(Multiply(noise, noise, E), variance, E), DoubleFormat);
    expectation = RoundTo(Add(expectation, noise, E), DoubleFormat);
  }

  // The mean must be divided and rounded to double first, because the variance below subtracts the
  // square of that stored value from the mean of squares.
  expectation = RoundTo(Divide(expectation, Ext(ModelSampleCount), E), DoubleFormat);
  variance = RoundTo(Subtract(Divide(variance, Ext(ModelSampleCount), E),
                              Multiply(expectation, expectation, E), E),
                     DoubleFormat);
  run.variance = ToDoubleBits(variance);
  run.expectation = ToDoubleBits(expectation);
  run.finalState = state;
  return run;
}

} // namespace model
