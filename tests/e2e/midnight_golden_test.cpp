// The run at midnight (generator state 0) against the exact model's committed table:
// the data file byte for byte, and the report as the model's number text renders the
// table's statistics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/e2e/gendata_run.h"
#include "tests/model/format_model.h"
#include "tests/model/golden_state0.h"

namespace e2e {
namespace {

constexpr int FieldWidth = 23;
constexpr int SignificantDigits = 15;

std::string Field(double value) {
  const std::string text = model::ModelFormatScientific(static_cast<long double>(value), SignificantDigits);
  return std::string(text.size() < FieldWidth ? FieldWidth - text.size() : 0, ' ') + text;
}

TEST(MidnightGolden, DataFileEqualsTheExactModel) {
  std::string expected;
  for (size_t k = 0; k < RecordCount; ++k) {
    const double x = -10.0 + 0.5 * static_cast<double>(k);
    const double y = golden_state0::Y[k];
    char record[RecordSize];
    std::memcpy(record, &x, 8);
    std::memcpy(record + 8, &y, 8);
    expected.append(record, RecordSize);
  }
  const RunResult& run = ReferenceRun(Midnight);
  ASSERT_TRUE(run.dataFile.has_value());
  EXPECT_EQ(*run.dataFile, expected);
}

TEST(MidnightGolden, ReportEqualsTheExactModelsText) {
  const std::string expected = "Variance : " + Field(golden_state0::Variance) + "\r\n" +
                               "Expectation : " + Field(golden_state0::Expectation) + "\r\n";
  EXPECT_EQ(ReferenceRun(Midnight).process.output, expected);
}

} // namespace
} // namespace e2e
