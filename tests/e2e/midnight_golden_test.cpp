// The run at midnight (generator state 0) against the exact model's committed table:
// the data file byte for byte, and the report as the model's number text renders the
// table's statistics.
#include <gtest/gtest.h>

#include "tests/e2e/gendata_run.h"
#include "tests/model/golden_state0.h"
#include "tests/model/model_output.h"

namespace e2e {
namespace {

TEST(MidnightGolden, DataFileEqualsTheExactModel) {
  model::SampleBits x{};
  model::SampleBits y{};
  for (size_t k = 0; k < RecordCount; ++k) {
    x[k] = model::BitsOf(-10.0 + 0.5 * static_cast<double>(k));
    y[k] = model::BitsOf(golden_state0::Y[k]);
  }
  const RunResult& run = ReferenceRun(Midnight);
  ASSERT_TRUE(run.dataFile.has_value());
  EXPECT_EQ(*run.dataFile, model::ModelDataFile(x, y));
}

TEST(MidnightGolden, ReportEqualsTheExactModelsText) {
  const std::string expected =
      model::ModelReport(model::BitsOf(golden_state0::Variance), model::BitsOf(golden_state0::Expectation));
  EXPECT_EQ(ReferenceRun(Midnight).process.output, expected);
}

} // namespace
} // namespace e2e
