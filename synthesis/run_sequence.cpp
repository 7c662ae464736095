// The program's main line: grid, noise, ordinates, statistics, report, file, end.
//
// Every expression is evaluated in extended precision; a value is rounded to double only
// where it is stored. Integer operands enter exactly.
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"

void BuildSamples() {
  // 1. Fixed settings (exact single-precision constants).
  Program.SampleCount = SamplesPerRun;
  Program.XMin = -10.0f;
  Program.XMax = 10.0f;

  // 2. Grid: difference, product, quotient, sum.
  ForEachSample(Program.SampleIndex, [] {
    Program.X[Program.SampleIndex] = static_cast<double>(
        (static_cast<Extended>(Program.XMax) - Program.XMin) *
                static_cast<Extended>(Program.SampleIndex - 1) /
            static_cast<Extended>(Program.SampleCount - 1) +
        Program.XMin);
  });

  // 3. Sums.
  Program.Variance = 0.0f;
  Program.Expectation = 0.0f;

  // 4. Once, after the grid and before the first draw.
  SeedFromClock();

  // 5. Noise, ordinates, sums.
  ForEachSample(Program.SampleIndex, [] {
    Program.Noise = static_cast<double>((NextUniform() * 2.0f - 1.0f) * NoiseAmplitude);
    const Extended model = ModelCurve(Program.X[Program.SampleIndex]);
    Program.Y[Program.SampleIndex] =
        static_cast<double>(model + model * static_cast<Extended>(Program.Noise));
    Program.Variance =
        static_cast<double>(static_cast<Extended>(Program.Noise) * Program.Noise + Program.Variance);
    Program.Expectation =
        static_cast<double>(static_cast<Extended>(Program.Expectation) + Program.Noise);
  });

  // 6. Mean, then population variance as mean of squares minus the square of the mean.
  Program.Expectation =
      static_cast<double>(static_cast<Extended>(Program.Expectation) / Program.SampleCount);
  Program.Variance = static_cast<double>(static_cast<Extended>(Program.Variance) / Program.SampleCount -
                                         static_cast<Extended>(Program.Expectation) * Program.Expectation);
}

void RunSequence() {
  BuildSamples();
  // The report comes before the file: a run whose save fails has printed it already.
  WriteReport();
  SaveSamples();
  FinishRun(0, nullptr);
}
