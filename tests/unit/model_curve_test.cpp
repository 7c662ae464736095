/*
 * Checks ModelCurve, the arctangent of 10x, at its limits, on the 41-point grid from -10 to 10 and
 * against std::atan. The first test wants exact values; the last allows one unit in the last
 * place.
 */
#include <cmath>

#include "synthesis/synthesis.h"
#include "tests/unit/harness.h"

TEST(ModelCurve, EdgeValues) {
  // pi/2 rounded to double.
  constexpr double HalfPi = 0x1.921fb54442d18p+0;
  struct Case {
    double x;
    double y;
  };
  const Case cases[] = {
      {0.0, 0.0},
      {INFINITY, HalfPi},
      {-INFINITY, -HalfPi},
      {0x1p-1074, 0x1.4p-1071},  // t = 10x, exact, far below the arctangent's bend
  };
  for (const Case& c : cases) {
    const double y = ModelCurve(c.x);
    EXPECT_EQ(y, c.y) << std::hexfloat << c.x;
    // 0.0 == -0.0 holds, so only the sign bit tells the two zeros apart.
    EXPECT_EQ(std::signbit(y), std::signbit(c.y)) << std::hexfloat << c.x;
  }
  EXPECT_TRUE(std::signbit(ModelCurve(-0.0)));
  EXPECT_EQ(ModelCurve(-0.0), 0.0);
  EXPECT_TRUE(std::isnan(ModelCurve(NAN)));
}

TEST(ModelCurve, IsOddAndRisesAcrossTheGrid) {
  // Below -pi/2 (about -1.571), so the first point passes the rising check too.
  double previous = -2.0;
  for (int i = 0; i <= 40; ++i) {
    const double x = -10.0 + 0.5 * i;
    const double y = ModelCurve(x);
    EXPECT_EQ(ModelCurve(-x), -y) << x;
    EXPECT_GT(y, previous) << x;
    EXPECT_LT(std::fabs(y), 0x1.921fb54442d18p+0) << x;
    previous = y;
  }
}

TEST(ModelCurve, AgreesWithTheLibraryArctangentToTheLastBit) {
  // Away from the grid as well: both paths (|t| < 1 and |t| > 1).
  for (double x : {0.01, 0.05, 0.0999, 0.1001, 0.5, 1.0, 3.25, 7.5, 10.0, 1e3, 1e10}) {
    const double expected = std::atan(x / 0.1);
    // The bound is the gap from the expected value to the next double above it.
    EXPECT_LE(std::fabs(ModelCurve(x) - expected), std::nextafter(expected, 4.0) - expected) << x;
  }
}
