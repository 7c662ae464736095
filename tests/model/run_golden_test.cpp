// The program's samples and statistics against the exact model of the run, bit for bit,
// for several clock readings; and the model curve against its model at every abscissa.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "runtime/runtime_state.h"
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"
#include "tests/fake_platform.h"
#include "tests/model/exact_extended.h"
#include "tests/model/run_model.h"
#include "tests/model/sample_size.h"

namespace model {
namespace {

struct Clock {
  uint8_t hours, minutes, seconds, hundredths;
};

std::string Name(const Clock& c) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", c.hours, c.minutes, c.seconds, c.hundredths);
  return text;
}

void PrintTo(const Clock& c, std::ostream* os) { *os << Name(c); }

class RunAgainstModel : public ::testing::TestWithParam<Clock> {};

TEST_P(RunAgainstModel, SamplesAndStatisticsMatchBitForBit) {
  const Clock clock = GetParam();
  fake::Reset().clock = {clock.hours, clock.minutes, clock.seconds, clock.hundredths};
  ClearRunState();
  BuildSamples();

  const uint32_t seeded = ModelSeed(clock.hours, clock.minutes, clock.seconds, clock.hundredths);
  const RunResult expected = ModelBuildSamples(seeded);
  SCOPED_TRACE("clock " + Name(clock) + ", seeded state " + std::to_string(seeded));

  EXPECT_EQ(RunTime.GeneratorState, expected.finalState);
  EXPECT_EQ(Program.SampleCount, ModelSampleCount);
  for (int i = 1; i <= ModelSampleCount; ++i) {
    size_t k = static_cast<size_t>(i - 1);
    EXPECT_EQ(DescribeDouble(BitsOf(Program.X[i])), DescribeDouble(expected.x[k])) << "X[" << i << "]";
    EXPECT_EQ(DescribeDouble(BitsOf(Program.Y[i])), DescribeDouble(expected.y[k])) << "Y[" << i << "]";
  }
  EXPECT_EQ(DescribeDouble(BitsOf(Program.Noise)), DescribeDouble(expected.noise.back())) << "last Noise";
  EXPECT_EQ(DescribeDouble(BitsOf(Program.Variance)), DescribeDouble(expected.variance)) << "Variance";
  EXPECT_EQ(DescribeDouble(BitsOf(Program.Expectation)), DescribeDouble(expected.expectation)) << "Expectation";
  for (int i = ModelSampleCount + 1; i <= SampleCapacity; ++i) {
    EXPECT_EQ(BitsOf(Program.X[i]), 0u) << "X[" << i << "]";
    EXPECT_EQ(BitsOf(Program.Y[i]), 0u) << "Y[" << i << "]";
  }
}

// Besides midnight and the ends of the clock's fields, readings where another order of
// rounding would change a stored result (found by searching with the model): f × (1 + e)
// instead of f + f × e at 21:02:14.12, 07:35:56.21, 01:01:33.23; the square of Noise not
// rounded before the sum at 00:15:40.15, 01:35:28.51; the sum of squares stored without
// the extended step at 01:26:08.10, 01:48:27.90; the square of the mean not rounded at
// 11:13:27.47, 23:51:44.25; the mean of squares not rounded before the difference at
// 00:34:01.51, 00:04:00.47.
INSTANTIATE_TEST_SUITE_P(Clocks, RunAgainstModel,
                         ::testing::Values(Clock{0, 0, 0, 0}, Clock{12, 34, 56, 78}, Clock{23, 59, 59, 99},
                                           Clock{0, 0, 0, 1}, Clock{7, 5, 3, 2}, Clock{19, 47, 31, 64},
                                           Clock{0, 0, 59, 99}, Clock{23, 59, 0, 0},
                                           Clock{21, 2, 14, 12}, Clock{7, 35, 56, 21}, Clock{1, 1, 33, 23},
                                           Clock{0, 15, 40, 15}, Clock{1, 35, 28, 51}, Clock{1, 26, 8, 10},
                                           Clock{1, 48, 27, 90}, Clock{11, 13, 27, 47}, Clock{23, 51, 44, 25},
                                           Clock{0, 34, 1, 51}, Clock{0, 4, 0, 47}),
                         [](const ::testing::TestParamInfo<Clock>& info) {
                           std::string name = Name(info.param);
                           for (char& c : name) if (c == ':' || c == '.') c = '_';
                           return "at_" + name;
                         });

// A sweep over many clock readings: differences in the order of roundings show only for
// some states, so a handful of readings would not reveal them.
TEST(RunAgainstModelSweep, ManyClockReadingsMatchBitForBit) {
  std::mt19937 random(0x5EED2001);
  long readings = Samples(3000, 100);
  long mismatchedRuns = 0;
  std::string report;
  for (long r = 0; r < readings; ++r) {
    Clock clock{static_cast<uint8_t>(random() % 24), static_cast<uint8_t>(random() % 60),
                static_cast<uint8_t>(random() % 60), static_cast<uint8_t>(random() % 100)};
    fake::Reset().clock = {clock.hours, clock.minutes, clock.seconds, clock.hundredths};
    ClearRunState();
    BuildSamples();
    const RunResult expected =
        ModelBuildSamples(ModelSeed(clock.hours, clock.minutes, clock.seconds, clock.hundredths));
    std::string differences;
    for (int i = 1; i <= ModelSampleCount; ++i) {
      size_t k = static_cast<size_t>(i - 1);
      if (BitsOf(Program.X[i]) != expected.x[k]) differences += " X[" + std::to_string(i) + "]";
      if (BitsOf(Program.Y[i]) != expected.y[k]) {
        differences += " Y[" + std::to_string(i) + "] " + DescribeDouble(BitsOf(Program.Y[i])) + " model " +
                       DescribeDouble(expected.y[k]);
      }
    }
    if (BitsOf(Program.Variance) != expected.variance) {
      differences += " Variance " + DescribeDouble(BitsOf(Program.Variance)) + " model " + DescribeDouble(expected.variance);
    }
    if (BitsOf(Program.Expectation) != expected.expectation) {
      differences += " Expectation " + DescribeDouble(BitsOf(Program.Expectation)) + " model " +
                     DescribeDouble(expected.expectation);
    }
    if (!differences.empty() && ++mismatchedRuns <= 10) report += "clock " + Name(clock) + ":" + differences + "\n";
  }
  EXPECT_EQ(mismatchedRuns, 0) << mismatchedRuns << " of " << readings << " runs differ:\n" << report;
}

TEST(RunModel, SeedFollowsTheClockLayout) {
  EXPECT_EQ(ModelSeed(0, 0, 0, 0), 0u);
  EXPECT_EQ(ModelSeed(12, 34, 56, 78), (56u * 256 + 78) * 65536 + (12u * 256 + 34));
  EXPECT_EQ(ModelSeed(23, 59, 59, 99), 0x3B63173Bu);
  EXPECT_EQ(ModelAdvance(0), 1u);
  EXPECT_EQ(ModelAdvance(0xFFFFFFFFu), 0xF7F77BFCu); // -134775813 + 1 mod 2^32
}

// The double nearest arctan(±100), directly from the exact value.
TEST(ModelCurveAgainstModel, TenIsTheDoubleNearestArctanOfHundred) {
  const uint64_t nearest = ToDoubleBits(RoundedArctan(mpq_class(100), DoubleFormat));
  for (double x : {10.0, -10.0}) {
    uint64_t expected = nearest | (x < 0 ? 0x8000000000000000ull : 0);
    EXPECT_EQ(DescribeDouble(ModelCurveBits(BitsOf(x))), DescribeDouble(expected)) << x;
    EXPECT_EQ(DescribeDouble(BitsOf(ModelCurve(x))), DescribeDouble(expected)) << x;
  }
}

// Every abscissa of the grid, and points off it on each path of the curve.
TEST(ModelCurveAgainstModel, MatchesAtEveryGridAbscissaAndOffIt) {
  std::vector<double> points;
  for (int i = 0; i <= 40; ++i) points.push_back(-10.0 + 0.5 * i);
  for (double x : {0.1, -0.1, 0.05, 0.0999, 0.1001, 1e-300, 5e-324, -3.7, 1e300, -0.0, 0.001875}) {
    points.push_back(x);
  }
  for (double x : points) {
    EXPECT_EQ(DescribeDouble(BitsOf(ModelCurve(x))), DescribeDouble(ModelCurveBits(BitsOf(x))))
        << "x = " << DescribeDouble(BitsOf(x));
  }
}

// The model rounds arctan(1/|t|) correctly; the unit's arctangent may be one unit off in
// the last extended place. At the grid abscissae the double must not depend on that, or
// the comparison above would rest on the unit's last bit.
TEST(ModelCurveAgainstModel, GridDoublesDoNotDependOnTheLastArctangentBit) {
  for (int i = 0; i <= 40; ++i) {
    double x = -10.0 + 0.5 * i;
    if (!TakesComplementPath(BitsOf(x))) continue;
    uint64_t centre = ModelCurveBits(BitsOf(x));
    EXPECT_EQ(ModelCurveBits(BitsOf(x), 1), centre) << "x = " << x << ": one unit up changes the double";
    EXPECT_EQ(ModelCurveBits(BitsOf(x), -1), centre) << "x = " << x << ": one unit down changes the double";
  }
}

} // namespace
} // namespace model
