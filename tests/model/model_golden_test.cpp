// The model of the run against its committed table for generator state 0: a change in
// the model's arithmetic shows here, apart from any comparison with the program.
#include <gtest/gtest.h>

#include "tests/model/exact_extended.h"
#include "tests/model/golden_state0.h"
#include "tests/model/run_model.h"

namespace model {
namespace {

TEST(ModelGolden, StateZeroReproducesTheCommittedTable) {
  const RunResult run = ModelBuildSamples(0);
  for (int i = 0; i < ModelSampleCount; ++i) {
    EXPECT_EQ(DescribeDouble(run.y[static_cast<size_t>(i)]), DescribeDouble(BitsOf(golden_state0::Y[i])))
        << "Y[" << i + 1 << "]";
  }
  EXPECT_EQ(DescribeDouble(run.variance), DescribeDouble(BitsOf(golden_state0::Variance)));
  EXPECT_EQ(DescribeDouble(run.expectation), DescribeDouble(BitsOf(golden_state0::Expectation)));
}

// Properties the table itself must have, whatever generated it: the middle sample is
// +0, the curve is odd so the signs follow the abscissae, and each ordinate lies within
// the ±7.5 % band of the curve.
TEST(ModelGolden, CommittedTableHasTheShapeOfTheRun) {
  const RunResult run = ModelBuildSamples(0);
  EXPECT_EQ(BitsOf(golden_state0::Y[20]), 0u);
  for (int i = 0; i < ModelSampleCount; ++i) {
    if (i == 20) continue;
    mpq_class y = ToRational(FromDoubleBits(BitsOf(golden_state0::Y[i])));
    mpq_class f = ToRational(FromDoubleBits(ModelCurveBits(run.x[static_cast<size_t>(i)])));
    EXPECT_EQ(sgn(y), i < 20 ? -1 : 1) << "Y[" << i + 1 << "]";
    mpq_class ratio = y / f;
    EXPECT_GE(ratio, mpq_class(925, 1000) - mpq_class(1, 1000000000)) << "Y[" << i + 1 << "]";
    EXPECT_LT(ratio, mpq_class(1075, 1000) + mpq_class(1, 1000000000)) << "Y[" << i + 1 << "]";
  }
  mpq_class expectation = ToRational(FromDoubleBits(BitsOf(golden_state0::Expectation)));
  EXPECT_GE(expectation, mpq_class(-75, 1000));
  EXPECT_LT(expectation, mpq_class(75, 1000));
  mpq_class variance = ToRational(FromDoubleBits(BitsOf(golden_state0::Variance)));
  EXPECT_GT(variance, 0);
  EXPECT_LT(variance, mpq_class(75 * 75, 1000 * 1000));
}

// From state 0 the first draw is (1 + 2^31) / 2^32 = 0.5 + 2^-32: Noise is 0.075 × 2^-31
// up to rounding, and Y[1] = f × (1 + Noise) as the exact model of two roundings.
TEST(ModelGolden, FirstDrawFromStateZero) {
  const RunResult run = ModelBuildSamples(0);
  mpq_class noise = ToRational(FromDoubleBits(run.noise[0]));
  mpq_class expected = ToRational(NoiseAmplitudeConstant()) / mpq_class(2147483648);
  EXPECT_EQ(ToDoubleBits(Round(noise, DoubleFormat)), ToDoubleBits(Round(expected, DoubleFormat)));
  EXPECT_EQ(run.x[0], 0xC024000000000000ull);  // -10
  EXPECT_EQ(run.x[20], 0u);                     // +0
  EXPECT_EQ(run.x[40], 0x4024000000000000ull);  // 10
}

} // namespace
} // namespace model
