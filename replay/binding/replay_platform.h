// A platform binding under which gendata's own start-up and run sequence replay a run
// inside dtaview: the clock gives a chosen reading, the environment is empty, handle 1
// and the one data file are captured in memory, and the end of the run comes back to
// the caller instead of ending the process. Portable C++ without a single system call.
//
// One session at a time in a thread: the binding's state is program-wide, as the
// run-time's is (per thread in the library's copy of the core, runtime/state).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/platform/platform.h"
#include "runtime/reading/clock_reading.h"

namespace dtaview::replay {

// Thrown by platform::Exit: the replayed run has ended with `status`.
struct RunEnded {
  int status;
};

// What the replayed run wrote.
struct Capture {
  std::string standard_output;  // every byte written to handle 1
  std::string data_file;        // the bytes of the file it created, since its last create
};

// For its lifetime the clock reads `clock`, taken field by field as it is, in range or
// not (SeedFromClock composes any 32-bit seed from four such bytes), and the capture
// starts empty.
//
// The unit: the run believes it has the control word it sets (0x1332: traps for invalid
// operation, division by zero and overflow), and the binding only records that word.
// The unit itself stays at the masked word 0x037F for the session: extended precision
// and rounding to nearest, as every word the run sets has, so every computation that
// does not trap gives the run's result, and the run has none that traps (its only input
// is the seed, and its arithmetic is bounded for every seed). A trap here could only end
// dtaview; the run installs no handler either (InstallHandlers does nothing), so
// dtaview's process keeps its own. The destructor clears the exception flags and puts
// back the caller's word, and in the software form takes away the trap handler that
// start-up gives the software unit.
class Session {
 public:
  explicit Session(clock_reading::Reading clock);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const Capture& capture() const;

 private:
  std::uint16_t caller_control_;
};

}  // namespace dtaview::replay
