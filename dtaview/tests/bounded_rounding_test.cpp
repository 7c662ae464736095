// Decimal rounding and the nearest double of a bounded value, decided in double-double:
// a table of bit patterns at each edge of the decision, and sweeps against
// round_scientific of Boost's 512-bit expansions and nearest_double of the same values.
#include "certify/bounded_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "certify/decimal_powers.h"
#include "certify/rounding.h"
#include "tests/double_double_reference.h"

namespace dtaview {
namespace {

using namespace certified;
using namespace double_double_reference;

TEST(BoundedRounding, PowersOfTenAreTheNearestPairs) {
  namespace p = decimal_powers;
  for (std::size_t r = 0; r < p::Small.size(); ++r) {
    const Exact power = pow(Exact(10), static_cast<int>(r));
    EXPECT_TRUE(is_nearest_pair(p::Small[r], power)) << "10^" << r;
    EXPECT_EQ(exact(p::Small[r]), power) << "10^" << r << " exact";
  }
  for (std::size_t i = 0; i < p::Large.size(); ++i) {
    const int power = (static_cast<int>(i) + p::LargeLeast) * p::LargeStep;
    EXPECT_TRUE(is_nearest_pair(p::Large[i], pow(Exact(10), power))) << "10^" << power;
  }
}

struct Decision {
  Bounded v;
  int digits, guard;
  const char* text;  // nullptr: undecided
  double nearest;
};

TEST(BoundedRounding, TableOfDecisions) {
  const Decision cases[] = {
      // Plainly decided; the same negative.
      {{{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53}, 0}, 11, 4, "3.1415926536E+00", 0x1.921fb54442d18p+1},
      {{{-0x1.3c0ca428e3eb4p+0, -0x1.31fb6a39d894dp-56}, 0x1p-80}, 11, 2, "-1.2345678902E+00", -0x1.3c0ca428e3eb4p+0},
      // The tail at 10^-4 of half way, each side: 0.49989999, 0.49990001, 0.50009999,
      // 0.50010001 units.
      {{{0x1.3c0ca428e2cc2p+0, 0x1.9825215f037e3p-54}, 0}, 11, 4, "1.2345678901E+00", 0x1.3c0ca428e2cc2p+0},
      {{{0x1.3c0ca428e2cc2p+0, 0x1.a15e5047eca00p-54}, 0}, 11, 4, nullptr, 0},
      {{{0x1.3c0ca428e2d1cp+0, 0x1.e1dd8b71bd2e5p-54}, 0}, 11, 4, nullptr, 0},
      {{{0x1.3c0ca428e2d1cp+0, 0x1.eb16ba5aa6502p-54}, 0}, 11, 4, "1.2345678902E+00", 0x1.3c0ca428e2d1cp+0},
      // A radius into the guard, or across half way, decides nothing. 15 digits, so that
      // the radius stays within the value's double: a tail of 0.39659 units, radius
      // 0.002 and 0.004 units (guard 1: too near from 0.4); of 0.49841 units, radius 0.001
      // and 0.003 units (no guard).
      {{{0x1.3c0ca428c59efp+0, -0x1.14b37f4b51f71p-54}, 0x1.70ef54646d497p-56}, 15, 1, "1.23456789012345E+00",
       0x1.3c0ca428c59efp+0},
      {{{0x1.3c0ca428c59efp+0, -0x1.14b37f4b51f71p-54}, 0x1.70ef54646d497p-55}, 15, 1, nullptr, 0},
      {{{0x1.3c0ca428c59f3p+0, 0x1.42d169d7dfa04p-54}, 0x1.70ef54646d497p-57}, 15, 0, "1.23456789012345E+00",
       0x1.3c0ca428c59f3p+0},
      {{{0x1.3c0ca428c59f3p+0, 0x1.42d169d7dfa04p-54}, 0x1.14b37f4b51f71p-55}, 15, 0, nullptr, 0},
      // A radius beyond the spacing of doubles leaves the nearest double undecided (a
      // tail of 0.49985 units of 11 digits, radius 2e-15: 0.00002 units).
      {{{0x1.3c0ca428e2a4cp+0, -0x1.9d24b6be6f06fp-56}, 0x1.203af9ee75616p-49}, 11, 4, nullptr, 0},
      // Exactly half way: decided only as undecided (round_scientific rounds it up).
      {{{0x1.c12218377de60p+46, 0}, 0}, 15, 0, nullptr, 0},
      // The carry to the next power of ten, near 10^-4 and -10^100.
      {{{0x1.a36e2eb1bcfe2p-14, -0x1.27274dd6722cep-69}, 0x1p-90}, 11, 0, "1.0000000000E-04", 0x1.a36e2eb1bcfe2p-14},
      {{{-0x1.249ad2594730fp+332, 0x1.3fb651096074ap+278}, 0}, 11, 0, "-1.0000000000E+100", -0x1.249ad2594730fp+332},
      // 10^100 and 10^-100 as their nearest pairs.
      {{{0x1.249ad2594c37dp+332, -0x1.4f4d87b3b31f4p+276}, 0x1p+240}, 11, 4, "1.0000000000E+100",
       0x1.249ad2594c37dp+332},
      {{{0x1.bff2ee48e0530p-333, -0x1.42a68781d46c4p-388}, 0}, 11, 4, "1.0000000000E-100", 0x1.bff2ee48e0530p-333},
      // 1 with a radius: points below it are the decade below's, 9.9999999999999994E-01
      // at the least, which rounds to 1 as well.
      {{{1, 0}, 0x1p-60}, 15, 4, "1.00000000000000E+00", 1},
      {{{0x1.ffffffffd4050p-1, 0x1.e869b6aa0210ep-60}, 0}, 11, 4, "9.9999999998E-01", 0x1.ffffffffd4050p-1},
      // One digit, fifteen.
      {{{0x1.6e36p+24, 0}, 0}, 1, 0, "2E+07", 0x1.6e36p+24},
      {{{0x1.c12218377de60p+46, 0x1p-10}, 0}, 15, 0, "1.23456789012346E+14", 0x1.c12218377de60p+46},
      // Exact 0; 0 with a radius.
      {{{0, 0}, 0}, 11, 4, "0.0000000000E+00", 0},
      {{{0, 0}, 0}, 1, 0, "0E+00", 0},
      {{{0, 0}, 0x1p-200}, 11, 4, nullptr, 0},
      // The range: 10^250 and 10^-250 (as doubles) in, beyond them out.
      {{{1e250, 0}, 0}, 3, 0, "1.00E+250", 1e250},
      {{{-1e-250, 0}, 0}, 3, 0, "-1.00E-250", -1e-250},
      {{{1e251, 0}, 0}, 3, 0, nullptr, 0},
      {{{1e-251, 0}, 0}, 3, 0, nullptr, 0},
      // The nearest double: radius 0 half way between two, ties to even (1 + 2^-53 to 1,
      // 1 + 3 2^-53 to 1 + 2^-51, 1 - 2^-54 to 1, whose spacing below is half its own);
      // a radius reaching the half-way point, each side of 1, undecided.
      {{{1, 0x1p-53}, 0}, 3, 0, "1.00E+00", 1},
      {{{0x1.0000000000001p+0, 0x1p-53}, 0}, 3, 0, "1.00E+00", 0x1.0000000000002p+0},
      {{{1, -0x1p-54}, 0}, 3, 0, "1.00E+00", 1},
      {{{1, 0x1p-54}, 0x1p-60}, 3, 0, "1.00E+00", 1},
      {{{1, 0x1p-54}, 0x1p-54}, 3, 0, nullptr, 0},
      {{{1, -0x1p-55}, 0x1p-60}, 3, 0, "1.00E+00", 1},
      {{{1, -0x1p-55}, 0x1p-55}, 3, 0, nullptr, 0},
      {{{1, 0}, 0x1p-56}, 3, 0, "1.00E+00", 1},
      {{{1, 0}, 0x1p-54}, 3, 0, nullptr, 0},
      {{{0x1.8p+0, -0x1p-54}, 0x1p-60}, 3, 0, "1.50E+00", 0x1.8p+0},
      // An infinite radius, a NaN one, digits and guard outside what it takes.
      {{{1, 0}, HUGE_VAL}, 11, 4, nullptr, 0},
      {{{1, 0}, NAN}, 11, 4, nullptr, 0},
      {{{1, 0}, 0}, 0, 4, nullptr, 0},
      {{{1, 0}, 0}, 16, 0, nullptr, 0},
      {{{1, 0}, 0}, 11, 16, nullptr, 0},
  };
  for (const Decision& c : cases) {
    const std::optional<DecidedValue> got = decide(c.v, c.digits, c.guard);
    const std::string name = (std::ostringstream() << std::hexfloat << c.v.value.hi << " + " << c.v.value.lo
                                                   << " +- " << c.v.radius << ", " << c.digits << " digits")
                                 .str();
    if (c.text == nullptr) {
      EXPECT_FALSE(got) << name << ": " << got->text;
      continue;
    }
    ASSERT_TRUE(got) << name;
    EXPECT_EQ(got->text, c.text) << name;
    EXPECT_EQ(got->nearest, c.nearest) << std::hexfloat << name << ": " << got->nearest;
  }
}

// What round_scientific makes of the exact value's 512-bit expansion, and its nearest
// double.
struct Reference {
  Rounded rounded;
  double nearest;
};
Reference reference(const Exact& x, int digits, int guard) {
  const std::string expansion = x.str(digits + guard + 20, std::ios_base::scientific);
  return {round_scientific(expansion, digits, guard), nearest_double(x)};
}

// Exact values (radius 0) over the whole range, every digit count, guards 0 to 6: where
// decide() decides, round_scientific's text and nearest_double's double; where the
// expansion is too near, undecided; and where round_scientific decides, decide() too
// (the values are random: none lies within the double-double error of a boundary).
TEST(BoundedRounding, ExactValuesAgreeWithTheExpansion) {
  RandomDoubleDouble random(0xdec1'de00);
  for (int i = 0; i < 20000; ++i) {
    const DoubleDouble v = random(-830, 829);
    const int digits = 1 + i % DecidedMostDigits;
    const int guard = (i / DecidedMostDigits) % 7;
    const Reference want = reference(exact(v), digits, guard);
    const std::optional<DecidedValue> got = decide({v, 0}, digits, guard);
    const auto name = [&] {
      return (std::ostringstream() << std::hexfloat << v.hi << " + " << v.lo << ", " << digits << " digits, guard "
                                   << guard)
          .str();
    };
    if (want.rounded.kind != Rounded::Kind::Decided) {
      EXPECT_FALSE(got) << name();
      continue;
    }
    ASSERT_TRUE(got) << name() << ": " << want.rounded.text;
    EXPECT_EQ(got->text, want.rounded.text) << name();
    EXPECT_EQ(got->nearest, want.nearest) << name();
  }
}

// Values with radii from 10^-4 to 10^-26 of them: where decide() decides, both ends of
// the interval round to its text and its double (rounding is monotone, so every point
// between does too); and it decides all but a few of the intervals whose ends agree
// (those within its own rounding of a boundary).
TEST(BoundedRounding, IntervalsAgreeWithTheirEnds) {
  RandomDoubleDouble random(0xb0'0dded);
  int agreeing = 0, undecided = 0;
  for (int i = 0; i < 20000; ++i) {
    const DoubleDouble v = random(-830, 829);
    const double radius = std::fabs(v.hi) * std::pow(10.0, -random.uniform(4, 26));
    const int digits = 1 + i % DecidedMostDigits;
    const int guard = (i / DecidedMostDigits) % 5;
    const Exact centre = exact(v);
    const Reference low = reference(centre - Exact(radius), digits, guard);
    const Reference high = reference(centre + Exact(radius), digits, guard);
    const bool ends_agree = low.rounded.kind == Rounded::Kind::Decided &&
                            high.rounded.kind == Rounded::Kind::Decided && low.rounded.text == high.rounded.text &&
                            low.nearest == high.nearest;
    const std::optional<DecidedValue> got = decide({v, radius}, digits, guard);
    if (got) {
      ASSERT_TRUE(ends_agree) << std::hexfloat << v.hi << " + " << v.lo << " +- " << radius << ": " << got->text;
      EXPECT_EQ(got->text, low.rounded.text);
      EXPECT_EQ(got->nearest, low.nearest);
    }
    agreeing += ends_agree;
    undecided += ends_agree && !got;
  }
  EXPECT_GT(agreeing, 2000);
  EXPECT_LE(undecided, agreeing / 100) << "of " << agreeing << " intervals whose ends agree";
}

// The nearest double alone: decided where its digits would not be (a value half way at
// one digit), refused outside decide's range or where the interval holds a half-way
// point between doubles.
TEST(BoundedRounding, NearestAloneIsDecidedWithoutTheDigits) {
  struct Case {
    Bounded v;
    std::optional<double> nearest;
  };
  const Case cases[] = {
      {{{0.25, 0}, 0x1p-80}, 0.25},
      {{{-0.25, 0x1p-60}, 0x1p-80}, -0.25},
      {{{0.0, 0}, 0}, 0.0},
      {{{0.0, 0}, 0x1p-900}, std::nullopt},
      {{{1e-300, 0}, 0}, std::nullopt},
      {{{1.0, 0x1p-53}, 0x1p-70}, std::nullopt},  // 1 + 2^-53 -+ 2^-70: the half-way point to the next double
      {{{1.0, 0x1p-54}, 0x1p-70}, 1.0},
      {{{1.0, 0}, HUGE_VAL}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_nearest(c.v), c.nearest) << c.v.value.hi << " " << c.v.value.lo << " " << c.v.radius;
  }
  EXPECT_FALSE(decide({{0.25, 0}, 0x1p-80}, 1, 0));  // 2.5E-01 to one digit: half way
}

}  // namespace
}  // namespace dtaview
