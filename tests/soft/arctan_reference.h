// The exact reference for the software unit's arctangent: arctan of a ratio at most one
// bracketed in GMP integers, far tighter than any bound the unit states.
#pragma once

#include <gmpxx.h>

#include <cstdint>

#include "tests/soft/exact_integers.h"

namespace both {

// Fixed point with Precision fraction bits in GMP integers. The arctangent is found by
// halving the angle (z -> z / (1 + sqrt(1 + z^2))) to below 2^-8 and summing the series,
// independently of the reduction the software uses.
constexpr long Precision = 384;

inline mpz_class PowerOfTwo(long n) { return mpz_class(1) << static_cast<mp_bitcnt_t>(n); }

// lo * 2^exponent < value < hi * 2^exponent.
struct Bracket {
  mpz_class lo;
  mpz_class hi;
  long exponent = 0;
};

// sum over k of (-1)^k u^k / (2k + 1), u and the result with Precision fraction bits;
// for u <= 2^-16 the sum is within 64 units of the exact one.
inline mpz_class Series(const mpz_class& u) {
  mpz_class power = PowerOfTwo(Precision), sum = power;
  for (unsigned long k = 1;; ++k) {
    power = (power * u) >> Precision;
    if (power == 0) return sum;
    const mpz_class term = power / (2 * k + 1);
    sum += k % 2 == 1 ? mpz_class(-term) : term;
  }
}

// arctan(n / d * 2^e) for 64-bit n, d and e <= 0 with the ratio at most one.
inline Bracket ArctanAtMostOne(uint64_t n, uint64_t d, long e) {
  Bracket out;
  const mpz_class numerator = ExactFrom64(n), divisor = ExactFrom64(d);
  if (e < -40) {
    // Relative: the ratio in [z, z + 1) * 2^(e - Precision), the sum below one.
    mpz_class z, remainder;
    mpz_fdiv_qr(z.get_mpz_t(), remainder.get_mpz_t(), mpz_class(numerator << Precision).get_mpz_t(),
                divisor.get_mpz_t());
    const mpz_class sum = Series((z * z) >> static_cast<mp_bitcnt_t>(Precision - 2 * e));
    const mpz_class upper = sum + 64 < PowerOfTwo(Precision) ? mpz_class(sum + 64) : PowerOfTwo(Precision);
    out.lo = z * (sum - 64);
    out.hi = (remainder != 0 ? mpz_class(z + 1) : z) * upper;
    out.exponent = e - 2 * Precision;
    return out;
  }
  // Absolute: z = ratio * 2^Precision.
  mpz_class z = (numerator << static_cast<mp_bitcnt_t>(Precision + e)) / divisor;
  const mpz_class one = PowerOfTwo(Precision), limit = PowerOfTwo(Precision - 8);
  long halvings = 0;
  for (; z > limit; ++halvings) {
    mpz_class root;
    const mpz_class radicand = (one << Precision) + z * z;
    mpz_sqrt(root.get_mpz_t(), radicand.get_mpz_t());
    z = (z << Precision) / (one + root);
  }
  const mpz_class value = z * Series((z * z) >> Precision);
  // Every truncation above is far inside 2^-(Precision - 64) of the value.
  const mpz_class slack = (value >> (Precision - 64)) + 16;
  out.lo = value - slack;
  out.hi = value + slack;
  out.exponent = halvings - 2 * Precision;
  return out;
}

} // namespace both
