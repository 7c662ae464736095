/*
 * Runs the sample building on the fake platform and checks what it leaves in Program and in the
 * generator state. The clock reading is the only input that varies, so it decides the noise and,
 * through it, the ordinates and statistics. Expected values are worked out here independently: the
 * grid from its formula, the state by stepping the generator, and the noise by dividing each
 * ordinate by the model curve.
 */
#include <cmath>
#include <cstring>

#include "runtime/runtime_state.h"
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"
#include "tests/unit/harness.h"

namespace {

// Far outside the grid's -10 to 10 and exactly representable, so an untouched element still
// compares equal to it.
constexpr double Sentinel = 0x1.5p+99;

// A fresh run with the clock at `clock` and the arrays' tails pre-filled, so a write
// past SampleCount shows.
void Build(clock_reading::Reading clock) {
  // The reading has to be in place before BuildSamples seeds from it, and Reset comes first
  // because it supplies the fresh platform that holds the clock.
  fake::Reset().clock = clock;
  Startup();
  for (int i = 42; i <= SampleCapacity; ++i) Program.X[i] = Program.Y[i] = Sentinel;
  BuildSamples();
}

} // namespace

TEST(BuildSamples, TheGridIsExactAndTheTailsAreUntouched) {
  Build({0, 0, 0, 0});
  EXPECT_EQ(Program.SampleCount, 41);
  for (int i = 1; i <= 41; ++i) EXPECT_EQ(Program.X[i], -10.0 + 0.5 * (i - 1)) << i;
  EXPECT_EQ(Program.X[1], -10.0);
  EXPECT_EQ(Program.X[21], 0.0);
  // Negative zero would pass the equality check above, but its sign bit would change the bytes
  // saved for this sample.
  EXPECT_FALSE(std::signbit(Program.X[21]));
  EXPECT_EQ(Program.X[41], 10.0);
  for (int i = 42; i <= SampleCapacity; ++i) {
    EXPECT_EQ(Program.X[i], Sentinel) << i;
    EXPECT_EQ(Program.Y[i], Sentinel) << i;
  }
}

// A process starts with its run state zero; a test process that runs again clears it.
TEST(BuildSamples, FromAClearedStateTheTailsAreZero) {
  fake::Reset();
  Program.X[77] = Program.Y[99] = Sentinel;
  ClearRunState();
  Startup();
  BuildSamples();
  for (int i = 42; i <= SampleCapacity; ++i) {
    EXPECT_EQ(Program.X[i], 0.0);
    EXPECT_EQ(Program.Y[i], 0.0);
  }
}

TEST(BuildSamples, SeedsOnceFromTheClockAndDrawsOncePerSample) {
  Build({12, 34, 56, 78});
  uint32_t state = (56u * 256 + 78) << 16 | (12u * 256 + 34);
  // Unsigned arithmetic wraps modulo 2^32 as the generator does; one extra or missing draw, or a
  // second seeding, would end in another state.
  for (int i = 0; i < 41; ++i) state = state * 134775813u + 1u;
  EXPECT_EQ(RunTime.GeneratorState, state);
}

TEST(BuildSamples, NoiseAndStatisticsStayInTheirBoundsForManyClockReadings) {
  for (uint8_t second = 0; second < 60; second += 7) {
    for (uint8_t hundredth = 0; hundredth < 100; hundredth += 3) {
      Build({static_cast<uint8_t>(hundredth % 24), static_cast<uint8_t>(second), second, hundredth});
      double sum = 0, squares = 0;
      for (int i = 1; i <= 41; ++i) {
        const double f = ModelCurve(Program.X[i]);
        // X[21] is 0 and the ordinate there is 0, so the noise cannot be recovered by division.
        if (i == 21) {
          ASSERT_EQ(Program.Y[i], 0.0);
          continue;
        }
        const double e = Program.Y[i] / f - 1.0;
        ASSERT_GE(e, -0.075 - 1e-15) << i;
        ASSERT_LT(e, 0.075 + 1e-15) << i;
        sum += e;
        squares += e * e;
      }
      ASSERT_GE(Program.Noise, -0.075);
      ASSERT_LT(Program.Noise, 0.075);
      ASSERT_GE(Program.Expectation, -0.075);
      ASSERT_LT(Program.Expectation, 0.075);
      // Values no larger than 0.075 in size cannot have a variance above 0.075 squared, 0.005625.
      ASSERT_GE(Program.Variance, 0.0);
      ASSERT_LE(Program.Variance, 0.075 * 0.075);
      // The statistics describe the noise, not the ordinates: Y[21] carries none, but
      // its draw still counts, so 40 ratios only bound them loosely.
      ASSERT_NEAR(Program.Expectation * 41, sum, 0.075 + 1e-9);
    }
  }
}

TEST(BuildSamples, TheSameClockReadingGivesTheSameDataBitForBit) {
  Build({9, 8, 7, 6});
  SampleArray x = Program.X, y = Program.Y;
  const double variance = Program.Variance, expectation = Program.Expectation;
  Build({9, 8, 7, 6});
  EXPECT_EQ(std::memcmp(&x, &Program.X, sizeof x), 0);
  EXPECT_EQ(std::memcmp(&y, &Program.Y, sizeof y), 0);
  EXPECT_EQ(variance, Program.Variance);
  EXPECT_EQ(expectation, Program.Expectation);
  // One hundredth later is enough to change the seed, and with it the ordinates.
  Build({9, 8, 7, 7});
  EXPECT_NE(std::memcmp(&y, &Program.Y, sizeof y), 0);
}
