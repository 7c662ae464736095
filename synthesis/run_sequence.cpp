// The program's main line: grid, noise, ordinates, statistics, report, file, end.
//
// Every expression is evaluated in extended precision; a value is rounded to double only
// where it is stored. Integer operands enter exactly.
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"

void BuildSamples() {
  // 1. Fixed settings (exact single-precision constants).
  SampleCount = SamplesPerRun;
  XMin = -10.0f;
  XMax = 10.0f;

  // 2. Grid: difference, product, quotient, sum.
  ForEachSample(SampleIndex, [] {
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
  ForEachSample(SampleIndex, [] {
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
  // The report comes before the file: a run whose save fails has printed it already.
  WriteReport();
  SaveSamples();
  FinishRun(0, nullptr);
}
