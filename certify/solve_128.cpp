// The certification at 128 bits (solve.h).
#include "certify/solve_impl.h"

namespace dtaview::certified {

template void make_constants<128>();
template LevelResult certify_level<128>(const Grouping&, const Start&, const Region&, int, Budget&);

}  // namespace dtaview::certified
