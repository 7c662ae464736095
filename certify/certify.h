// The certified least-squares fit of y = b1 * arctan(x / b2) to records of doubles: the
// exact minimiser of the residual sum of squares for the stored values, with b2 > 0,
// correctly rounded to 11 significant digits.
//
// Computed in Boost.Multiprecision's cpp_bin_float at fixed precisions (numbers of a
// fixed size, the same digits on every host): a scan of the reduced sum of squares over
// b2 picks the basin of the global minimum, Newton's method on the full sum converges in
// it, and a value counts as certified only when, at the working precision, the gradient
// is zero and the last Newton step is below that precision. A value whose tail lies near
// the half-way point of its 11th digit is computed again at a higher precision. Pure:
// safe to call from several threads at once (Boost's cached constants are made once, on
// the first call).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace dtaview {

// The largest number of records certified: each costs about 60 microseconds, and all of
// them are revisited by every step, so 100 000 records take seconds and 1.6 MB.
inline constexpr std::size_t CertifyMaxRecords = 100000;
// The digits certified, and the printed form d.ddddddddddE+XX.
inline constexpr int CertifiedDigits = 11;

struct CertifiedFit {
  double b1, b2, sd1, sd2, rss, rsd;  // the doubles nearest the exact values
  std::string b1_text, b2_text, sd1_text, sd2_text, rss_text, rsd_text;  // as printed
  double start1[2], start2[2];  // the two starting points (b1, b2): farther, nearer
  long dof;
  long n;
  // The working precision in bits that decided every printed digit (128 at first; more
  // when a value lay near a rounding boundary).
  unsigned precision_bits;
  // The correlation of the estimates of b1 and b2.
  double correlation;
  // How hard the problem is for a Gauss-Newton or Levenberg-Marquardt fitter: the factor
  // by which Gauss-Newton's error shrinks each step near the solution (the spectral
  // radius of (J^T J)^-1 (H - J^T J), H the Hessian of the sum of squares; 0 for a
  // perfect fit, 1 or more where it no longer converges), and the level derived from it:
  // "Lower" below 0.1, "Average" below 0.5, "Higher" from there. Where it is large, a
  // fitter that stops when the sum of squares no longer falls stops short.
  double convergence_rate;
  std::string difficulty;
};

// A fit, or one line (no trailing newline) saying why no certified fit exists.
struct Certification {
  std::optional<CertifiedFit> fit;
  std::string error;
};
// x and y of the same length.
Certification certify(std::span<const double> x, std::span<const double> y);

// v rounded to `digits` significant digits as d.dddE+XX, from its decimal expansion
// `expansion` (d.ddd...e+XX, more digits than asked for). Empty when the digits after the
// last kept one lie within 10^-guard of half a unit of it: too near to decide.
std::string round_scientific(const std::string& expansion, int digits, int guard);

}  // namespace dtaview
