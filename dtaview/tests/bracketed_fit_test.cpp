// The double-double bracket against the first multiprecision level on the same basins:
// where the bracket decides a fit, every field is the level's; where a value lies too
// near a rounding boundary, or the bounds are too wide, it leaves the fit to the levels.
#include "certify/bracketed_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "certify/certify.h"
#include "certify/precision.h"
#include "certify/slope_sums.h"
#include "certify/records.h"
#include "certify/search.h"
#include "certify/solve_impl.h"
#include "replay/seed.h"
#include "runtime/reading/clock_reading.h"
#include "src/records.h"
#include "tests/whole_file.h"

namespace dtaview {
namespace {

using namespace certified;

struct Columns {
  std::vector<double> x, y;
};

Columns gendata_columns(const clock_reading::Reading& reading) {
  const std::string file = replay_run(clock_reading::SeedOf(reading)).data_file;
  Columns c;
  for (const Record& r :
       decode_records({reinterpret_cast<const unsigned char*>(file.data()), file.size()}).records) {
    c.x.push_back(r.x);
    c.y.push_back(r.y);
  }
  return c;
}

// The files: a gendata file's records changed in a way that moves the fit but keeps it
// well defined.
using Change = Columns (*)(Columns);
struct Case {
  const char* name;
  clock_reading::Reading reading;
  Change change;
};

Columns as_written(Columns c) { return c; }
Columns offset(Columns c) {  // the minimiser unchanged: the x grid is symmetric
  for (double& v : c.y) v += 10000;
  return c;
}
Columns negated_and_scaled(Columns c) {  // b1 < 0, |y| ~ 3, inexact
  for (double& v : c.y) v *= -3.1;
  return c;
}
Columns x_large(Columns c) {  // b2 ~ 10^4: x scaled inexactly
  for (double& v : c.x) v *= 1.3e5;
  return c;
}
Columns x_small(Columns c) {
  for (double& v : c.x) v *= 7.0e-6;
  return c;
}
Columns repeated_with_scatter(Columns c) {  // groups of two records, a constant part
  const Columns first = c;
  for (std::size_t i = 0; i < first.x.size(); ++i) {
    c.x.push_back(first.x[i]);
    c.y.push_back(first.y[i] * 1.01 + 0.002);
  }
  return c;
}
Columns uneven(Columns c) {  // x > 0 only, unequal steps, some at x = 0
  for (std::size_t i = 0; i < c.x.size(); ++i) c.x[i] = c.x[i] > 0 ? c.x[i] * c.x[i] / 3 : 0;
  return c;
}

TEST(BracketedFit, DecidesWhatTheFirstLevelDecidesToTheLastBit) {
  const Case cases[] = {
      {"as written", {12, 34, 56, 78}, as_written},
      {"as written", {0, 0, 0, 1}, as_written},
      {"as written", {6, 17, 36, 10}, as_written},
      {"as written", {20, 40, 17, 52}, as_written},
      {"as written", {23, 59, 59, 99}, as_written},
      {"+ 10000", {12, 34, 56, 78}, offset},
      {"x -3.1", {3, 3, 3, 3}, negated_and_scaled},
      {"x large", {9, 8, 7, 6}, x_large},
      {"x small", {9, 8, 7, 6}, x_small},
      {"repeated", {14, 45, 51, 77}, repeated_with_scatter},
      {"uneven", {1, 2, 3, 4}, uneven},
  };
  for (const Case& k : cases) {
    const Columns c = k.change(gendata_columns(k.reading));
    const Grouping g = group_records(c.x, c.y);
    Budget budget(nullptr);
    const Search found = search(g, budget);
    ASSERT_EQ(found.kind, Search::Kind::Basins) << k.name << " " << found.reason;
    ASSERT_EQ(found.basins.size(), 1u) << k.name;
    const Basin& basin = found.basins[0];
    const std::optional<BracketedFit> fast = bracketed_fit(g, basin, 4, budget);
    ASSERT_TRUE(fast) << k.name << " " << clock_reading::TextOf(k.reading).chars;
    const LevelResult level = certify_level<128>(g, approach(g, basin.start, budget), basin.region, 4, budget);
    ASSERT_EQ(level.kind, LevelResult::Kind::Certified) << k.name << " " << level.reason;
    const CertifiedFit& a = fast->result.fit;
    const CertifiedFit& b = level.fit;
    const std::string what = std::string(k.name) + " " + clock_reading::TextOf(k.reading).chars;
    EXPECT_EQ(a.precision_bits, DoubleDoubleBits) << what;
    for (const auto& [x, y] : {std::pair{a.b1_text, b.b1_text}, {a.b2_text, b.b2_text}, {a.sd1_text, b.sd1_text},
                               {a.sd2_text, b.sd2_text}, {a.rss_text, b.rss_text}, {a.rsd_text, b.rsd_text},
                               {a.start1[0], b.start1[0]}, {a.start1[1], b.start1[1]}, {a.start2[0], b.start2[0]},
                               {a.start2[1], b.start2[1]}, {a.difficulty, b.difficulty}}) {
      EXPECT_EQ(x, y) << what;
    }
    for (const auto& [x, y] : {std::pair{a.b1, b.b1}, {a.b2, b.b2}, {a.sd1, b.sd1}, {a.sd2, b.sd2}, {a.rss, b.rss},
                               {a.rsd, b.rsd}, {a.correlation, b.correlation},
                               {a.convergence_rate, b.convergence_rate}}) {
      EXPECT_EQ(x, y) << what;
    }
    EXPECT_EQ(a.n, b.n) << what;
    EXPECT_EQ(a.dof, b.dof) << what;
  }
}

TEST(BracketedFit, LeavesToTheLevelsWhatItCannotDecide) {
  struct Undecided {
    const char* why;
    Columns columns;
    unsigned bits;  // that certify reports
  };
  // y = 1.23456789015 arctan(x / 0.1) rounded to doubles: a sum of squares of 10^-32
  // whose bound, from |y|^2 - b1 y.a, is wider than itself.
  Columns exact;
  for (int i = -20; i <= 20; ++i) {
    exact.x.push_back(i / 2.0);
    exact.y.push_back(1.23456789015 * std::atan(exact.x.back() / 0.1));
  }
  const Undecided cases[] = {
      // A value's digits past the 11th within 10^-4 units of the half-way point: the
      // first level's margin, which the bracket keeps; 256 bits decide it.
      {"near a rounding boundary", gendata_columns({0, 0, 5, 88}), 256},
      {"a sum of squares below its bound", exact, 256},
  };
  for (const Undecided& k : cases) {
    const Grouping g = group_records(k.columns.x, k.columns.y);
    Budget budget(nullptr);
    const Search found = search(g, budget);
    ASSERT_EQ(found.basins.size(), 1u) << k.why;
    EXPECT_FALSE(bracketed_fit(g, found.basins[0], 4, budget)) << k.why;
    const Certification c = certify(k.columns.x, k.columns.y);
    ASSERT_TRUE(c.fit) << k.why << ": " << c.error;
    EXPECT_EQ(c.fit->precision_bits, k.bits) << k.why;
  }
}

// Each class's arctangent and its first two derivatives in b2, made at a bracket's lower
// end and widened over it, hold their exact values at every b2 of it: the bracket wide
// enough here (2^-20 of b2) for the widening, not the double-double rounding, to decide,
// and each size of x against b2 (far below, near the largest a'' at x = b2 / sqrt 3,
// above) where a bound is tight.
TEST(BracketedFit, WidenedValuesHoldOverTheBracket) {
  using R = Real<256>;
  const std::vector<double> x = {1e-3, 0.05773502691896258, 0.1, 0.3, 7, 1e4};
  for (const double b : {0.1, 3.0e-7, 2.5e5}) {
    // x scaled with b, so that x / b is the same in each case.
    std::vector<double> xs;
    for (const double v : x) xs.push_back(v / 0.1 * b);
    const Classes cs = classes_of(group_records(xs, std::vector<double>(xs.size(), 1.0)));
    const DoubleDouble b_lo{b, 0};
    const double width = b * 0x1p-20;
    const DoubleDouble b_hi = b_lo + DoubleDouble{width, 0};
    const std::vector<ClassAt> at = widened(cs, classes_at(cs, b_lo, true), b_lo, b_hi, width);
    for (const double t : {0.0, 0.5, 1.0}) {
      const R b2 = R(b) + R(width) * t;
      for (std::size_t i = 0; i < at.size(); ++i) {
        const R xi(cs.classes[i].x);
        const R d = b2 * b2 + xi * xi;
        const R exact[] = {atan(xi / b2), -xi / d, 2 * xi * b2 / (d * d)};
        const Bounded* got[] = {&at[i].a, &at[i].a1, &at[i].a2};
        for (std::size_t k = 0; k < 3; ++k) {
          const R off = abs(exact[k] - (R(got[k]->value.hi) + R(got[k]->value.lo)));
          EXPECT_LE(off, R(got[k]->radius)) << "b2 " << b << " + " << t << " of the bracket, x " << cs.classes[i].x
                                            << ", derivative " << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace dtaview
