// A normal run of the real binary with the clock pinned: the report's layout, the data
// file's layout and contents, and their dependence on the clock reading alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

// Label, then sign position, digit, point, 14 digits, E, exponent sign, 4 digits; CR LF.
const std::regex ReportLayout(
    "Variance : [ -][0-9]\\.[0-9]{14}E[+-][0-9]{4}\r\n"
    "Expectation : [ -][0-9]\\.[0-9]{14}E[+-][0-9]{4}\r\n");

constexpr size_t VarianceLineLength = 36;
constexpr size_t ExpectationLineLength = 39;

std::string Bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}

// The 41 relative errors as the generator draws them from a clock reading: state
// (seconds*256 + hundredths)*65536 + hours*256 + minutes, advanced by
// state*134775813 + 1 mod 2^32 before each draw, mapped to (signed state + 2^31) / 2^32,
// then (u*2 - 1) * 0.075 stored as double. Evaluated here independently of the program;
// the statistics are formed in long double, so they serve as an approximate reference.
struct NoiseModel {
  std::array<double, RecordCount> noise{};
  long double mean = 0;
  long double variance = 0;
};

NoiseModel ModelNoise(const std::string& clock) {
  unsigned h = 0, m = 0, s = 0, hh = 0;
  EXPECT_EQ(std::sscanf(clock.c_str(), "%u:%u:%u.%u", &h, &m, &s, &hh), 4) << clock;
  uint32_t state = (s * 256u + hh) * 65536u + (h * 256u + m);
  NoiseModel model;
  long double sum = 0, squares = 0;
  for (double& noise : model.noise) {
    state = state * 134775813u + 1u;
    const long double u = (static_cast<long double>(static_cast<int32_t>(state)) + 2147483648.0L) / 4294967296.0L;
    noise = static_cast<double>((u * 2 - 1) * 0.075L);
    sum += noise;
    squares += static_cast<long double>(noise) * noise;
  }
  model.mean = sum / RecordCount;
  model.variance = squares / RecordCount - model.mean * model.mean;
  return model;
}

double Ulp(double value) {
  return std::nextafter(std::fabs(value), INFINITY) - std::fabs(value);
}

// The two printed values, read back.
struct PrintedStatistics {
  double variance;
  double expectation;
};

PrintedStatistics ReadReport(const std::string& report) {
  EXPECT_EQ(report.size(), VarianceLineLength + ExpectationLineLength);
  PrintedStatistics printed{NAN, NAN};
  if (report.size() != VarianceLineLength + ExpectationLineLength) return printed;
  printed.variance = std::strtod(report.substr(11, 23).c_str(), nullptr);
  printed.expectation = std::strtod(report.substr(VarianceLineLength + 14, 23).c_str(), nullptr);
  return printed;
}

TEST(NormalRun, ReportIsTwoLinesOfFixedLayout) {
  const RunResult& run = ReferenceRun();
  ASSERT_TRUE(run.process.exited);
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.errors, "");
  const std::string& out = run.process.output;
  EXPECT_TRUE(std::regex_match(out, ReportLayout)) << out;
  ASSERT_EQ(out.size(), VarianceLineLength + ExpectationLineLength);
  EXPECT_EQ(out.substr(VarianceLineLength - 2, 2), "\r\n");
  EXPECT_EQ(out.substr(0, 11), "Variance : ");
  EXPECT_EQ(out.substr(VarianceLineLength, 14), "Expectation : ");
}

TEST(NormalRun, DataFileHoldsTheGridAndThePerturbedCurve) {
  const RunResult& run = ReferenceRun();
  ASSERT_TRUE(run.dataFile.has_value());
  const std::string& file = *run.dataFile;
  ASSERT_EQ(file.size(), DataFileSize);
  EXPECT_EQ(file.substr(0, 8), Bytes({0, 0, 0, 0, 0, 0, 0x24, 0xC0}));    // -10.0
  EXPECT_EQ(file.substr(640, 8), Bytes({0, 0, 0, 0, 0, 0, 0x24, 0x40}));  // 10.0
  EXPECT_EQ(file.substr(320, 16), std::string(16, '\0'));                  // x = 0, y = +0

  const std::vector<Record> records = Records(file);
  for (size_t k = 0; k < records.size(); ++k) {
    SCOPED_TRACE("record " + std::to_string(k));
    EXPECT_EQ(records[k].x, -10.0 + 0.5 * static_cast<double>(k));
    const long double curve = std::atan(10.0L * records[k].x);
    const long double low = std::min(0.925L * curve, 1.075L * curve);
    const long double high = std::max(0.925L * curve, 1.075L * curve);
    const long double slack = Ulp(records[k].y);
    EXPECT_GE(records[k].y, low - slack);
    EXPECT_LE(records[k].y, high + slack);
  }
}

