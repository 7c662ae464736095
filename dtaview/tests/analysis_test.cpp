#include "src/analysis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tests/test_files.h"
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

// model() takes the x87 unit's arctangent where it is sure to round to the software
// unit's double: every input gives software_model()'s bits. Among the inputs: values
// where this machine's fpatan, rounded to double as it is, differs from the software
// unit's (found by search: its result one unit from a halfway point between doubles),
// the ends of the doubles, subnormals, results below the normal doubles, the program's
// grid, and random values in the data's range and random bit patterns.
TEST(Model, HasTheSoftwareUnitsBitsOnEveryInput) {
  using fixture::from_bits;
  constexpr double Max = std::numeric_limits<double>::max(), Min = std::numeric_limits<double>::min();
  std::vector<double> values = {
      -0x1.ca32f090aefacp+2, -0x1.27c7224761bc1p+3, 0x1.b48256d4f7fbp+1, -0x1.9611060dae038p+0,
      0x1.6681d13a3a36ep+2,  0x1.cf05c6d6fa44p+2,   0x1.a603575959b5p+0, -0x1.ef0f25e43a81p+0,
      0x1.02dea0ac5022p+0,   -0x1.31472e4d42c6ap+3, -0x1.8b835bdc65dp-4, 0x1.175ea56415112p+2,
      0.0, -0.0, Max, -Max, Min, -Min, Min / 10, Min * 0.1, Min * 0.2, Min * 8,
      from_bits(1), from_bits(0x800FFFFFFFFFFFFF), from_bits(0x0010000000000001),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.1, -0.1, 1e-300};
  for (int i = -20; i <= 20; ++i) values.push_back(i * 0.5);
  std::mt19937_64 engine(20261225);
  std::uniform_real_distribution<double> range(-10, 10);
  for (int i = 0; i < 1'000'000; ++i) {
    values.push_back(range(engine));
    const double pattern = from_bits(engine());
    if (!std::isnan(pattern)) values.push_back(pattern);
  }
  std::size_t differ = 0;
  for (const double x : values) {
    const std::uint64_t got = std::bit_cast<std::uint64_t>(model(x));
    const std::uint64_t expected = std::bit_cast<std::uint64_t>(software_model(x));
    if (got != expected && ++differ <= 5) {
      ADD_FAILURE() << std::hexfloat << "x = " << x << ": " << model(x) << " against " << software_model(x);
    }
  }
  EXPECT_EQ(differ, 0u);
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

// A spread of 10^-7 round a mean of 0.05: the mean square and the squared mean agree in
// their first 10 digits, so forming the variance from them would keep almost none; the
// compensated one-pass update keeps them, as a two-pass reference shows (plain Welford
// drifts by 10^-12 in the mean and 10^-6 in the variance here).
TEST(ErrorStatistics, KeepsTheVarianceOfATinySpreadRoundALargeMean) {
  const std::size_t n = 100'000;
  std::vector<double> errors;
  for (std::size_t k = 0; k < n; ++k) errors.push_back(0.05 + static_cast<double>(k) * 1e-12);
  ErrorStatistics statistics;
  double sum = 0;
  for (const double e : errors) {
    statistics.add_error(e);
    sum += e;
  }
  const double mean = sum / static_cast<double>(n);
  double squares = 0;
  for (const double e : errors) squares += (e - mean) * (e - mean);
  const double variance = squares / static_cast<double>(n);
  ASSERT_NEAR(variance, 1e-24 * (static_cast<double>(n) * static_cast<double>(n) - 1) / 12, 1e-6 * variance);

  const Summary s = statistics.summary(n + 3);
  EXPECT_EQ(s.records, n + 3);
  EXPECT_EQ(s.with_error, n);
  EXPECT_NEAR(s.mean, mean, 1e-16);
  EXPECT_NEAR(s.variance, variance, 1e-12 * variance);
}

// y / model overflows where the model is subnormal: the figures are then what summing
// the errors gives, an infinite mean with its sign (NaN for both signs) and a NaN
// variance, whatever the finite errors beside them.
TEST(ErrorStatistics, AnInfiniteErrorMakesTheMeanInfiniteAndTheVarianceNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> errors;
    double mean;  // NaN: NaN
  };
  const Case cases[] = {
      {{0.01, inf, -0.02}, inf},
      {{-inf, 0.5}, -inf},
      {{inf, 0.1, -inf}, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const Case& c : cases) {
    ErrorStatistics statistics;
    for (const double e : c.errors) statistics.add_error(e);
    const Summary s = statistics.summary(c.errors.size());
    EXPECT_EQ(s.with_error, c.errors.size());
    if (std::isnan(c.mean)) {
      EXPECT_TRUE(std::isnan(s.mean)) << s.mean;
    } else {
      EXPECT_EQ(s.mean, c.mean);
    }
    EXPECT_TRUE(std::isnan(s.variance)) << s.variance;
  }
  // From a file: x = 5e-324 gives a subnormal model, and y = 1 an error past the doubles.
  const std::vector<Record> records = {{fixture::from_bits(1), 1.0}, {3, 1.5374753309166493}};
  EXPECT_EQ(summarize(records).mean, inf);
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
