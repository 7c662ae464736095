// arctan(x / ModelScale) in extended precision, rounded to double on return.
//
// The arctangent is taken on |t| and the sign put back: |t| < 1 directly, |t| > 1 as
// pi/2 - arctan(1/|t|), |t| = 1 as pi/4. Infinities give +-pi/2; +-0 and NaN return
// unchanged. Every non-zero grid abscissa has |t| >= 5.
#include "synthesis/synthesis.h"
#include "synthesis/run_state.h"

namespace {
// The extended values nearest to pi/2 and pi/4.
constexpr Extended HalfPi = MakeExtended(0xC90FDAA22168C235u, -63);
constexpr Extended QuarterPi = MakeExtended(0xC90FDAA22168C235u, -64);
constexpr Extended One = 1;
} // namespace

double ModelCurve(double x) {
  const Extended t = static_cast<Extended>(x) / ModelScale;
  if (IsNaN(t)) return static_cast<double>(t);
  const bool negative = SignBit(t);
  const Extended magnitude = negative ? -t : t;
  Extended angle;
  if (magnitude < One) {
    angle = PartialArctan(magnitude, One);
  } else if (magnitude > One) {
    angle = HalfPi - PartialArctan(One, magnitude);
  } else {
    angle = QuarterPi;
  }
  return static_cast<double>(negative ? -angle : angle);
}
