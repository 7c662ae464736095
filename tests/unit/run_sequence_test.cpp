#include <cmath>
#include <cstring>

#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"
#include "tests/unit/harness.h"

namespace {

constexpr double Sentinel = 0x1.5p+99;

// A fresh run with the clock at `clock` and the arrays' tails pre-filled, so a write
// past SampleCount shows.
void Build(clock_reading::Reading clock) {
  fake::Reset().clock = clock;
  Startup();
  for (int i = 42; i <= SampleCapacity; ++i) X[i] = Y[i] = Sentinel;
  BuildSamples();
}

} // namespace

TEST(BuildSamples, TheGridIsExactAndTheTailsAreUntouched) {
  Build({0, 0, 0, 0});
  EXPECT_EQ(SampleCount, 41);
  for (int i = 1; i <= 41; ++i) EXPECT_EQ(X[i], -10.0 + 0.5 * (i - 1)) << i;
  EXPECT_EQ(X[1], -10.0);
  EXPECT_EQ(X[21], 0.0);
  EXPECT_FALSE(std::signbit(X[21]));
  EXPECT_EQ(X[41], 10.0);
  for (int i = 42; i <= SampleCapacity; ++i) {
    EXPECT_EQ(X[i], Sentinel) << i;
    EXPECT_EQ(Y[i], Sentinel) << i;
  }
}

// A process starts with its run state zero; a test process that runs again clears it.
TEST(BuildSamples, FromAClearedStateTheTailsAreZero) {
  fake::Reset();
  X[77] = Y[99] = Sentinel;
  ClearRunState();
  Startup();
  BuildSamples();
  for (int i = 42; i <= SampleCapacity; ++i) {
    EXPECT_EQ(X[i], 0.0);
    EXPECT_EQ(Y[i], 0.0);
  }
}

TEST(BuildSamples, SeedsOnceFromTheClockAndDrawsOncePerSample) {
  Build({12, 34, 56, 78});
  uint32_t state = (56u * 256 + 78) << 16 | (12u * 256 + 34);
  for (int i = 0; i < 41; ++i) state = state * 134775813u + 1u;
  EXPECT_EQ(GeneratorState, state);
}

TEST(BuildSamples, NoiseAndStatisticsStayInTheirBoundsForManyClockReadings) {
  for (uint8_t second = 0; second < 60; second += 7) {
    for (uint8_t hundredth = 0; hundredth < 100; hundredth += 3) {
      Build({static_cast<uint8_t>(hundredth % 24), static_cast<uint8_t>(second), second, hundredth});
      double sum = 0, squares = 0;
      for (int i = 1; i <= 41; ++i) {
        const double f = ModelCurve(X[i]);
        if (i == 21) {
          ASSERT_EQ(Y[i], 0.0);
          continue;
        }
        const double e = Y[i] / f - 1.0;
        ASSERT_GE(e, -0.075 - 1e-15) << i;
        ASSERT_LT(e, 0.075 + 1e-15) << i;
        sum += e;
        squares += e * e;
      }
      ASSERT_GE(Noise, -0.075);
      ASSERT_LT(Noise, 0.075);
      ASSERT_GE(Expectation, -0.075);
      ASSERT_LT(Expectation, 0.075);
      ASSERT_GE(Variance, 0.0);
      ASSERT_LE(Variance, 0.075 * 0.075);
      // The statistics describe the noise, not the ordinates: Y[21] carries none, but
      // its draw still counts, so 40 ratios only bound them loosely.
      ASSERT_NEAR(Expectation * 41, sum, 0.075 + 1e-9);
    }
  }
}

TEST(BuildSamples, TheSameClockReadingGivesTheSameDataBitForBit) {
  Build({9, 8, 7, 6});
  SampleArray x = X, y = Y;
  const double variance = Variance, expectation = Expectation;
  Build({9, 8, 7, 6});
  EXPECT_EQ(std::memcmp(&x, &X, sizeof x), 0);
  EXPECT_EQ(std::memcmp(&y, &Y, sizeof y), 0);
  EXPECT_EQ(variance, Variance);
  EXPECT_EQ(expectation, Expectation);
  Build({9, 8, 7, 7});
  EXPECT_NE(std::memcmp(&y, &Y, sizeof y), 0);
}