class PinnedClock : public ::testing::TestWithParam<const char*> {};

// y = f + f*noise with f = arctan(10x), and the printed mean and population variance of
// the noise, all against the independently drawn noise of this clock reading.
TEST_P(PinnedClock, DataAndReportFollowTheClockSeededNoise) {
  const RunResult& run = ReferenceRun(GetParam());
  ASSERT_TRUE(run.process.exited);
  ASSERT_EQ(run.process.status, 0);
  ASSERT_TRUE(std::regex_match(run.process.output, ReportLayout)) << run.process.output;
  ASSERT_TRUE(run.dataFile.has_value());
  ASSERT_EQ(run.dataFile->size(), DataFileSize);
  const NoiseModel model = ModelNoise(GetParam());

  const std::vector<Record> records = Records(*run.dataFile);
  for (size_t k = 0; k < records.size(); ++k) {
    const long double f = std::atan(10.0L * records[k].x);
    const long double expected = f + f * model.noise[k];
    EXPECT_LE(std::fabs(static_cast<long double>(records[k].y) - expected), 2 * Ulp(records[k].y))
        << "record " << k << ": y " << records[k].y << ", expected about " << static_cast<double>(expected);
  }

  const PrintedStatistics printed = ReadReport(run.process.output);
  EXPECT_NEAR(printed.expectation, static_cast<double>(model.mean),
              1e-12 * std::fabs(static_cast<double>(model.mean)) + 1e-16);
  EXPECT_NEAR(printed.variance, static_cast<double>(model.variance),
              1e-12 * static_cast<double>(model.variance));
}

TEST_P(PinnedClock, SameClockReadingGivesIdenticalBytes) {
  Invocation invocation;
  invocation.clock = GetParam();
  const Sandbox first;
  const Sandbox second;
  const RunResult a = first.Run(invocation);
  const RunResult b = second.Run(invocation);
  ASSERT_TRUE(a.dataFile.has_value());
  ASSERT_TRUE(b.dataFile.has_value());
  EXPECT_EQ(a.process.status, 0);
  EXPECT_EQ(b.process.status, 0);
  EXPECT_EQ(a.process.output, b.process.output);
  EXPECT_EQ(*a.dataFile, *b.dataFile);
}

// Each reading differs from midnight in one field only (hundredths, seconds, minutes,
// hours), plus two arbitrary ones.
const char* const Clocks[] = {"00:00:00.00", "00:00:00.01", "00:00:01.00", "00:01:00.00",
                              "01:00:00.00", "12:34:56.78", "23:59:59.99"};
INSTANTIATE_TEST_SUITE_P(Readings, PinnedClock, ::testing::ValuesIn(Clocks), [](const auto& info) {
  std::string name = std::string("At") + info.param;
  for (char& c : name) {
    if (c == ':' || c == '.') c = '_';
  }
  return name;
});

TEST(NormalRun, DifferentClockReadingsGiveDifferentData) {
  for (const char* a : Clocks) {
    for (const char* b : Clocks) {
      if (std::strcmp(a, b) >= 0) continue;
      const RunResult& first = ReferenceRun(a);
      const RunResult& second = ReferenceRun(b);
      ASSERT_TRUE(first.dataFile.has_value() && second.dataFile.has_value());
      EXPECT_NE(first.process.output, second.process.output) << a << " vs " << b;
      EXPECT_NE(*first.dataFile, *second.dataFile) << a << " vs " << b;
      // The abscissae do not depend on the clock.
      for (size_t k = 0; k < RecordCount; ++k) {
        EXPECT_EQ(first.dataFile->substr(RecordSize * k, 8), second.dataFile->substr(RecordSize * k, 8));
      }
    }
  }
}

} // namespace
} // namespace e2e
