// Scratch files for tests (in a support::TempDirectory) and shell lines for the runs that
// need a shell's redirections or pipelines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "src/records.h"
#include "tests/support/process_runner.h"

namespace dtaview::fixture {

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
void write_records(const std::string& path, const std::vector<Record>& records);
std::string read_text(const std::string& path);

// A double from its bit pattern, so fixtures can hold exact and non-finite values.
double from_bits(std::uint64_t bits);

// A path as one shell word.
std::string quoted(const std::string& path);

// Runs a shell command line in the current directory; the exit status, or -1 if it did
// not exit normally.
int shell(const std::string& command);

// What a shell command line left: its exit status (128 + N where signal N ended the
// command, as the shell reports it) and what it wrote to standard output and error.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs `line` with /bin/sh in `directory` through the suite's process runner (this
// process's environment, standard input from /dev/null, standard output and error
// captured unless the line sends them elsewhere itself, killed after 300 s): for lines
// that need a shell (redirections such as 1<>, pipelines, background jobs, ulimit).
Outcome run_line(const std::string& line, const std::string& directory);

// The real binary with its arguments, in this process's environment, for the runner.
support::Command dtaview_command(const std::vector<std::string>& args);

// The real binary with its arguments, as a shell command line.
std::string dtaview_line(const std::vector<std::string>& args);

// The same as the unprivileged user nobody (group nogroup), from a copy of the binary
// that any user may run; only root can become nobody.
std::string nobody_dtaview_line(const std::vector<std::string>& args);
// setpriv as nobody in front of any command line.
std::string as_nobody(const std::string& line);
bool is_root();

// Where the tools are; empty when the build found none.
inline constexpr const char* Strace = DTAVIEW_STRACE;
inline constexpr const char* Setpriv = DTAVIEW_SETPRIV;
inline constexpr const char* MissingTool = " not found: run scripts/install-test-tools.sh";

// strace with its options, quiet, in front of a command line. The leak checker of a
// sanitized build needs ptrace itself, so it is off for a traced run.
std::string traced(const std::string& options);

// Shell text for a command line started in the background (`LINE &`) under strace with
// an injected SIGSTOP. stopped_child waits (polling, up to 10 s) until the shell test
// `condition` holds, the sign that the traced program has reached its stop, and sets
// `child` to strace's child that runs dtaview (strace forks others to probe the
// kernel); continue_child then sends it SIGCONT until it has ended
// (one SIGCONT could come while strace still holds the stop signal, which would then
// stop the run for good) and waits for the background job, leaving its status in $?.
std::string stopped_child(const std::string& condition);
std::string continue_child();

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string& directory);

// Address-space limits and injected allocation failures mean nothing under the
// sanitizers' own allocator.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif

}  // namespace dtaview::fixture
