// The proof over a stretch of b2 too flat for the search's doubles: the minima it finds
// in a region, each in a piece that holds it alone, against the independent search's
// b2 (dtaview/tests/strd/independent_search.py, mpmath at 50 digits).
#include "certify/flat_basin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "certify/budget.h"
#include "certify/precision.h"
#include "certify/records.h"

namespace dtaview {
namespace {

using namespace certified;

// x = -10, -9.5, ..., 10.
std::vector<double> grid() {
  std::vector<double> x;
  for (int k = -20; k <= 20; ++k) x.push_back(k / 2.0);
  return x;
}

// y = 1.2 arctan(x / 3000) (1 + u), u uniform in +-1e-6: the least sum of squares at
// b2 = 2919.73527851, which the search's doubles find too flat to prove over
// 2699.4 .. 3371.3.
const std::vector<double> NearLine = {
    -0x1.06249b5fbcc56p-8, -0x1.f2125f1e5ffd1p-9, -0x1.d7db92e20fea6p-9,
    -0x1.bda4b199cda0ep-9, -0x1.a36de166fa00ap-9, -0x1.89370543e304bp-9,
    -0x1.6f0042bb586a6p-9, -0x1.54c9743ffeee0p-9, -0x1.3a92930b8ce2cp-9,
    -0x1.205ba86d71d8dp-9, -0x1.0624c66148c09p-9, -0x1.d7dbf1acac7efp-10,
    -0x1.a36e05a066192p-10, -0x1.6f00472a46becp-10, -0x1.3a928c1f03e92p-10,
    -0x1.0624e94afb858p-10, -0x1.a36e10dcad877p-11, -0x1.3a92aba1dfa4cp-11,
    -0x1.a36e45e55d58ep-12, -0x1.a36e2e96c8867p-13, 0x0.0p+0,
    0x1.a36e2187e54f7p-13, 0x1.a36e188a12406p-12, 0x1.3a92998d24274p-11,
    0x1.a36e1190f17edp-11, 0x1.0624d43acc507p-10, 0x1.3a92abf5cc326p-10,
    0x1.6f004c92f3d39p-10, 0x1.a36e2ab6d6998p-10, 0x1.d7dbbe9db0cd6p-10,
    0x1.0624c6b78e0d3p-9, 0x1.205b9a2982fc2p-9, 0x1.3a928a09149f0p-9,
    0x1.54c96f3f4675ep-9, 0x1.6f004eee47adcp-9, 0x1.893713d1f6b3ap-9,
    0x1.a36dda961af5fp-9, 0x1.bda4bd6e4e917p-9, 0x1.d7dbaa45bc7f4p-9,
    0x1.f212643a44e56p-9, 0x1.062494d30d96dp-8,
};

// Twenty records with two minima, at b2 = 0.177331693204 (the lower) and 0.853680542722,
// a maximum between them.
const std::vector<double> TwoMinimaX = {3.62, 1.2,  -1.56, 0.95,  -2.24, 2.27, 1.8,   0.16,  4.97, -3.3,
                                        -0.16, -1.63, -2.84, -0.98, -4.71, 2.28, 1.21, 0.19, 0.87, 4.81};
const std::vector<double> TwoMinimaY = {0.924,  0.055,  -0.538, 0.56,   -0.669, 1.083, 0.859,
                                        0.23,   0.917,  -0.675, -0.297, -0.555, -1.005, -0.472,
                                        -0.457, 0.08,   0.571,  0.709,  0.093,  0.627};

// Two minima 2.3 times apart, at b2 = 0.07573771588 (the lower) and 0.173612397048: one
// piece narrow enough for the models may hold both and the maximum between them.
const std::vector<double> CloseMinimaX = {-3.48, 2.71, -3.65, -4.74, -1.02, -3.98, 3.53, 1.95, -2.36, 1.87,
                                          -3.5,  -0.47, 0.03, -3.43, -2.21, 1.35, -4.2, 3.46, -4.13, -2.99};
const std::vector<double> CloseMinimaY = {-2.196, 2.139,  -2.793, -2.827, -2.154, -3.087, 3.084,
                                          2.612,  -2.832, 2.667,  -3.02,  -1.883, 0.911,  -2.958,
                                          -2.566, 2.661,  -2.22,  2.977,  -2.181, -2.792};

struct Case {
  const char* name;
  std::vector<double> x, y;
  double lo, hi;                  // the region given
  FlatRegion::Kind kind;
  std::vector<double> minima;     // the independent search's b2 of each, increasing
};

TEST(FlatBasin, MinimaOfARegion) {
  const std::vector<double> x = grid();
  std::vector<double> constant;  // y = x^2: the model's odd part of it is 0
  for (const double v : x) constant.push_back(v * v);
  // 4001 records of as many sizes of |x|, y = x^2: a piece costs 4000 classes, and the proof
  // stops at its share of the work limit.
  std::vector<double> many_x, many_constant;
  for (int k = -2000; k <= 2000; ++k) {
    many_x.push_back(k / 200.0 + (k > 0 ? 0x1p-20 : 0));
    many_constant.push_back(many_x.back() * many_x.back());
  }
  const Case cases[] = {
      {"near a line, the search's flat run", x, NearLine, 2699.4270233928969, 3371.3094050897575,
       FlatRegion::Kind::Proved, {2919.73527851}},
      // D' changes sign near 3371.4, D keeps its: no stationary point.
      {"near a line, beyond its minimum", x, NearLine, 3000, 3600, FlatRegion::Kind::Proved, {}},
      {"near a line, towards infinity", x, NearLine, 5792.6, 33554432, FlatRegion::Kind::Proved, {}},
      {"near a line, below its minimum", x, NearLine, 1000, 2900, FlatRegion::Kind::Proved, {}},
      // D has three roots: two minima and the maximum between them.
      {"two minima", TwoMinimaX, TwoMinimaY, 0.1, 2, FlatRegion::Kind::Proved, {0.177331693204, 0.853680542722}},
      {"two minima 2.3 times apart", CloseMinimaX, CloseMinimaY, 0.05, 0.3, FlatRegion::Kind::Proved,
       {0.07573771588, 0.173612397048}},
      {"the maximum between them", TwoMinimaX, TwoMinimaY, 0.3, 0.7, FlatRegion::Kind::Proved, {}},
      // R = 0 and D = 0 for every b2: nothing has a proved sign.
      {"a constant sum of squares", x, constant, 1, 10, FlatRegion::Kind::Unproved, {}},
      {"a constant sum of squares, 4000 sizes of |x|", many_x, many_constant, 1, 10, FlatRegion::Kind::Unproved, {}},
  };
  for (const Case& c : cases) {
    const Grouping g = group_records(c.x, c.y);
    Budget budget(nullptr);
    const FlatRegion found = flat_region(g, {ScanReal(c.lo), ScanReal(c.hi)}, budget);
    EXPECT_EQ(found.kind, c.kind) << c.name;
    ASSERT_EQ(found.minima.size(), c.minima.size()) << c.name;
    for (std::size_t i = 0; i < c.minima.size(); ++i) {
      const double lo = nearest_double(found.minima[i].lo), hi = nearest_double(found.minima[i].hi);
      EXPECT_LT(lo, c.minima[i]) << c.name << " " << i;
      EXPECT_GT(hi, c.minima[i]) << c.name << " " << i;
      // Within the region given (widened to doubles).
      EXPECT_GE(lo, c.lo * (1 - 0x1p-48)) << c.name;
      EXPECT_LE(hi, c.hi * (1 + 0x1p-48)) << c.name;
    }
    // Within its share of the work limit, whatever it proves.
    EXPECT_LE(budget.used(), WorkLimit / 3) << c.name;
  }
}

// A class's model at the ends of the widest piece it takes (r just below 1/4, or b2 down
// to near 0) and inside it, against a, a' and a'' at 128 bits: the polynomial's value within its bound and the
// rest's. The truncation after degree 20 is about 10^-14 of the values, far above the
// double-double bounds: a rest bound left out or too small shows.
TEST(FlatBasin, AClassModelHoldsOverItsPiece) {
  struct Model {
    double x, mid;
  };
  const Model models[] = {{0.5, 3000}, {10, 3000}, {1, 1}, {3, 0.01}, {1, 0.5}, {0x1p-100, 0x1p-90}};
  for (const Model& c : models) {
    // Pieces lie in b2 > 0: at most r = 1/4, and mid - half > 0.
    const double widest = 0.2499 * std::sqrt(c.mid * c.mid + c.x * c.x);
    const double half = std::fmin(widest, 0.99 * c.mid);
    for (const double t : {-1.0, -0.5, 0.0, 0.75, 1.0}) {
      // b2 = mid + half t, exactly at 128 bits.
      const Real<128> b = Real<128>(c.mid) + Real<128>(half) * Real<128>(t), x = c.x;
      const Real<128> den = b * b + x * x;
      const Real<128> exact[] = {atan(x / b), -x / den, 2 * x * b / (den * den)};
      for (int derivative = 0; derivative < 3; ++derivative) {
        const std::optional<flat_internals::ModelAt> at =
            flat_internals::class_model_at(c.x, c.mid, half, derivative, t);
        ASSERT_TRUE(at.has_value()) << c.x << " " << c.mid;
        const Real<128> value = Real<128>(at->value.value.hi) + Real<128>(at->value.value.lo);
        const Real<128> off = abs(value - exact[derivative]);
        EXPECT_LE(off, Real<128>(at->value.radius) + Real<128>(at->rest))
            << "x " << c.x << " mid " << c.mid << " t " << t << " derivative " << derivative;
      }
    }
    // Wider, no model.
    EXPECT_FALSE(flat_internals::class_model_at(c.x, c.mid, 2 * widest, 0, 0).has_value()) << c.x;
  }
}

}  // namespace
}  // namespace dtaview
