// The software unit's arctangent of a ratio at most one, before rounding, against the
// exact reference: on every path (the series about a small ratio, the table steps k/32
// and the reduced series about them) it must hold the error it states, or the rounded
// result is wrong for operands near a halfway point, which random operands never meet.
//
//   ratio f * 2^-s below 1/64: A - e < v < A + 1 + e in units of A's last place,
//                      e = 2^(4 - 2s), and a further 2^-128 unit above on an inexact
//                      division (A is v truncated, but for the correction's own error);
//   ratio 1/64 to 1:   |A - v| <= 4 * 2^-128.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/soft/soft_arctan.h"
#include "runtime/soft/wide.h"
#include "tests/soft/arctan_reference.h"
#include "tests/soft/both_units.h"
#include "tests/soft/exact_integers.h"

namespace {

using namespace both;

// The ratio n / (d * 2^t), n and d normalised, at most one.
struct Ratio {
  uint64_t n;
  uint64_t d;
  int32_t t;
};

constexpr uint64_t Top = 1ull << 63;
constexpr uint64_t AllOnes = ~0ull;
constexpr uint64_t Three = 3ull << 62; // 3 * 2^62: n / Three is exact only for n a multiple of 3

// The ratio is f * 2^-s with f in [1/2, 1); it is below 1/64 exactly when s >= 6.
int32_t RatioExponent(const Ratio& r) { return r.t - (r.n >= r.d ? 1 : 0); }
bool SmallRatio(const Ratio& r) { return RatioExponent(r) >= 6; }

// Whether the ratio has a finite binary expansion: the odd part of d divides n.
bool ExactRatio(const Ratio& r) {
  const uint64_t odd = r.d >> __builtin_ctzll(r.d);
  return r.n % odd == 0;
}

// The ratio p * d / q over d (p <= q), nudged by delta units of its numerator, put in the
// normalised form: n0 / d = n / (d * 2^t).
Ratio Scaled(uint64_t d, uint64_t p, uint64_t q, int64_t delta = 0) {
  soft::Wide n0 = soft::Wide{d} * p / q;
  n0 = n0 + soft::Wide{static_cast<uint64_t>(delta)} - (delta < 0 ? soft::Wide{1} << 64 : soft::Wide{0});
  if (n0 > soft::Wide{d}) n0 = d;
  const uint64_t n = static_cast<uint64_t>(n0);
  const int shift = __builtin_clzll(n);
  return Ratio{n << shift, d, shift};
}

uint64_t RandomSignificand(Random& random) { return random.Next() | Top; }

// The operands, grouped by what they exercise.
struct Group {
  std::string name;
  std::vector<Ratio> ratios;
};

std::vector<Group> Groups() {
  Random random{20261225};
  std::vector<Group> groups;

  // The switch between the paths at s = 6 (ratio 1/64), from both sides of n = d.
  Group sw{"s = 5, 6, 7 and ratios about 1/64", {}};
  for (int32_t t = 5; t <= 8; ++t) {
    for (const Ratio r : {Ratio{Top, AllOnes, t}, Ratio{AllOnes - 1, AllOnes, t}, Ratio{Top, Top, t},
                          Ratio{AllOnes, Top, t}, Ratio{Top + 1, Top, t}, Ratio{Top, Three, t}}) {
      if (r.t > 0 || r.n <= r.d) sw.ratios.push_back(r);
    }
  }
  for (uint64_t d : {Top, AllOnes, Three, uint64_t{0xB504F333F9DE6484ull}}) {
    for (int64_t delta : {-2, -1, 0, 1, 2}) {
      const uint64_t n = d + static_cast<uint64_t>(delta);
      if (n >= Top) sw.ratios.push_back(Ratio{n, d, 6}); // 1/64 and a unit or two either side
    }
  }
  groups.push_back(sw);

  // Each table step k/32 and each halfway point (2k + 1)/64 between two, exact and a
  // unit either side, on a power-of-two divisor and on others. Step 0 is never the
  // nearest from 1/64 up (1/64 itself goes to step 1): below, the small-ratio path.
  Group steps{"table steps k/32 and halfway points", {}};
  for (uint64_t d : {Top, uint64_t{AllOnes & ~63ull}, Three, uint64_t{0xD1B71758E219652Cull}}) {
    for (uint64_t k = 1; k <= 32; ++k) {
      for (int64_t delta : {-1, 0, 1}) {
        steps.ratios.push_back(Scaled(d, k, 32, delta));
        if (k < 32) steps.ratios.push_back(Scaled(d, 2 * k + 1, 64, delta));
      }
    }
  }
  groups.push_back(steps);

  // Ratio exactly one (n = d, t = 0) and next to it.
  Group one{"ratio one and about it", {}};
  for (uint64_t d : {Top, Top + 1, Three, AllOnes, RandomSignificand(random), RandomSignificand(random)}) {
    one.ratios.push_back(Ratio{d, d, 0});
    if (d > Top) one.ratios.push_back(Ratio{d - 1, d, 0});
    one.ratios.push_back(Ratio{d, d, 1}); // one half, the n >= d side
  }
  groups.push_back(one);

  // Very small ratios: the correction 2^-2s f^3 S placed at every position in the 256-bit
  // frame of f (2s < 128, = 128, between, >= 256), exact and inexact divisions.
  Group tiny{"very small ratios, exact and inexact", {}};
  for (int32_t t : {9, 31, 32, 33, 62, 63, 64, 65, 66, 67, 100, 126, 127, 128, 129, 130, 200, 1000, 16000, 32700}) {
    for (const Ratio r : {Ratio{Top, Top, t}, Ratio{AllOnes, Top, t}, Ratio{Top, Three, t},
                          Ratio{Three, Three, t}, Ratio{0xF000000000000000ull, Three, t}, Ratio{Top, AllOnes, t},
                          Ratio{AllOnes, AllOnes, t}, Ratio{RandomSignificand(random), Top, t},
                          Ratio{RandomSignificand(random), RandomSignificand(random), t}}) {
      tiny.ratios.push_back(r);
    }
  }
  groups.push_back(tiny);

  // Random ratios on each path.
  Group randomTable{"random ratios from 1/64 to 1", {}};
  while (randomTable.ratios.size() < 4000) {
    const Ratio r{RandomSignificand(random), RandomSignificand(random), random.Between(0, 6)};
    if ((r.t > 0 || r.n <= r.d) && !SmallRatio(r)) randomTable.ratios.push_back(r);
  }
  groups.push_back(randomTable);
  Group randomSmall{"random ratios below 1/64", {}};
  for (int i = 0; i < 3000; ++i) {
    const int32_t t = i % 3 == 0 ? random.Between(7, 200) : random.Between(7, 70);
    // A quarter exact divisions: over a power of two, and 3m over 3 * 2^62.
    Ratio r{RandomSignificand(random), RandomSignificand(random), t};
    if (i % 8 == 0) r.d = Top;
    if (i % 8 == 4) r = Ratio{3 * ((random.Next() >> 4) | (1ull << 62)), Three, t};
    randomSmall.ratios.push_back(r);
  }
  groups.push_back(randomSmall);
  return groups;
}

std::string Describe(const Ratio& r) {
  char text[96];
  std::snprintf(text, sizeof text, "n %016llX d %016llX t %d", static_cast<unsigned long long>(r.n),
                static_cast<unsigned long long>(r.d), static_cast<int>(r.t));
  return text;
}

mpz_class ExactFromWide(soft::Wide w) {
  mpz_class exact = ExactFrom64(static_cast<uint64_t>(w >> 64));
  exact <<= 64;
  exact += ExactFrom64(static_cast<uint64_t>(w));
  return exact;
}

// log2 of a positive value.
double Log2(const mpz_class& v) {
  long exponent = 0;
  const double mantissa = mpz_get_d_2exp(&exponent, v.get_mpz_t());
  return std::log2(mantissa) + static_cast<double>(exponent);
}

// What one operand measured: the largest distance between the approximation A and the
// value v in the unit of its path (2^-128 from 1/64 to 1; below, A's last place), and
// whether the path's bound holds.
struct Measure {
  double error;
  bool withinBound;
};

Measure MeasureOne(const Ratio& r) {
  const soft::Approximation a = soft::ArctanAtMostOne(r.n, r.d, r.t);
  const Bracket v = ArctanAtMostOne(r.n, r.d, -static_cast<long>(r.t)); // lo < v < hi
  // Both on the frame 2^frame, far below A's last place and the bracket's width.
  const long aExponent = static_cast<long>(a.exponent) - 127;
  const long frame = aExponent < v.exponent ? aExponent : v.exponent;
  const mpz_class approximation = ExactFromWide(a.significand) << static_cast<mp_bitcnt_t>(aExponent - frame);
  const mpz_class lo = v.lo << static_cast<mp_bitcnt_t>(v.exponent - frame);
  const mpz_class hi = v.hi << static_cast<mp_bitcnt_t>(v.exponent - frame);
  const mpz_class over = hi - approximation;  // v - A < over
  const mpz_class under = approximation - lo; // A - v < under
  const mpz_class largest = abs(over) > abs(under) ? mpz_class(abs(over)) : mpz_class(abs(under));
  if (!SmallRatio(r)) {
    // |A - v| <= 4 * 2^-128.
    const long unit = -128 - frame;
    return Measure{std::exp2(Log2(largest) - static_cast<double>(unit)), largest <= PowerOfTwo(unit + 2)};
  }
  // A - e < v < A + (1 + e) units of A's last place, e = 2^(4 - 2s), the upper bound a
  // further 2^-128 unit on an inexact division; all scaled by 2^(2s - 4).
  const long unit = aExponent - frame;
  const long scale = 2L * RatioExponent(r) - 4;
  const mpz_class inexactSlack = ExactRatio(r) ? mpz_class(0) : PowerOfTwo(unit + scale - 128);
  const bool within = (under << static_cast<mp_bitcnt_t>(scale)) <= PowerOfTwo(unit) &&
                      (over << static_cast<mp_bitcnt_t>(scale)) <= PowerOfTwo(unit + scale) + PowerOfTwo(unit) + inexactSlack;
  return Measure{std::exp2(Log2(largest) - static_cast<double>(unit)), within};
}

TEST(SoftArctanAccuracy, UnroundedArctanHoldsItsBoundOnEveryPath) {
  for (const Group& group : Groups()) {
    double worstTable = 0, worstSmall = 0;
    int failures = 0;
    for (const Ratio& r : group.ratios) {
      ASSERT_TRUE(r.n >= Top && r.d >= Top && r.t >= 0 && (r.t > 0 || r.n <= r.d)) << Describe(r);
      const Measure m = MeasureOne(r);
      const bool small = SmallRatio(r);
      double& worst = small ? worstSmall : worstTable;
      worst = m.error > worst ? m.error : worst;
      if (!m.withinBound && ++failures <= 5) {
        ADD_FAILURE() << group.name << ": " << Describe(r) << (ExactRatio(r) ? " (exact)" : " (inexact)")
                      << ": error " << m.error << (small ? " units of its last place" : " units of 2^-128");
      }
    }
    std::printf("[ arctan  ] %s: %zu ratios; worst error %.4g units of 2^-128 from 1/64 to 1, %.4g units of the "
                "last place below\n",
                group.name.c_str(), group.ratios.size(), worstTable, worstSmall);
  }
}

} // namespace
