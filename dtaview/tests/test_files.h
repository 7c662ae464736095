// Scratch files for tests (in a support::TempDirectory) and the commands that run the
// real binary, under strace or as another user, through the suite's process runner.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "src/records.h"
#include "tests/support/gendata_at.h"
#include "tests/support/process_runner.h"
#include "tests/support/required_tool.h"

namespace dtaview::fixture {

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
void write_records(const std::string& path, const std::vector<Record>& records);
std::string read_text(const std::string& path);

// A double from its bit pattern, so fixtures can hold exact and non-finite values.
double from_bits(std::uint64_t bits);

// What a run left: its exit status (128 + N where signal N ended it, as a shell reports
// it) and what it wrote to standard output and error.
struct Outcome {
  int status;
  std::string out, err;
};

// `argv` (argv[0] the program's path, or a name looked up on PATH) in `directory` (the
// current one when empty), in this process's environment,
// standard input from /dev/null, standard output a regular file read back afterwards.
support::Command command_in(const std::string& directory, std::vector<std::string> argv);
// The real binary with its arguments, in `directory` (the current one when not given).
support::Command dtaview_command(const std::vector<std::string>& args, const std::string& directory = "");
// The same as the unprivileged user nobody (group nogroup), from a copy of the binary
// that any user may run; only root can become nobody.
support::Command nobody_dtaview_command(const std::vector<std::string>& args, const std::string& directory);
// `command` run by setpriv as nobody.
support::Command as_nobody(support::Command command);
bool is_root();

// Where the tools are; empty when the build found none.
inline constexpr const char* Strace = DTAVIEW_STRACE;
inline constexpr const char* Setpriv = DTAVIEW_SETPRIV;
inline constexpr const char* Chattr = DTAVIEW_CHATTR;

// `command` under strace -qq with `options`. The leak checker of a sanitized build needs
// ptrace itself, so it is off for a traced run.
support::Command traced(const std::vector<std::string>& options, support::Command command);

// Runs `command` through the suite's runner to its end (killed after `timeoutSeconds`);
// `whileRunning` as for support::Run. A File output without a path goes to a capture
// file of the runner's own.
Outcome run(support::Command command, const std::function<void(pid_t)>& whileRunning = {},
            int timeoutSeconds = 300);

// gendata at the clock reading `reading` (support::GendataAt) in `directory`, where it
// leaves its TEST.DTA, in this process's environment otherwise; standard output as
// `run` gives it.
Outcome run_gendata(const std::string& directory, const std::string& reading);

// For a run under strace with an injected SIGSTOP, as `whileRunning`: waits (up to 10 s)
// until `reached` holds, the sign that the traced program has reached its stop, calls
// `act` with the traced program's pid, then sends it SIGCONT until it has ended (see
// support::ContinueUntilEnded). False when the state was never reached.
bool at_stop(pid_t tracer, const std::function<bool()>& reached, const std::function<void(pid_t)>& act);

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
