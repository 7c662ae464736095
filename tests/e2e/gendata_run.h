// Runs the real gendata binary in a fresh directory at a chosen clock reading (through
// GENDATA_CLOCK, or through the clock interposer where a test needs the real clock
// path), optionally traced by strace (fault injection, write counting) or as an
// unprivileged user.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/gendata_at.h"
#include "tests/support/required_tool.h"
#include "tests/support/sandbox.h"

namespace e2e {

using namespace support;

inline constexpr char ClockPinPath[] = CLOCK_PIN_PATH;
inline constexpr char StracePath[] = STRACE_PATH;   // empty when not found
inline constexpr char SetprivPath[] = SETPRIV_PATH; // empty when not found

// The fault probe and the nm that reads its symbols: this build's, or another build's
// named by GENDATA_FAULT_PROBE and GENDATA_NM (tests/cross runs the fault tests on the
// i386 build's probe, which this x86-64 kernel runs directly).
inline const char* FaultProbePath() {
  const char* probe = std::getenv("GENDATA_FAULT_PROBE");
  return probe != nullptr && *probe != '\0' ? probe : FAULT_PROBE_PATH;
}
inline const char* NmPath() {
  const char* nm = std::getenv("GENDATA_NM");
  return nm != nullptr && *nm != '\0' ? nm : NM_PATH;
}

inline constexpr char Midnight[] = "00:00:00.00";

// How the run is given its clock reading.
enum class ClockSource {
  Entry,      // support::ClockEntry(<clock>); TZ is not set at all
  Interposer, // the real clock path: libclock_pin pins the wall clock at <clock> (a
              // time of day on 1970-01-01 UTC, or any other form PIN_CLOCK takes), and
              // the run reads it as local time in timeZone
};

struct Invocation {
  std::string clock = Midnight;             // HH:MM:SS.hh, or a PIN_CLOCK form
  ClockSource clockSource = ClockSource::Entry;
  std::string timeZone = "UTC";             // TZ, with ClockSource::Interposer only
  std::vector<std::string> environment;     // entries added to the pinned-clock environment
  std::vector<std::string> arguments;       // after the program name
  std::vector<std::string> traceOptions;    // strace options; the run is traced when given
  bool asNobody = false;                    // through setpriv, as nobody:nogroup
  Output output = Output::File;
  std::string outputPath;                   // Output::File: this file instead of the capture
  int outputFlags = O_WRONLY | O_CREAT | O_TRUNC; // how Output::File is opened
  bool closeInput = false;
  std::vector<int> ignoredSignals;          // ignored when the program starts
  int descriptorLimit = 0;                  // RLIMIT_NOFILE when above 0
  mode_t umask = 022;
  std::string program = GendataPath;
};

// The suite's sandbox, running gendata (or another program on its run-time) as an
// Invocation says.
class Sandbox : public support::Sandbox {
 public:
  RunResult Run(const Invocation& invocation,
                const std::function<void(pid_t)>& whileRunning = {}) const;

  // strace options that restrict tracing and injection to TEST.DTA: the literal name
  // matches the create, the absolute path the calls on the open handle.
  std::vector<std::string> DataFileFilter() const;

  // strace options (with DataFileFilter's) that stop the run by SIGSTOP once its first
  // look at TEST.DTA has returned, before anything opens the name.
  std::vector<std::string> StopAfterTheLook() const;
  // Called from `whileRunning` of a run with StopAfterTheLook: waits until the tracer
  // has seen its child stop, calls `plant` and continues the child. False when the run
  // never stopped there (nothing is planted then).
  bool PlantAfterTheLook(pid_t tracer, const std::function<void()>& plant) const;
};

// The result of an unfailed run with stdout to a file, computed once per process and
// clock, for other runs to be compared against. Fails the calling test when that run did
// not end with status 0, 75 bytes of report and 656 bytes of data.
const RunResult& ReferenceRun(const std::string& clock = Midnight);

// "Runtime error NNN at XXXX:YYYY." CR LF.
std::string RuntimeErrorMessage(int status, uint16_t first, uint16_t second);

// One system call line of an `strace -s 0` log.
struct TracedCall {
  std::string name;
  std::string firstArgument; // the handle, or AT_FDCWD
  std::string path;          // openat's path
  long count = -1;           // write's byte count
  long result = 0;
  bool injected = false;
};
std::vector<TracedCall> ParseTrace(const std::string& log);


} // namespace e2e
