// Runs the Windows build's programs under wine64, in the prefix the test run shares
// (wine_prefix.sh), and this machine's build beside them: both as the prefix's owner,
// each in a fresh directory, from copies of the programs in the prefix's bin/.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"

namespace wine {

using namespace support;

inline constexpr char Wine64Path[] = WINE64_PATH;
inline constexpr char StracePath[] = STRACE_PATH;
inline constexpr char SetprivPath[] = SETPRIV_PATH;
inline constexpr char MingwNmPath[] = MINGW_NM_PATH;
inline constexpr char MingwObjdumpPath[] = MINGW_OBJDUMP_PATH;
inline constexpr char ClockReadingsScript[] = CLOCK_READINGS_SCRIPT;
inline constexpr char WindowsBuildDirectory[] = WINDOWS_BUILD_DIR;

// The path of a program's copy in the prefix's bin/ ("gendata.exe", "gendata", ...).
std::string ProgramPath(const std::string& name);
// The path under which Windows programs see a file of this machine (drive Z:).
std::string WindowsPath(const std::string& path);

struct Invocation {
  // A file of bin/, or an absolute path; one ending in .exe runs under wine64, as does
  // "cmd" (Wine's own command interpreter, for a redirection Windows makes itself).
  std::string program;
  std::vector<std::string> arguments;
  // The clock reading, pinned through the interposer with TZ=UTC: the run reads the
  // system's clock (GetLocalTime under Wine). Unset: no clock entry at all.
  std::optional<std::string> clock;
  std::vector<std::string> environment; // added to the run's own
  support::Output output = support::Output::File;
  // Output::File: a file of the working directory instead of one beside it (as a shell's
  // > NAME), opened with these flags.
  std::string outputName;
  int outputFlags = O_WRONLY | O_CREAT | O_TRUNC;
  std::vector<std::string> traceOptions; // strace's, which then traces the run
  bool relay = false; // Wine logs the calls wine_prefix.sh chose on standard error
};

// The suite's sandbox, its working directory the prefix's owner's, running a program of
// bin/ as an Invocation says.
class Sandbox : public support::Sandbox {
 public:
  Sandbox();

  RunResult Run(const Invocation& invocation, const std::function<void(pid_t)>& whileRunning = {}) const;
};

// gendata (this machine's, or gendata.exe) at `clock`, standard output a file, in a fresh
// directory, with `environment` added. A start that Wine itself fails is made once more.
RunResult RunGendata(const std::string& program, const std::string& clock,
                     const std::vector<std::string>& environment = {});

// One call as Wine's relay log shows it.
struct RelayCall {
  std::string thread;
  std::string function;               // "WriteFile", "CreateFileA", ...
  std::vector<std::string> arguments; // as logged: hexadecimal, a string after its address
  std::string result;                 // retval, hexadecimal
};
// The calls of the thread that created TEST.DTA, in order.
std::vector<RelayCall> DataFileThreadCalls(const std::string& log);


} // namespace wine
