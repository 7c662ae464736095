// The certified least-squares fit of y = b1 * arctan(x / b2) to records of doubles: the
// exact minimiser of the residual sum of squares for the stored values, with b2 > 0,
// correctly rounded to 11 significant digits.
//
// Computed in Boost.Multiprecision's cpp_bin_float at fixed precisions (the same digits
// on every host): a global search over b2 (search.h) proves where every basin of the sum
// of squares lies, Newton's method on the full sum converges in each at 64 bits and then
// at the working precision, and a value counts as certified only when, at that
// precision, the gradient is zero and the last Newton step is below it. A basin that is
// not proved at 128 bits is tried at 256 and 512; a value whose tail lies near the
// half-way point of its 11th digit is computed again at a higher precision; two basins
// whose sums of squares cannot be told apart are compared at a higher precision. The work
// is bounded (certify/budget.h), the same on every host. Pure: safe to call from several
// threads at once (Boost's cached constants are made once, before their first use).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "certify/rounding.h"

namespace dtaview {

// The largest number of records certified.
inline constexpr std::size_t CertifyMaxRecords = 100000;
// The digits certified, and the printed form d.ddddddddddE+XX.
inline constexpr int CertifiedDigits = 11;
// The levels of difficulty by the convergence rate (below).
inline constexpr double LowerDifficulty = 0.1;
inline constexpr double AverageDifficulty = 0.5;

// The precision a fit decided in double-double arithmetic reports (a double-double's
// significand); the multiprecision levels report their own bits.
inline constexpr unsigned DoubleDoubleBits = 106;

struct CertifiedFit {
  double b1, b2, sd1, sd2, rss, rsd;  // the doubles nearest the exact values
  std::string b1_text, b2_text, sd1_text, sd2_text, rss_text, rsd_text;  // as printed
  // The two starting points (b1, b2), farther and nearer, as the shortest decimal texts:
  // Start 2 each certified value to one significant digit, Start 1 b1 twice and b2 ten
  // times that. Finite, b2's positive, whatever the values' range.
  std::string start1[2], start2[2];
  long dof;
  long n;
  // The working precision in bits that decided every printed digit: DoubleDoubleBits where
  // the double-double bracket decided them; else 128, or more when a value lay near a
  // rounding boundary or a basin was proved only there.
  unsigned precision_bits;
  // The correlation of the estimates of b1 and b2.
  double correlation;
  // How hard the problem is for a Gauss-Newton or Levenberg-Marquardt fitter: the factor
  // by which Gauss-Newton's error shrinks each step near the solution (the spectral
  // radius of (J^T J)^-1 (H - J^T J), H the Hessian of the sum of squares; 0 for a
  // perfect fit, 1 or more where it no longer converges), and the level derived from it:
  // "Lower" below LowerDifficulty, "Average" below AverageDifficulty, "Higher" from
  // there. Where it is large, a fitter that stops when the sum of squares no longer falls
  // stops short.
  double convergence_rate;
  std::string difficulty;
};

// A fit; or no fit and one line (no trailing newline) saying why none is certified; or,
// `interrupted`, no fit because the caller's hook asked to stop.
struct Certification {
  std::optional<CertifiedFit> fit;
  std::string error;
  bool interrupted = false;
};
// x and y of the same length. `interrupted`, if given, is asked about every tenth of a
// second of work whether to stop (from the calling thread).
Certification certify(std::span<const double> x, std::span<const double> y,
                      const std::function<bool()>& interrupted = {});

}  // namespace dtaview
