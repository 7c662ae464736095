// Double-double arithmetic and bounded values against Boost at 512 bits: the error-free
// transformations exact, each operation within DoubleDoubleError of the exact result on
// its exact operands, and a bounded value's radius enclosing the exact result of a chain
// of operations from any points of its operands' intervals.
#include "certify/bounded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>

#include "tests/double_double_reference.h"

namespace dtaview {
namespace {

using namespace certified;
using namespace double_double_reference;

std::string text(const DoubleDouble& v) {
  return (std::ostringstream() << std::hexfloat << "{" << v.hi << ", " << v.lo << "}").str();
}

TEST(DoubleDouble, ErrorFreeTransformationsAreExact) {
  RandomDoubleDouble random(0xeff'5eed);
  for (int i = 0; i < 5000; ++i) {
    // Within the range, where no error term underflows.
    const double a = random(-440, 440).hi, b = random(-440, 440).hi, c = std::ldexp(random(-2, 0).hi, std::ilogb(a));
    const DoubleDouble s = double_double::two_sum(a, b);
    EXPECT_EQ(exact(s), Exact(a) + Exact(b)) << std::hexfloat << a << " + " << b;
    EXPECT_EQ(s.hi, a + b);
    const DoubleDouble f = double_double::fast_two_sum(a, c);  // |a| >= |c|
    EXPECT_EQ(exact(f), Exact(a) + Exact(c)) << std::hexfloat << a << " + " << c;
    const DoubleDouble p = double_double::two_product(a, b);
    EXPECT_EQ(exact(p), Exact(a) * Exact(b)) << std::hexfloat << a << " * " << b;
  }
}

enum class Op { Add, Subtract, Multiply, Divide, Sqrt, Times };
const char* const OpNames[] = {"+", "-", "*", "/", "sqrt", "times"};

// The operation on double-doubles, or exactly on their 512-bit values.
template <class Number>
Number apply(Op op, const Number& x, const Number& y) {
  switch (op) {
    case Op::Add: return x + y;
    case Op::Subtract: return x - y;
    case Op::Multiply: return x * y;
    case Op::Divide: return x / y;
    case Op::Sqrt: return sqrt(x);
    case Op::Times:
      if constexpr (std::is_same_v<Number, DoubleDouble>) {
        return times(x, y.hi);
      } else {
        return x * y;
      }
  }
  return Number();
}

// The result within DoubleDoubleError of the exact one and a normalized pair (|lo| at
// most half an ulp of hi).
void expect_within_bound(Op op, const DoubleDouble& x, const DoubleDouble& y) {
  const DoubleDouble operand_y = op == Op::Times ? DoubleDouble{y.hi, 0} : y;
  const DoubleDouble got = apply(op, x, operand_y);
  const Exact want = apply(op, exact(x), exact(operand_y));
  const std::string name = text(x) + " " + OpNames[static_cast<int>(op)] + " " + text(operand_y) + " = " + text(got);
  EXPECT_LE(relative_error(got, want), DoubleDoubleError) << name;
  EXPECT_EQ(got.hi + got.lo, got.hi) << name << ": not normalized";
}

TEST(DoubleDouble, OperationsWithinTheirBound) {
  const struct {
    Op op;
    DoubleDouble x, y;
  } cases[] = {
      {Op::Add, {1, 0x1p-60}, {0x1p-54, -0x1p-110}},
      {Op::Add, {1, 0x1p-53}, {-1, 0}},                               // cancellation to the low part
      {Op::Add, {0x1.5555555555555p-2, 0x1.5555555555555p-56}, {-0x1.5555555555555p-2, -0x1.5555555555554p-56}},
      {Op::Subtract, {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53}, {0x1.921fb54442d18p+1, 0x1.1a62633145c06p-53}},
      {Op::Subtract, {3, 0}, {3, 0}},                                  // exactly 0
      {Op::Add, {0x1p+900, 0}, {0x1p+899, 0x1p+840}},                  // the range's edges
      {Op::Add, {0x1p-900, 0}, {-0x1p-899, 0}},
      {Op::Multiply, {0x1.5555555555555p-2, 0x1.5555555555555p-56}, {3, 0}},
      {Op::Multiply, {0x1.fffffffffffffp+0, 0x1.fffffffffffffp-54}, {0x1.fffffffffffffp+0, 0x1.fffffffffffffp-54}},
      {Op::Multiply, {0x1p+450, 0x1p+390}, {-0x1p+449, 0}},
      {Op::Divide, {1, 0}, {3, 0}},
      {Op::Divide, {-1, 0}, {0x1.fffffffffffffp-1, 0x1.fffffffffffffp-55}},
      {Op::Divide, {0x1p-450, 0}, {0x1p+449, 0x1p+390}},
      {Op::Sqrt, {2, 0}, {}},
      {Op::Sqrt, {0x1.fffffffffffffp+1, 0x1.fffffffffffffp-53}, {}},
      {Op::Sqrt, {0x1p-900, 0}, {}},
      {Op::Sqrt, {0, 0}, {}},
      {Op::Times, {0x1.5555555555555p-2, 0x1.5555555555555p-56}, {3, 0}},
      {Op::Times, {0x1.fffffffffffffp+0, 0x1.fffffffffffffp-54}, {-0x1.fffffffffffffp+0, 0}},
  };
  for (const auto& c : cases) expect_within_bound(c.op, c.x, c.y);
}

// Random operands over binades whose results stay in the range: sums of any two, products
// and quotients of operands up to 2^+-440, square roots of positive ones, and sums of
// operands near each other (cancellation).
TEST(DoubleDouble, RandomOperandsWithinTheirBound) {
  RandomDoubleDouble random(0x0dd'5eed);
  for (int i = 0; i < 20000; ++i) {
    for (const Op op : {Op::Add, Op::Subtract, Op::Multiply, Op::Divide, Op::Times}) {
      const int spread = op == Op::Add || op == Op::Subtract ? 800 : 440;
      expect_within_bound(op, random(-spread, spread), random(-spread, spread));
    }
    DoubleDouble x = random(-880, 880);
    x = {std::fabs(x.hi), std::fabs(x.hi) == x.hi ? x.lo : -x.lo};
    expect_within_bound(Op::Sqrt, x, {});
    const DoubleDouble near = random(-100, 100);
    const double other_hi = near.hi * (1 + std::ldexp(random.uniform(-1, 1), -40));
    const DoubleDouble other{other_hi, random.uniform(-1, 1) * 0x1p-60 * near.hi};
    expect_within_bound(Op::Subtract, near, nearest_pair(exact(other)));
  }
}

// A bounded operand and a point of its interval, which the operations carry exactly.
struct Tracked {
  Bounded b;
  Exact point;
};

::testing::AssertionResult encloses(const Tracked& t) {
  if (!(t.b.radius < HUGE_VAL)) return ::testing::AssertionFailure() << "unbounded";
  if (abs(exact(t.b.value) - t.point) <= Exact(t.b.radius)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hexfloat << text(t.b.value) << " +- " << t.b.radius
                                       << " misses the exact value by "
                                       << nearest_double(abs(exact(t.b.value) - t.point));
}

Tracked add(const Tracked& a, const Tracked& b) { return {a.b + b.b, a.point + b.point}; }
Tracked subtract(const Tracked& a, const Tracked& b) { return {a.b - b.b, a.point - b.point}; }
Tracked multiply(const Tracked& a, const Tracked& b) { return {a.b * b.b, a.point * b.point}; }
Tracked divide(const Tracked& a, const Tracked& b) { return {a.b / b.b, a.point / b.point}; }
Tracked root(const Tracked& a) { return {sqrt(a.b), sqrt(a.point)}; }

// Chains of every operation from operands with radii, their exact points at either end of
// the intervals or inside: each result encloses the exact one, through cancellations
// (a - b for a near b) and quotients by small intervals.
TEST(Bounded, ChainsEncloseTheExactResult) {
  RandomDoubleDouble random(0xb0'0de0);
  const auto operand = [&](int least, int greatest) {
    const DoubleDouble v = random(least, greatest);
    const double radius = std::fabs(v.hi) * std::ldexp(1, -static_cast<int>(random.uniform(20, 110)));
    const double ends[] = {-1, 1, random.uniform(-1, 1)};
    const double where = ends[static_cast<std::size_t>(random.uniform(0, 2.999))];
    return Tracked{{v, radius}, exact(v) + Exact(where) * Exact(radius)};
  };
  for (int i = 0; i < 5000; ++i) {
    const Tracked a = operand(-30, 30), b = operand(-30, 30), c = operand(-30, 30);
    const Tracked sum = add(a, b);
    EXPECT_TRUE(encloses(sum));
    const Tracked product = multiply(sum, c);
    EXPECT_TRUE(encloses(product));
    const Tracked quotient = divide(product, a);
    EXPECT_TRUE(encloses(quotient));  // a's radius is below 2^-20 of it
    const Tracked square = multiply(quotient, quotient);
    const Tracked r = root(add(square, c.b.value.hi > 0 ? c : Tracked{-c.b, -c.point}));
    EXPECT_TRUE(encloses(r));  // of a sum of positive terms
    // a - a': two values a few of their radii apart.
    const Tracked near{{a.b.value + DoubleDouble{a.b.radius * random.uniform(-4, 4), 0}, a.b.radius}, 0};
    const Tracked other{near.b, exact(near.b.value) + Exact(random.uniform(-1, 1)) * Exact(near.b.radius)};
    const Tracked difference = subtract(a, other);
    EXPECT_TRUE(encloses(difference));
    const Tracked ratio = divide(c, difference);
    if (ratio.b.radius < HUGE_VAL) {
      EXPECT_TRUE(encloses(ratio));
    } else {
      EXPECT_GT(difference.b.radius * 2, std::fabs(difference.b.value.hi) * (1 - 0x1p-50));  // only near 0
    }
  }
}

TEST(Bounded, UnboundedWhereTheIntervalAllowsNoBound) {
  const Bounded one = exactly(1), tiny{{0x1p-40, 0}, 0x1p-41};
  const struct {
    const char* name;
    Bounded result;
  } cases[] = {
      {"1 / 0", one / exactly(0)},
      {"0 / 0", exactly(0) / exactly(0)},
      {"1 / [-1, 1]", one / Bounded{{0, 0}, 1}},
      {"1 / [2^-40 +- 2^-40]", one / Bounded{{0x1p-40, 0}, 0x1p-40}},
      {"1 / (radius just over half)", one / Bounded{{0x1p-40, 0}, 0x1.0000000000001p-41}},
      {"sqrt([-1, 1])", sqrt(Bounded{{0, 0}, 1})},
      {"sqrt([2^-40 +- 2^-40])", sqrt(Bounded{{0x1p-40, 0}, 0x1p-40})},
      {"sqrt(-1)", sqrt(exactly(-1))},
      {"exactly 2^901", exactly(0x1p+901)},
      {"exactly 2^-901", exactly(0x1p-901)},
      {"2^450 * 2^451", exactly(0x1p+450) * exactly(0x1p+451)},
      {"unbounded + 1", Bounded{{1, 0}, HUGE_VAL} + one},
      {"unbounded * 1", one * Bounded{{1, 0}, HUGE_VAL}},
      {"1 / unbounded", one / Bounded{{1, 0}, HUGE_VAL}},
      {"sqrt(unbounded)", sqrt(Bounded{{1, 0}, HUGE_VAL})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result.radius, HUGE_VAL) << c.name;
  // Half the operand's magnitude is bounded still.
  EXPECT_LT((one / tiny).radius, HUGE_VAL);
  EXPECT_LT(sqrt(tiny).radius, HUGE_VAL);
  EXPECT_EQ(sqrt(exactly(0)).radius, 0);
}

TEST(Bounded, ProvedSign) {
  const struct {
    Bounded v;
    int sign;
  } cases[] = {
      {exactly(0x1p-900), 1},
      {exactly(-3), -1},
      {exactly(0), 0},
      {{{0x1p-40, 0}, 0x1.ffffffffffffcp-41}, 1},
      {{{0x1p-40, 0}, 0x1.fffffffffffffp-41}, 0},  // within the slack of |hi|'s bound
      {{{-0x1p-40, 0}, 0x1p-40}, 0},
      {{{1, 0}, HUGE_VAL}, 0},
      {{{1, 0}, NAN}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proved_sign(c.v), c.sign) << std::hexfloat << c.v.value.hi << " +- " << c.v.radius;
  }
}

}  // namespace
}  // namespace dtaview
