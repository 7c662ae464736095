// The arctangent of a value with a proved error bound, in double-double arithmetic
// (double_double.h) only: the same bits on every host, no call into the host's libm.
#pragma once

#include "certify/bounded.h"

namespace dtaview::certified {

// The evaluation's own error, relative: |computed - arctan(v)| <= BoundedArctangentError
// |arctan(v)| for the exact double-double v of the argument. The proof is at the
// evaluation (bounded_arctangent.cpp); it gives 8.8 x 2^-100, this is about twice that.
inline constexpr double BoundedArctangentError = 0x1p-96;

// arctan(z) for z in the double-double range (or 0). The radius covers z's own, carried
// through |d arctan(z)| <= |dz| / (1 + z_min^2) (z_min the least |z| of the interval), and
// the evaluation's error above. Infinite when z's radius is, or z lies outside the range.
Bounded arctangent(const Bounded& z);

}  // namespace dtaview::certified
