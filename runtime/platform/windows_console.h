// Between the Windows binding's calls and its console handler: how many breaks and
// termination requests the handler has recorded, so that a call waiting for a pipe can
// end its wait when one arrives, as a signal ends a POSIX call.
#pragma once

namespace platform {

// Grows by one with each break or request the handler records; safe from any thread.
long ConsoleEventCount();

} // namespace platform
