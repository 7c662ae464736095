#include "src/text_output.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <cstdio>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_files.h"
#include "tests/whole_file.h"

namespace dtaview {
namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

double parse(const std::string& s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_TRUE(ec == std::errc() && end == s.data() + s.size()) << "'" << s << "'";
  return v;
}

TEST(Csv, EveryValueReadsBackToTheSameBits) {
  using fixture::from_bits;
  const std::vector<double> values = {
      0.1, -0.0, 0.0, 1.0 / 3, -9.5, 1e21, 1e-7, 123456789012345678.0,
      std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
      from_bits(0x0000000000000001), from_bits(0x000FFFFFFFFFFFFF),  // subnormals
      from_bits(0x3FF0000000000001), -1.4711276743037347};
  std::vector<Record> records;
  for (std::size_t i = 0; i < values.size(); ++i) records.push_back({values[i], values[values.size() - 1 - i]});

  const std::vector<std::string> got = lines(format_csv(records));
  ASSERT_EQ(got.size(), records.size() + 1);
  EXPECT_EQ(got[0], "x,y");
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& line = got[i + 1];
    const auto comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(parse(line.substr(0, comma))),
              std::bit_cast<std::uint64_t>(records[i].x)) << line;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(parse(line.substr(comma + 1))),
              std::bit_cast<std::uint64_t>(records[i].y)) << line;
  }
  // Shortest, not merely exact: no padding digits for values that have a short form.
  EXPECT_EQ(got[1], "0.1,-1.4711276743037347");
  EXPECT_EQ(got[2], "-0,1.0000000000000002");
}

TEST(Scientific, ShowsFifteenSignificantDigits) {
  EXPECT_EQ(scientific(-0.001875), "-1.87500000000000E-03");
  EXPECT_EQ(scientific(1.0 / 3), "3.33333333333333E-01");
  EXPECT_EQ(scientific(1e-300), "1.00000000000000E-300");
}

// The table's numbers are C's %.14E: the same text, held against printf itself over
// random bit patterns, both ends of the doubles, and exact decimal ties at the 16th digit
// (which both must round to even).
TEST(Scientific, IsTheTextOfPrintfsPercentPoint14E) {
  using fixture::from_bits;
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 9.999999999999995, 99999999999999.95,
                                std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(), from_bits(0x000FFFFFFFFFFFFF),
                                -1.87500000000000e-03, 1e-300, 1e300, 1e-5, 1e100,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 engine(20240601);
  while (values.size() < 600'000) {
    const double v = from_bits(engine());
    if (std::isfinite(v)) values.push_back(v);
  }
  for (int i = 0; i < 100'000; ++i) {
    const double tie = static_cast<double>((engine() % 900'000'000'000'000 + 100'000'000'000'000) * 10 + 5);
    values.push_back(tie);
    values.push_back(-tie / 1024);  // still exact, still a tie in decimal
    values.push_back(static_cast<double>(engine() >> 11) * 0x1p-60);
  }
  std::size_t differ = 0;
  for (const double v : values) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.14E", v);
    if (scientific(v) != expected && ++differ <= 5) {
      ADD_FAILURE() << std::hexfloat << v << ": " << scientific(v) << " against " << expected;
    }
  }
  EXPECT_EQ(differ, 0u);
}

// What put_scientific wrote before it had a path of its own: to_chars at 14 digits
// after the point, in upper case.
std::string to_chars_scientific(double v) {
  char text[64];
  char* end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 14).ptr;
  for (char* c = text; c != end; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return std::string(text, end);
}

