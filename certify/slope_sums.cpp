#include "certify/slope_sums.h"

#include <algorithm>

#include "certify/bounded_arctangent.h"

namespace dtaview::certified {

namespace {

// A sum of products of bounded values: the products and the partial sums each within
// DoubleDoubleError of their exact values, |partial sum| <= sum |products|, so the sum
// of n products lies within (n + 1) DoubleDoubleError sum |products| of the exact sum
// of the computed operands' products, beside what their own bounds carry.
class SumOfProducts {
 public:
  void add(const Bounded& a, const Bounded& b) {
    const double ma = bounded::magnitude(a.value), mb = bounded::magnitude(b.value);
    sum_ = sum_ + a.value * b.value;
    magnitudes_ += ma * mb;
    carried_ += ma * b.radius + mb * a.radius + a.radius * b.radius;
    ++terms_;
  }
  Bounded total() const {
    const double rounding = magnitudes_ * static_cast<double>(terms_ + 1) * DoubleDoubleError;
    return {sum_, (carried_ + rounding) * RadiusSlack + RadiusFloor};
  }

 private:
  DoubleDouble sum_;
  double magnitudes_ = 0, carried_ = 0;
  long terms_ = 0;
};

}  // namespace

Classes classes_of(const Grouping& g) {
  Classes c;
  std::vector<const Group*> by_size;
  by_size.reserve(g.groups.size());
  for (const Group& group : g.groups) by_size.push_back(&group);
  std::stable_sort(by_size.begin(), by_size.end(),
                   [](const Group* a, const Group* b) { return std::fabs(a->x) < std::fabs(b->x); });
  c.yy = exactly(0);
  for (const Group* group : by_size) {
    const double size = std::fabs(group->x);
    c.in_range = c.in_range && in_input_range(size);
    if (c.classes.empty() || c.classes.back().x != size) c.classes.push_back({size, exactly(0), 0});
    Class& k = c.classes.back();
    for (std::size_t j = 0; j < group->count; ++j) {
      const double v = g.y[group->first + j];
      c.in_range = c.in_range && in_input_range(v);
      const Bounded y = exactly(group->x < 0 ? -v : v);
      k.y_sum = k.y_sum + y;
      c.yy = c.yy + y * y;
    }
    k.weight += static_cast<double>(group->count);
    c.records += static_cast<long>(group->count);
  }
  for (const double v : g.y_at_0) {
    c.in_range = c.in_range && in_input_range(v);
    c.yy = c.yy + exactly(v) * exactly(v);
  }
  c.records += static_cast<long>(g.y_at_0.size());
  return c;
}

std::vector<ClassAt> classes_at(const Classes& c, const DoubleDouble& b2, bool second) {
  std::vector<ClassAt> out;
  out.reserve(c.classes.size());
  const DoubleDouble b_squared = b2 * b2;
  const auto bound = [](const DoubleDouble& v) {
    return Bounded{v, (bounded::magnitude(v) * ClassError) * RadiusSlack + RadiusFloor};
  };
  for (const Class& k : c.classes) {
    const DoubleDouble x{k.x, 0};
    const DoubleDouble den = b_squared + x * x;
    ClassAt at{arctangent(bound(x / b2)), bound(-(x / den)), {}};
    if (second) at.a2 = bound(times(x * b2, 2) / (den * den));
    out.push_back(at);
  }
  return out;
}

SumsAt sums_of(const Classes& c, const std::vector<ClassAt>& at, bool second) {
  SumOfProducts p, q, r, s, t, u, v;
  for (std::size_t i = 0; i < at.size(); ++i) {
    const Bounded& y = c.classes[i].y_sum;
    const Bounded w = exactly(c.classes[i].weight);
    const ClassAt& k = at[i];
    p.add(y, k.a1);
    q.add(w, k.a * k.a);
    r.add(y, k.a);
    s.add(w, k.a * k.a1);
    if (second) {
      t.add(w, k.a1 * k.a1);
      u.add(y, k.a2);
      v.add(w, k.a * k.a2);
    }
  }
  return {p.total(), q.total(), r.total(), s.total(), t.total(), u.total(), v.total()};
}

Bounded slope_at(const Classes& c, const DoubleDouble& b2, Budget& budget) {
  budget.charge(static_cast<std::int64_t>(c.classes.size()) * DoubleDoubleUnits);
  return slope_of(sums_of(c, classes_at(c, b2, false), false));
}

// The largest of the next derivative over it (x > 0, b_lo <= b2 <= b_hi,
// d = b_lo^2 + x^2): |a'| = x / (b2^2 + x^2) <= x / d, |a''| = 2 x b2 / (b2^2 + x^2)^2
// <= 2 x b_hi / d^2 and |a'''| = 2 x |x^2 - 3 b2^2| / (b2^2 + x^2)^3
// <= 2 x (x^2 + 3 b_hi^2) / d^3. In doubles, each within a few roundings, which the slack
// covers; a bound that underflows is below RadiusFloor.
std::vector<ClassAt> widened(const Classes& c, std::vector<ClassAt> at, const DoubleDouble& b_lo,
                             const DoubleDouble& b_hi, double width) {
  const double lo = b_lo.hi * (1 - 0x1p-50), hi = b_hi.hi * (1 + 0x1p-50);
  for (std::size_t i = 0; i < at.size(); ++i) {
    const double x = c.classes[i].x;
    const double d = lo * lo + x * x;
    const double first = x / d, second = 2 * x / d * (hi / d), third = 2 * x / d * ((x * x + 3 * hi * hi) / d) / d;
    at[i].a.radius += width * first * WideningSlack + RadiusFloor;
    at[i].a1.radius += width * second * WideningSlack + RadiusFloor;
    at[i].a2.radius += width * third * WideningSlack + RadiusFloor;
  }
  return at;
}


}  // namespace dtaview::certified
