// The program's main line: grid, noise, ordinates, statistics, report, file, end.
//
// Every expression is evaluated in extended precision; a value is rounded to double only
// where it is stored. Integer operands enter exactly.
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"

namespace {

// Runs body for SampleIndex = 1..last; the bound is taken once, and the body is skipped
// when last < 1. The index never steps past `last`, so it cannot overflow.
template <typename Body>
void ForEachSample(Body body) {
  const int16_t last = SampleCount;
  if (last < 1) return;
  for (SampleIndex = 1;; ++SampleIndex) {
    body();
    if (SampleIndex == last) break;
  }
}

} // namespace

void BuildSamples() {
  // 1. Fixed settings (exact single-precision constants).
  SampleCount = 41;
  XMin = -10.0f;
  XMax = 10.0f;

  // 2. Grid: difference, product, quotient, sum.
  ForEachSample([] {
    X[SampleIndex] = static_cast<double>(
        (static_cast<Extended>(XMax) - XMin) * static_cast<Extended>(SampleIndex - 1) /
            static_cast<Extended>(SampleCount - 1) +
        XMin);
  });

  // 3. Sums.
  Variance = 0.0f;
  Expectation = 0.0f;

  // 4. Once, after the grid and before the first draw.
  SeedFromClock();

  // 5. Noise, ordinates, sums.
  ForEachSample([] {
    Noise = static_cast<double>((NextUniform() * 2.0f - 1.0f) * NoiseAmplitude);
    const Extended model = ModelCurve(X[SampleIndex]);
    Y[SampleIndex] = static_cast<double>(model + model * static_cast<Extended>(Noise));
    Variance = static_cast<double>(static_cast<Extended>(Noise) * Noise + Variance);
    Expectation = static_cast<double>(static_cast<Extended>(Expectation) + Noise);
  });

  // 6. Mean, then population variance as mean of squares minus the square of the mean.
  Expectation = static_cast<double>(static_cast<Extended>(Expectation) / SampleCount);
  Variance = static_cast<double>(static_cast<Extended>(Variance) / SampleCount -
                                 static_cast<Extended>(Expectation) * Expectation);
}

void RunSequence() {
  BuildSamples();
  WriteReport();  // 7.
  SaveSamples();  // 8.
  FinishRun(0, nullptr);  // 9.
}