// The table's numbers from 1e-8 to 1e15 take an exact integer path of their own; it
// must give to_chars's text everywhere: both ends of that range and the powers of ten
// inside it with their neighbours, values that round up to the next power of ten,
// every exact tie at the sixteenth digit that the doubles hold (M / 2^j whose decimal
// form ends there in a 5) with its neighbours, and random values spread over the range
// (and a decade either side).
TEST(Scientific, TheExactPathIsTheTextOfToChars) {
  using fixture::from_bits;
  std::vector<double> values;
  const auto with_neighbours = [&](double v) {
    double below = v, above = v;
    for (int i = 0; i < 3; ++i) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 2 * v);
      values.insert(values.end(), {below, above, -below, -above});
    }
    values.insert(values.end(), {v, -v});
  };
  for (int n = -10; n <= 16; ++n) with_neighbours(std::stod("1e" + std::to_string(n)));
  for (int n = -9; n <= 15; ++n) with_neighbours(std::stod("9.999999999999995e" + std::to_string(n)));
  std::mt19937_64 engine(20261226);
  // Ties: N = M * 5^j, sixteen digits, ending in 5 (M odd), is v = M / 2^j times 10^(15 - j).
  for (int j = 1; j <= 23; ++j) {
    const double five_j = std::pow(5.0, j);
    const auto low = static_cast<std::uint64_t>(std::ceil(1e15 / five_j)), high = static_cast<std::uint64_t>(1e16 / five_j);
    if (low >= high) continue;
    for (int i = 0; i < 20'000; ++i) {
      const std::uint64_t m = (low + engine() % (high - low)) | 1;
      if (m >= (std::uint64_t{1} << 53)) continue;
      with_neighbours(std::ldexp(static_cast<double>(m), -j));
    }
  }
  std::uniform_real_distribution<double> decades(-9, 16);
  for (int i = 0; i < 1'000'000; ++i) values.push_back((i % 2 ? 1 : -1) * std::pow(10.0, decades(engine)));
  for (int i = 0; i < 200'000; ++i) values.push_back(from_bits(engine()));

  std::size_t differ = 0;
  for (const double v : values) {
    if (std::isnan(v)) continue;
    if (scientific(v) != to_chars_scientific(v) && ++differ <= 5) {
      ADD_FAILURE() << std::hexfloat << v << ": " << scientific(v) << " against " << to_chars_scientific(v);
    }
  }
  EXPECT_EQ(differ, 0u);
}

TEST(Table, HasARowPerRecordThenCountAndStatistics) {
  // +4 % and -2 % around the reference values of arctan(10 x); x = 0 has no error.
  const std::vector<Record> records = {
      {-0.5, -1.373400766945016 * 1.04}, {0, 0}, {3, 1.5374753309166493 * 0.98}};
  const std::vector<std::string> got = lines(format_table(records));
  ASSERT_GE(got.size(), 8u);

  const std::vector<std::string> header = words(got[0]);
  EXPECT_EQ(header.front(), "#");
  struct Row {
    const char* index;
    const char* x;
    double y, model;
    std::optional<double> error;
  };
  const Row rows[] = {{"1", "-0.5", -1.373400766945016 * 1.04, -1.373400766945016, 0.04},
                      {"2", "0", 0, 0, std::nullopt},
                      {"3", "3", 1.5374753309166493 * 0.98, 1.5374753309166493, -0.02}};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::vector<std::string> w = words(got[i + 1]);
    const Row& r = rows[i];
    ASSERT_EQ(w.size(), r.error ? 5u : 4u) << got[i + 1];  // blank error where model is 0
    EXPECT_NE(got[i + 1].back(), ' ') << "trailing space";
    EXPECT_EQ(w[0], r.index);
    EXPECT_EQ(w[1], r.x);
    EXPECT_NEAR(std::strtod(w[2].c_str(), nullptr), r.y, 1e-14);
    EXPECT_NEAR(std::strtod(w[3].c_str(), nullptr), r.model, 1e-14);
    if (r.error) {
      EXPECT_NEAR(std::strtod(w[4].c_str(), nullptr), *r.error, 1e-14);
    }
  }
  const std::string summary = format_table(records).substr(format_table(records).find("\nrecords:"));
  EXPECT_NE(summary.find("records: 3\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("over the 2 of 3 records"), std::string::npos) << summary;
  // Mean 0.01, population variance 0.0009.
  const auto value_after = [&](const std::string& label) {
    const auto at = summary.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    return std::strtod(summary.c_str() + at + label.size(), nullptr);
  };
  EXPECT_NEAR(value_after("mean:"), 0.01, 1e-15);
  EXPECT_NEAR(value_after("population variance:"), 0.0009, 1e-15);
}

TEST(Table, SaysSoWhenNoErrorIsDefined) {
  const std::vector<Record> records = {{0, 0}};
  const std::string got = format_table(records);
  EXPECT_NE(got.find("records: 1\nrelative error: none defined"), std::string::npos) << got;
  EXPECT_EQ(got.find("mean"), std::string::npos) << got;
}

}  // namespace
}  // namespace dtaview
