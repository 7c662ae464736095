// Newton's method on the full sum of squares, and the whole certification at one working
// precision. Each precision is compiled in a translation unit of its own (solve_NN.cpp,
// explicit instantiations of solve_impl.h), so that they build in parallel.
#pragma once

#include <string>

#include "certify/budget.h"
#include "certify/certify.h"
#include "certify/precision.h"
#include "certify/records.h"
#include "certify/rounding.h"

namespace dtaview::certified {

// The widest working precision: the sums of squares of two basins are compared in it.
inline constexpr unsigned WidestBits = 512;
using Wide = Real<WidestBits>;

// A starting point for Newton's method.
struct Start {
  ScanReal b1, b2;
};
// The b2 interval in which the search proved the basin's only stationary point to lie.
struct Region {
  ScanReal lo, hi;
};

// Newton's method at 64 bits from `s`, towards the basin's minimum, to about 2^-56: the
// working precisions start from there and need only a few steps. Unproved is no matter
// here; `s` itself where it fails.
Start approach(const Grouping& g, const Start& s, Budget& budget);

// The certification at one precision.
struct LevelResult {
  enum class Kind {
    Certified,   // `fit` and `rss`
    Unproved,    // no proved minimum at this precision: `reason`; a higher one may prove it
    TooNear,     // a value's digits lie too near a rounding boundary for this precision
    Outside,     // the minimum proved lies outside the search's region: `reason`
    Refused,     // no certified fit, whatever the precision: `reason`
    OutOfBudget  // the work limit was reached, or the caller asked to stop
  };
  Kind kind = Kind::Refused;
  std::string reason;
  CertifiedFit fit{};
  Wide rss = 0;  // the sum of squares at this precision, exactly as computed
};

// Newton's method from `s` at `Bits`, the proof, and every value printed to 11 digits
// when its digits past the 11th lie 10^-guard or more from the half-way point.
template <unsigned Bits>
LevelResult certify_level(const Grouping& g, const Start& s, const Region& region, int guard, Budget& budget);

// Start 2: each certified value to one significant digit; Start 1: b1 twice and b2 ten
// times that (a smoother curve of twice the height, from which a step towards the data
// is downhill in both parameters). Decimal texts, exact. From the certified texts.
inline void set_starts(CertifiedFit& fit) {
  const Decimal b1_start = one_digit(fit.b1_text), b2_start = one_digit(fit.b2_text);
  fit.start2[0] = decimal_text(b1_start);
  fit.start2[1] = decimal_text(b2_start);
  fit.start1[0] = decimal_text(times(b1_start, 2));
  fit.start1[1] = decimal_text(times(b2_start, 10));
}

// The six certified values' fields, in the printed order: the double nearest each and
// its text.
struct CertifiedField {
  double CertifiedFit::*nearest;
  std::string CertifiedFit::*text;
};
inline constexpr CertifiedField CertifiedFields[] = {
    {&CertifiedFit::b1, &CertifiedFit::b1_text},   {&CertifiedFit::b2, &CertifiedFit::b2_text},
    {&CertifiedFit::sd1, &CertifiedFit::sd1_text}, {&CertifiedFit::sd2, &CertifiedFit::sd2_text},
    {&CertifiedFit::rss, &CertifiedFit::rss_text}, {&CertifiedFit::rsd, &CertifiedFit::rsd_text}};

// The level of difficulty from the convergence rate.
inline void set_level(CertifiedFit& fit) {
  fit.difficulty = fit.convergence_rate < LowerDifficulty     ? "Lower"
                   : fit.convergence_rate < AverageDifficulty ? "Average"
                                                              : "Higher";
}

// Boost keeps the constants its functions use (pi for the arctangent, ln 2 for the
// exponential) in statics made on first use, per thread where the compiler has
// thread-local storage but shared under MinGW. Each precision's are made once, by
// constants_before_use<Bits>() under the guard of a function-local static, before any
// of its functions runs: only read afterwards, safe from several threads on every host.
// A file the double-double bracket decides costs no multiprecision constant at all.
template <unsigned Bits>
void make_constants();
template <unsigned Bits>
void constants_before_use() {
  static const bool made = (make_constants<Bits>(), true);
  (void)made;
}
extern template void make_constants<64>();
extern template void make_constants<128>();
extern template void make_constants<256>();
extern template void make_constants<512>();

extern template LevelResult certify_level<128>(const Grouping&, const Start&, const Region&, int, Budget&);
extern template LevelResult certify_level<256>(const Grouping&, const Start&, const Region&, int, Budget&);
extern template LevelResult certify_level<512>(const Grouping&, const Start&, const Region&, int, Budget&);

}  // namespace dtaview::certified
