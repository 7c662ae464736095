#include "src/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/sample_data.h"

namespace dtaview {
namespace {

TEST(Model, IsArctanOfXOverATenth) {
  struct Case {
    double x, expected;
  };
  // Reference values of arctan(10 x), correctly rounded.
  for (const Case c : {Case{-10, -1.5607966601082315}, Case{-0.5, -1.373400766945016},
                       Case{0.1, 0.7853981633974483}, Case{0.25, 1.1902899496825317},
                       Case{3, 1.5374753309166493}, Case{0, 0}}) {
    EXPECT_NEAR(model(c.x), c.expected, 4e-16) << "x = " << c.x;
  }
}

TEST(RelativeError, IsUndefinedOnlyWhereTheModelIsZero) {
  EXPECT_FALSE(relative_error({0.0, 0.0}));
  EXPECT_FALSE(relative_error({-0.0, 0.3}));
  // y given from the reference value of arctan(10 * 3), 2 % high.
  const auto e = relative_error({3, 1.5374753309166493 * 1.02});
  ASSERT_TRUE(e);
  EXPECT_NEAR(*e, 0.02, 1e-15);
}

TEST(Summarize, GivesMeanAndPopulationVarianceLeavingOutZeroModel) {
  // Errors +5 %, -5 %, 0 around the reference values; the x = 0 record has y != 0, so
  // counting it would make the figures infinite.
  const std::vector<Record> records = {{-10, -1.5607966601082315 * 1.05},
                                       {0, 0.5},
                                       {0.25, 1.1902899496825317 * 0.95},
                                       {3, 1.5374753309166493}};
  const Summary s = summarize(records);
  EXPECT_EQ(s.records, 4u);
  EXPECT_EQ(s.with_error, 3u);
  EXPECT_NEAR(s.mean, 0.0, 1e-15);
  EXPECT_NEAR(s.variance, (0.0025 + 0.0025) / 3, 1e-15);  // n - 1 would give 0.0025
}

TEST(Summarize, HasNoErrorsWhenEveryModelIsZero) {
  const std::vector<Record> records = {{0, 0}, {-0.0, 1}};
  const Summary s = summarize(records);
  EXPECT_EQ(s.records, 2u);
  EXPECT_EQ(s.with_error, 0u);
}

// The point of the figures: from the file alone they give back the statistics of the
// errors that made it, to the rounding of y.
TEST(Summarize, RecoversTheErrorsBehindGeneratedData) {
  for (const std::uint64_t seed : {1u, 2u, 12345u}) {
    const Sample sample = make_sample(seed);
    ASSERT_EQ(sample.records.size(), 41u);
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < sample.records.size(); ++i) {
      const double e = sample.errors[i];
      ASSERT_GE(e, -ErrorBound);
      ASSERT_LT(e, ErrorBound);
      const auto recovered = relative_error(sample.records[i]);
      if (sample.records[i].x == 0) {
        EXPECT_FALSE(recovered);
        continue;
      }
      ASSERT_TRUE(recovered);
      EXPECT_NEAR(*recovered, e, 4e-16) << "seed " << seed << ", record " << i + 1;
      sum += e;
      ++n;
    }
    const double mean = sum / static_cast<double>(n);
    double squares = 0;
    for (std::size_t i = 0; i < sample.records.size(); ++i) {
      if (sample.records[i].x != 0) squares += (sample.errors[i] - mean) * (sample.errors[i] - mean);
    }
    const Summary s = summarize(sample.records);
    EXPECT_EQ(s.with_error, 40u);
    EXPECT_NEAR(s.mean, mean, 1e-16) << "seed " << seed;
    EXPECT_NEAR(s.variance, squares / static_cast<double>(n), 1e-16) << "seed " << seed;
  }
}

}  // namespace
}  // namespace dtaview
