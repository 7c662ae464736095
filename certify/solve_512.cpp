// The certification at 512 bits (solve.h).
#include "certify/solve_impl.h"

namespace dtaview::certified {

template void make_constants<512>();
template LevelResult certify_level<512>(const Grouping&, const Start&, const Region&, int, Budget&);

}  // namespace dtaview::certified
