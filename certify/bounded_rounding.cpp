#include "certify/bounded_rounding.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "certify/decimal_powers.h"

namespace dtaview::certified {

namespace {

using namespace decimal_powers;

static_assert(DecidedMostDigits < 16, "the digits are an integer below 10^16 < 2^53, exact in a double");
static_assert(DecidedMostGuard < static_cast<int>(Small.size()), "10^-guard from the table");

// floor(n log10(2)), or one below, for |n| <= 1100 (78913 / 2^18 = log10(2) - 2.7e-8):
// decide() corrects it either way.
int decimal_exponent_estimate(int n) { return (n * 78913) >> 18; }

// v 10^p as a bounded value, the power from the tables (the large one's rounding
// carried as its radius): std::nullopt where p lies beyond them.
std::optional<Bounded> scaled(const Bounded& v, int p) {
  const int j = p >= 0 ? p / LargeStep : -((-p + LargeStep - 1) / LargeStep);
  const int r = p - j * LargeStep;
  const int index = j - LargeLeast;
  if (index < 0 || index >= static_cast<int>(Large.size())) return std::nullopt;
  const DoubleDouble& large = Large[static_cast<std::size_t>(index)];
  const Bounded large_bounded{large, large.hi * 0x1p-105};
  return (v * large_bounded) * Bounded{Small[static_cast<std::size_t>(r)], 0};
}

// The exponent as round_scientific writes it: sign and two digits at least.
void append_exponent(std::string& out, int exponent) {
  out += exponent < 0 ? "E-" : "E+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) out += '0';
  std::array<char, 8> text;
  const auto end = std::to_chars(text.data(), text.data() + text.size(), magnitude).ptr;
  out.append(text.data(), end);
}

// The nearest double of every point of v's interval, where they share it. Radius 0: the
// double sum hi + lo is the exact sum rounded to nearest, ties to even. Otherwise hi,
// where the interval's offsets from it, lo -+ radius, stay within half the spacing of
// doubles on each side of hi (below a power of two, half the spacing above); each bound
// of them computed a little high.
std::optional<double> nearest_of(const Bounded& v) {
  if (v.radius == 0) return v.value.hi + v.value.lo;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(v.value.hi), &exponent);  // [1/2, 1)
  const double above = std::ldexp(1.0, exponent - 54);
  const double below = fraction == 0.5 ? above / 2 : above;
  const double away = v.value.hi > 0 ? v.value.lo : -v.value.lo;  // the offset away from 0
  const double farthest_above = (away > 0 ? away + v.radius : v.radius) * (1 + 0x1p-50);
  const double farthest_below = (away < 0 ? v.radius - away : v.radius) * (1 + 0x1p-50);
  if (!(farthest_above < above && farthest_below < below)) return std::nullopt;
  return v.value.hi;
}

}  // namespace

// The digits: s = |v| 10^(digits - 1 - e) in [10^(digits-1), 10^digits) with its bound R,
// N the integer nearest s and w = s - N exact as a pair (s.hi - floor(s.hi) is exact,
// s.hi < 2^53, and the pairs by TwoSum). Every point of [s - R, s + R] rounds to N, more
// than eps = 10^-guard from half way, when
//   w + R < 1/2 - eps,  and  w - R > -(1/2 - eps) / 10^z,
// z = 1 where N = 10^(digits-1): points below it are the decade below's, whose units
// are ten times finer (up to 15 digits a radius within the nearest double's cell keeps
// to 0.011 units there, so this holds wherever the double is decided; it states the
// rule). Above N = 10^digits, the carry, they are coarser: the same test holds them. Each test takes w.hi, with |w.lo|, one rounding of 1/2 +- w.hi
// (2^-53, or 2^-49 with the factor 10) and eps rounded up all added to R, the sum
// itself rounded up.
std::optional<double> decide_nearest(const Bounded& v) {
  if (!(v.radius < HUGE_VAL)) return std::nullopt;
  if (v.value.hi == 0) return v.value.lo == 0 && v.radius == 0 ? std::optional<double>(0.0) : std::nullopt;
  const double magnitude = std::fabs(v.value.hi);
  if (!(magnitude >= DecidedLeast && magnitude <= DecidedGreatest)) return std::nullopt;
  return nearest_of(v);
}

std::optional<DecidedValue> decide(const Bounded& v, int digits, int guard) {
  if (digits < 1 || digits > DecidedMostDigits || guard < 0 || guard > DecidedMostGuard) return std::nullopt;
  if (!(v.radius < HUGE_VAL)) return std::nullopt;
  const double hi = v.value.hi;
  if (hi == 0) {
    if (v.value.lo != 0 || v.radius != 0) return std::nullopt;
    std::string text = "0";
    if (digits > 1) text.append(".").append(static_cast<std::size_t>(digits - 1), '0');
    return DecidedValue{text + "E+00", 0.0};
  }
  const double magnitude = std::fabs(hi);
  const std::optional<double> nearest = decide_nearest(v);
  if (!nearest) return std::nullopt;

  const bool negative = hi < 0;
  const Bounded a = negative ? -v : v;
  const auto d = static_cast<std::size_t>(digits);
  const double least = Small[d - 1].hi, beyond = Small[d].hi;  // exact
  int binary_exponent = 0;
  std::frexp(magnitude, &binary_exponent);
  int e = decimal_exponent_estimate(binary_exponent - 1);
  std::optional<Bounded> s;
  // Estimated from |hi|'s binary exponent, corrected a decade at a time: the estimate
  // lies within two of e.
  for (int attempt = 0; attempt < 3; ++attempt) {
    s = scaled(a, digits - 1 - e);
    if (!s || !(s->radius < HUGE_VAL)) return std::nullopt;
    if (s->value.hi >= beyond) {
      ++e;
    } else if (s->value.hi < least) {
      --e;
    } else {
      break;
    }
    s.reset();
  }
  if (!s) return std::nullopt;

  double n = std::floor(s->value.hi);
  DoubleDouble w = double_double::two_sum(s->value.hi - n, s->value.lo);
  if (w.hi > 0.5 || (w.hi == 0.5 && w.lo > 0)) {
    n += 1;
    w = double_double::two_sum(w.hi - 1, w.lo);  // w.hi - 1 exact: 1/2 <= w.hi <= 2
  }
  const double eps = guard == 0 ? 0.0 : 1 / Small[static_cast<std::size_t>(guard)].hi * (1 + 0x1p-51);
  const double rest = std::fabs(w.lo);
  const double margin = (s->radius + rest + eps + 0x1p-53) * (1 + 0x1p-50);
  if (!(0.5 - w.hi > margin)) return std::nullopt;
  if (n == least) {
    const double finer_margin = (10 * s->radius + 10 * rest + eps + 0x1p-49) * (1 + 0x1p-50);
    if (!(0.5 + 10 * w.hi > finer_margin)) return std::nullopt;
  } else if (!(0.5 + w.hi > margin)) {
    return std::nullopt;
  }

  if (n == beyond) {
    n = least;
    ++e;
  }
  std::array<char, 24> text;
  const auto end = std::to_chars(text.data(), text.data() + text.size(), static_cast<std::uint64_t>(n)).ptr;
  std::string out(negative ? "-" : "");
  out += text[0];
  if (end - text.data() > 1) out.append(".").append(text.data() + 1, end);
  append_exponent(out, e);
  return DecidedValue{std::move(out), *nearest};
}

}  // namespace dtaview::certified
