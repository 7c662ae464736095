// The double-double arctangent against Boost's at 512 bits: its constants pair by pair,
// its error within the stated bound over the reduction's edges and a sweep of binades,
// and the radius enclosing the arctangent of every point of the argument's interval.
#include "certify/bounded_arctangent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "certify/arctangent_constants.h"
#include "tests/double_double_reference.h"

namespace dtaview {
namespace {

using namespace certified;
using namespace double_double_reference;

TEST(BoundedArctangent, ConstantsAreTheNearestPairs) {
  namespace c = arctangent_constants;
  for (std::size_t k = 0; k < c::ArctanSixtyFourths.size(); ++k) {
    const Exact value = atan(Exact(static_cast<int>(k)) / 64);
    EXPECT_TRUE(is_nearest_pair(c::ArctanSixtyFourths[k], value)) << "arctan(" << k << "/64)";
  }
  const struct {
    const char* name;
    DoubleDouble literal;
    Exact value;
  } named[] = {
      {"pi/2", c::HalfPi, atan(Exact(1)) * 2},
      {"1/3", c::Third, Exact(1) / 3},
      {"1/5", c::Fifth, Exact(1) / 5},
      {"1/7", c::Seventh, Exact(1) / 7},
  };
  for (const auto& n : named) EXPECT_TRUE(is_nearest_pair(n.literal, n.value)) << n.name;
  const struct {
    int n;
    double literal;
  } reciprocals[] = {{9, c::Ninth}, {11, c::Eleventh}, {13, c::Thirteenth}};
  for (const auto& r : reciprocals) EXPECT_EQ(r.literal, nearest_double(Exact(1) / r.n)) << "1/" << r.n;
}

// The result within BoundedArctangentError of arctan(z.value), and its radius covering
// arctan at both ends of z's interval (arctan is monotone).
double checked_error(const Bounded& z) {
  const Bounded got = arctangent(z);
  const Exact centre = exact(z.value);
  const Exact want = atan(centre);
  const double error = relative_error(got.value, want);
  EXPECT_LE(error, BoundedArctangentError) << std::hexfloat << z.value.hi << " + " << z.value.lo;
  // arctan at both ends of the interval (with radius 0, at its centre).
  const Exact low = z.radius == 0 ? want : atan(centre - Exact(z.radius));
  const Exact high = z.radius == 0 ? want : atan(centre + Exact(z.radius));
  for (const Exact& end : {low, high}) {
    EXPECT_LE(abs(end - exact(got.value)), Exact(got.radius))
        << std::hexfloat << z.value.hi << " + " << z.value.lo << " +- " << z.radius;
  }
  return error;
}

struct ArctangentCase {
  DoubleDouble z;
  double radius;
};

TEST(BoundedArctangent, EdgesOfTheReduction) {
  const ArctangentCase cases[] = {
      {{0, 0}, 0},
      {{0x1p-900, 0}, 0},                       // the least of the range
      {{0x1.fffffffffffffp-61, 0}, 0},          // the series' least argument, each side
      {{0x1p-60, 0x1p-115}, 0},
      {{0x1.fffffffffffffp-8, 0x1.8p-62}, 0},   // 1/128, where the table starts
      {{0x1p-7, 0}, 0},
      {{0x1p-7, -0x1p-62}, 0},
      {{0x1.0000000000001p-7, 0}, 0},
      {{0x1.7ffffffffffffp-6, 0}, 0},           // 3/128, between k = 1 and 2
      {{0x1.8p-6, 0}, 0},
      {{0x1.fffffffffffffp-6, 0x1p-60}, 0},     // 1/32
      {{0x1p-1, 0}, 0},
      {{0x1.fbfffffffffffp-1, 0}, 0},           // 127/128, between k = 63 and 64
      {{0x1.fcp-1, 0}, 0},
      {{0x1.fffffffffffffp-1, 0}, 0},           // 1 and either side of it
      {{0x1p+0, -0x1p-60}, 0},
      {{0x1p+0, 0}, 0},
      {{0x1p+0, 0x1p-60}, 0},
      {{0x1.0000000000001p+0, 0}, 0},
      {{0x1.0204081020408p+0, 0}, 0},           // 128/127: 1/z at 127/128
      {{0x1p+1, 0}, 0},
      {{0x1.2a05f2p+33, 0}, 0},                 // 10^10
      {{0x1.fffffffffffffp+59, 0x1.fp+5}, 0},   // 1/z at the series' least
      {{0x1p+61, 0}, 0},
      {{0x1p+900, 0}, 0},                       // the greatest
      {{-0x1p-7, 0}, 0},                        // negative: odd symmetry
      {{-0x1.8p+1, 0x1p-54}, 0},
      {{-0x1p+900, 0}, 0},
      {{0x1.8p+1, 0}, 0x1p-60},                 // radii: carried with slope 1 / (1 + z^2)
      {{0x1.2a05f2p+33, 0}, 1},
      {{0, 0}, 0x1p-70},
      {{0x1p-7, 0}, 0x1p-30},
      {{-0x1p+0, 0}, 0x1p-2},
      {{0x1.4p+3, 0}, 0x1.4p+2},               // 10 +- 5: the slope at 5 bounds it
  };
  for (const ArctangentCase& c : cases) checked_error({c.z, c.radius});
}

TEST(BoundedArctangent, OutsideTheRangeUnbounded) {
  const Bounded cases[] = {
      {{0x1p+901, 0}, 0},
      {{-0x1p-901, 0}, 0},
      {{1, 0}, HUGE_VAL},
      {{1, 0}, NAN},
      {{HUGE_VAL, 0}, 0},
  };
  for (const Bounded& z : cases) EXPECT_EQ(arctangent(z).radius, HUGE_VAL) << z.value.hi;
}

// Every binade of the range, more densely where the reduction's branches lie, and
// uniformly over [0, 2] (every table entry, either side of 1).
TEST(BoundedArctangent, SweepOfBinades) {
  RandomDoubleDouble random(0x5eed'a7a4);
  double largest = 0;
  for (int e = -900; e < 900; e += (e >= -70 && e < 70) ? 1 : 9) {
    const int samples = (e >= -10 && e < 10) ? 40 : 4;
    for (int i = 0; i < samples; ++i) {
      const DoubleDouble z = random.in_binade(e);
      const double radius = i % 2 == 0 ? 0 : std::fabs(z.hi) * std::ldexp(1, -60 - i);
      largest = std::max(largest, checked_error({z, radius}));
    }
  }
  for (int i = 0; i < 2000; ++i) {
    const double hi = random.uniform(0, 2);
    largest = std::max(largest, checked_error({{hi, 0}, 0}));
  }
  std::printf("largest relative error: %a (bound %a)\n", largest, BoundedArctangentError);
}

}  // namespace
}  // namespace dtaview
