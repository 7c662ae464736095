// Compiled against one target's include path alone (tests/compile/CMakeLists.txt): what
// the target's layer may use compiles; a header of a layer it may not use is not there
// to be found, so its include is the one error.

#if defined(PROGRAM_USES_ITS_LAYERS)
#include "runtime/runtime.h"
#include "runtime/unit/extended.h"
#include "synthesis/file_format/little_endian.h"
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"
#endif
#if defined(PROGRAM_SEES_THE_PLATFORM)
#include "runtime/platform/platform.h" // PROGRAM_SEES_THE_PLATFORM
#endif

#if defined(RUNTIME_USES_ITS_LAYERS)
#include "runtime/runtime_state.h"
#endif
#if defined(RUNTIME_SEES_THE_PROGRAM)
#include "synthesis/synthesis.h" // RUNTIME_SEES_THE_PROGRAM
#endif

#if defined(PLATFORM_USES_ITS_LAYERS)
#include "runtime/platform/platform.h"
#include "runtime/unit/unit_control.h"
#include "runtime/x87/x87_format.h"
#endif
#if defined(PLATFORM_SEES_THE_RUNTIME)
#include "runtime/runtime.h" // PLATFORM_SEES_THE_RUNTIME
#endif

#if defined(SOFT_UNIT_USES_ITS_LAYERS)
#include "runtime/soft/soft_unit.h"
#endif
#if defined(SOFT_UNIT_SEES_THE_UNIT_INTERFACE)
#include "runtime/unit/extended.h" // SOFT_UNIT_SEES_THE_UNIT_INTERFACE
#endif

#if defined(VIEWER_USES_ITS_LAYERS)
#include "src/cli.h"
#include "model/gendata_model.h"
#include "src/records.h"
#include "replay/seed.h"
#endif
#if defined(VIEWER_SEES_THE_PROGRAM)
#include "synthesis/run_state.h" // VIEWER_SEES_THE_PROGRAM
#endif
#if defined(VIEWER_SEES_THE_RUNTIME)
#include "runtime/runtime.h" // VIEWER_SEES_THE_RUNTIME
#endif
#if defined(VIEWER_SEES_THE_REPLAY_BINDING)
#include "replay/binding/replay_platform.h" // VIEWER_SEES_THE_REPLAY_BINDING
#endif

#if defined(MODEL_USES_ITS_LAYERS)
#include "model/gendata_model.h"
#endif
#if defined(MODEL_SEES_THE_REPLAY)
#include "replay/seed.h" // MODEL_SEES_THE_REPLAY
#endif

#if defined(REPLAY_BINDING_USES_ITS_LAYERS)
#include "replay/binding/replay_platform.h"
#include "runtime/platform/platform.h"
#include "runtime/unit/unit_control.h"
#endif
#if defined(REPLAY_BINDING_SEES_THE_REPLAY)
#include "replay/seed.h" // REPLAY_BINDING_SEES_THE_REPLAY
#endif
#if defined(REPLAY_BINDING_SEES_THE_RUNTIME)
#include "runtime/runtime.h" // REPLAY_BINDING_SEES_THE_RUNTIME
#endif

#if defined(REPLAY_USES_ITS_LAYERS)
#include "replay/seed.h"
#include "model/gendata_model.h"
#include "replay/binding/replay_platform.h"
#include "synthesis/synthesis.h"
#endif
#if defined(REPLAY_SEES_THE_CERTIFIED_FIT)
#include "certify/certify.h" // REPLAY_SEES_THE_CERTIFIED_FIT
#endif

#if defined(CERTIFY_USES_ITS_LAYERS)
#include "certify/certify.h"
#endif
#if defined(CERTIFY_SEES_THE_REPLAY)
#include "replay/seed.h" // CERTIFY_SEES_THE_REPLAY
#endif

#if defined(STRD_USES_ITS_LAYERS)
#include "certify/layout/strd.h"
#include "certify/certify.h"
#include "model/gendata_model.h"
#include "replay/seed.h"
#endif
#if defined(STRD_SEES_THE_PROGRAM)
#include "synthesis/synthesis.h" // STRD_SEES_THE_PROGRAM
#endif
#if defined(STRD_SEES_THE_VIEWER)
#include "src/records.h" // STRD_SEES_THE_VIEWER
#endif

int main() { return 0; }
