// The certification at 256 bits (solve.h).
#include "certify/solve_impl.h"

namespace dtaview::certified {

template void make_constants<256>();
template LevelResult certify_level<256>(const Grouping&, const Start&, const Region&, int, Budget&);

}  // namespace dtaview::certified
