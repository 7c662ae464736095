// Reference for the run's arithmetic: the grid, the seeded noise, the model curve and
// both statistics, every extended rounding and every store to double reproduced exactly.
#pragma once

#include <array>
#include <cstdint>

#include "tests/model/exact_extended.h"

namespace model {

inline constexpr int ModelSampleCount = 41;

// ---- Arctangent ----------------------------------------------------------------------

// Rational bounds low <= value <= high.
struct Enclosure {
  mpq_class low;
  mpq_class high;
};

// arctan(y), y >= 0, from `terms` terms of the alternating series (after reducing y to at
// most 1/2); more terms give a tighter enclosure.
Enclosure ArctanEnclosure(const mpq_class& y, int terms);
// π by 16 arctan(1/5) − 4 arctan(1/239).
Enclosure PiEnclosure(int terms);

// The correctly rounded value of arctan(y), y >= 0: the enclosure is tightened until both
// bounds round alike. arctan of a non-zero rational is irrational, so this ends.
BinaryValue RoundedArctan(const mpq_class& y, const BinaryFormat& format);
// π/2 and π/4 correctly rounded.
BinaryValue RoundedHalfPi(const BinaryFormat& format);
BinaryValue RoundedQuarterPi(const BinaryFormat& format);

// ---- The run -------------------------------------------------------------------------

// The extended constants nearest to 0.1 and 0.075.
BinaryValue ModelScaleConstant();
BinaryValue NoiseAmplitudeConstant();

// The next value of an extended quantity one unit in the last place up or down.
BinaryValue NextExtended(const BinaryValue& value, int direction);

// The model curve at the double with bits `x`, as double bits. `arctanOffset` moves the
// extended arctangent inside the π/2 − arctan(1/|t|) path by that many units in the last
// place, to see whether an arctangent one unit off would change the double.
uint64_t ModelCurveBits(uint64_t x, int arctanOffset = 0);
// Whether `x` takes the π/2 − arctan(1/|t|) path.
bool TakesComplementPath(uint64_t x);

uint32_t ModelSeed(int hours, int minutes, int seconds, int hundredths);
uint32_t ModelAdvance(uint32_t state);

struct RunResult {
  std::array<uint64_t, ModelSampleCount> x{};     // double bits
  std::array<uint64_t, ModelSampleCount> y{};
  std::array<uint64_t, ModelSampleCount> noise{};
  uint64_t variance = 0;
  uint64_t expectation = 0;
  uint32_t finalState = 0;
};

// The run from the generator state right after seeding.
RunResult ModelBuildSamples(uint32_t seededState);

} // namespace model
