// Newton's method at 64 bits (solve.h): the approach to a basin's minimum.
#include "certify/solve_impl.h"

namespace dtaview::certified {

template void make_constants<64>();

Start approach(const Grouping& g, const Start& s, Budget& budget) {
  constants_before_use<64>();
  const RecordsAt<ScanReal> d = records_at<ScanReal>(g);
  const Solution<ScanReal> near = converge<64>(d, s.b1, s.b2, budget);
  return near.kind == Solution<ScanReal>::Kind::Proved ? Start{near.b1, near.b2} : s;
}

}  // namespace dtaview::certified
