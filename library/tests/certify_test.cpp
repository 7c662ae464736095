// certify and strd against the real `dtaview --strd`: the same text for a gendata data
// set, certified values that round to the digits it prints, each refusal with its reason.
#include "gendata/gendata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/process_runner.h"

namespace {

// `dtaview --strd FILE` in a scratch directory: its standard output, or a note of how
// it failed.
std::string dtaview_strd(const std::string& file_bytes) {
  const support::TempDirectory work;
  support::WriteFile(work.file("TEST.DTA"), file_bytes);
  support::Command command;
  command.argv = {DTAVIEW_BINARY, "--strd", "TEST.DTA"};
  command.directory = work.path();
  command.output = support::Output::Pipe;
  const support::Outcome outcome = support::Run(command);
  if (!outcome.exited || outcome.status != 0) return "(dtaview --strd failed: " + outcome.errors + ")";
  return outcome.output;
}

// The number printed as the `from_end`-th word from the end of `line` (counting from 1).
double printed(const std::string& text, int line, std::size_t from_end) {
  std::istringstream lines(text);
  std::string l;
  for (int i = 0; i < line; ++i) std::getline(lines, l);
  std::istringstream words(l);
  std::vector<std::string> all;
  for (std::string w; words >> w;) all.push_back(w);
  return all.size() >= from_end ? std::strtod(all[all.size() - from_end].c_str(), nullptr) : 0.0;
}

TEST(LibraryCertify, StrdIsDtaviewsTextAndCertifyItsValues) {
  for (const char* reading : {"00:00:00.00", "12:34:56.78", "03:14:15.92", "23:59:59.99"}) {
    const gendata::DataSet set = gendata::dataset(reading);
    const std::string text = gendata::strd(set.x, set.y);
    EXPECT_EQ(text, dtaview_strd(set.file)) << reading;
    EXPECT_NE(text.find("Dataset Name:  gendata-" + std::string(reading) + "  (TEST.DTA)"), std::string::npos);

    const gendata::Certified c = gendata::certify(set.x, set.y);
    EXPECT_EQ(c.n, 41);
    EXPECT_EQ(c.dof, 39);
    // Lines 41 to 45: b1 and b2 with their deviations, the sums; 11 digits each.
    const struct {
      double value;
      int line;
      std::size_t from_end;
    } values[] = {{c.b1, 41, 2}, {c.sd1, 41, 1}, {c.b2, 42, 2}, {c.sd2, 42, 1},
                  {c.rss, 44, 1}, {c.rsd, 45, 1}};
    for (const auto& v : values) {
      const double shown = printed(text, v.line, v.from_end);
      ASSERT_NE(shown, 0.0) << reading << " line " << v.line;
      EXPECT_NEAR(v.value, shown, 6e-11 * std::abs(shown)) << reading << " line " << v.line;
    }
    EXPECT_NEAR(c.rsd, std::sqrt(c.rss / 39), 1e-15);
    // The covariance of the estimates, from J^T J at the certified point in long double:
    // the correlation to a few ulps, cov12 its product with sd1 and sd2.
    long double j11 = 0, j12 = 0, j22 = 0;
    for (std::size_t i = 0; i < gendata::sample_count; ++i) {
      const long double x = set.x[i], b2 = c.b2;
      const long double d1 = std::atan(x / b2), d2 = -c.b1 * x / (b2 * b2 + x * x);
      j11 += d1 * d1;
      j12 += d1 * d2;
      j22 += d2 * d2;
    }
    const auto correlation = static_cast<double>(-j12 / std::sqrt(j11 * j22));
    EXPECT_NEAR(c.correlation, correlation, 1e-13) << reading;
    EXPECT_EQ(c.cov12, c.correlation * c.sd1 * c.sd2) << reading;
  }
}

TEST(LibraryCertify, TheTextSaysWhetherGendataMadeTheRecords) {
  gendata::DataSet set = gendata::dataset("03:14:15.92");
  set.y[40] = std::nextafter(set.y[40], 2.0);
  const std::string text = gendata::strd(set.x, set.y, "edited\x01.dta");
  EXPECT_NE(text.find("Dataset Name:  arctan  (edited\\x01.dta)"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find("no run of gendata writes these bytes"), std::string::npos);
}

TEST(LibraryCertify, EachRefusalOfStrdSaysWhy) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> x, y;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3}, {1, 2}, "x and y differ in length"},
      // 41 x, the length of a gendata file, looked up as one only when y is as long.
      {std::vector<double>(41, 1.0), std::vector<double>(40, 1.0), "x and y differ in length"},
      {{1, 2}, {1, 2}, "fewer than 3 records (2): no degree of freedom is left for two parameters"},
      {{}, {}, "fewer than 3 records (0): no degree of freedom is left for two parameters"},
      {std::vector<double>(100001, 1.0), std::vector<double>(100001, 1.0),
       "more than 100000 records: too many to certify"},
      {{1, 2, inf}, {1, 2, 3}, "record 3 holds a value that is not finite"},
      {{1, 2, 3}, {nan, 2, 3}, "record 1 holds a value that is not finite"},
      {{0, 0, 0}, {1, 2, 3}, "every x is 0: the model is 0 whatever b1 and b2"},
      {{1, 2, 3}, {0, 0, 0}, "every y is 0: b1 = 0 fits with any b2"},
      {{-2, 2, 0, 2}, {1, 2, 3, 4}, "every x other than 0 has the same size: b1 and b2 are not both determined"},
  };
  for (const Case& c : cases) {
    for (const bool text : {false, true}) {
      try {
        if (text) {
          gendata::strd(c.x, c.y);
        } else {
          gendata::certify(c.x, c.y);
        }
        ADD_FAILURE() << "accepted: " << c.reason;
      } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), c.reason);
      }
    }
  }
}

// A b2 beyond the doubles' range is certified and printed by strd, and refused by
// certify, whose answer is doubles; a hook that asks to stop stops it.
TEST(LibraryCertify, ValuesBeyondADoubleAndTheStopHook) {
  std::vector<double> x, y;
  for (int i = -20; i <= 20; ++i) {
    x.push_back(i * 0.5e307);
    y.push_back(1.2 * std::atan(i * 0.005) * (1 + 1e-4 * std::sin(i)));  // b2 about 1e309
  }
  EXPECT_NE(gendata::strd(x, y).find("\n  b2 = "), std::string::npos);
  try {
    gendata::certify(x, y);
    ADD_FAILURE() << "a b2 beyond the doubles returned";
  } catch (const std::range_error& e) {
    const std::string what = e.what();
    EXPECT_TRUE(what.starts_with("a certified value (") && what.ends_with("E+309) lies beyond the range of a double"))
        << what;
  }
  // 20 000 values of x on a nearly exact curve, whose sum of squares (10^-28 or so) the
  // double-double bracket cannot bound closely enough: the 128-bit level's work is enough
  // for the hook to be asked twice.
  std::vector<double> many_x, many_y;
  for (int i = 0; i < 20000; ++i) {
    many_x.push_back(-10 + i / 1000.0);
    many_y.push_back(1.25 * std::atan(many_x.back() / 0.1));
  }
  int asked = 0;
  EXPECT_THROW(gendata::certify(many_x, many_y, [&] { return ++asked == 2; }), gendata::Interrupted);
  EXPECT_EQ(asked, 2);
  EXPECT_NO_THROW(gendata::certify(many_x, many_y, [] { return false; }));
}

}  // namespace
