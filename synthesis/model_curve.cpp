// arctan(x / ModelScale) in extended precision, rounded to double on return.
//
// The arctangent is taken on |t| and the sign put back: |t| < 1 directly, |t| > 1 as
// pi/2 - arctan(1/|t|), |t| = 1 as pi/4. Infinities give +-pi/2; +-0 and NaN return
// unchanged. Every non-zero grid abscissa has |t| >= 5.
#include "synthesis/synthesis.h"
#include "synthesis/run_state.h"

namespace {
// The extended values nearest to pi/2 and pi/4.
constexpr Extended HalfPi = 0xC90FDAA22168C235p-63L;
constexpr Extended QuarterPi = 0xC90FDAA22168C235p-64L;
} // namespace

double ModelCurve(double x) {
  const Extended t = static_cast<Extended>(x) / ModelScale;
  if (__builtin_isnan(t)) return static_cast<double>(t);
  const bool negative = __builtin_signbit(t);
  const Extended magnitude = negative ? -t : t;
  Extended angle;
  if (magnitude < 1.0L) {
    angle = PartialArctan(magnitude, 1.0L);
  } else if (magnitude > 1.0L) {
    angle = HalfPi - PartialArctan(1.0L, magnitude);
  } else {
    angle = QuarterPi;
  }
  return static_cast<double>(negative ? -angle : angle);
}
