// Runs a program as a child process with a chosen working directory, environment and
// standard output, and collects its standard output, standard error and exit status.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// Where the child's standard output (handle 1) goes.
enum class Output {
  File,       // a regular file at Command::outputPath, read back afterwards
  Pipe,       // a pipe, read until end of file
  Terminal,   // a pseudo-terminal in raw mode (no output processing: CR LF stays CR LF)
  DevFull,    // /dev/full
  Closed,     // handle 1 closed before exec
  BrokenPipe, // a pipe whose read end is closed before the child starts
};

// In an argument, replaced by the path of standard output (the file, or the terminal's
// device) once it exists, so a tracer can be told to watch it.
inline constexpr char OutputPathPlaceholder[] = "@STDOUT@";

struct Command {
  std::vector<std::string> argv;        // argv[0] is the program's path
  std::vector<std::string> environment; // the child's whole environment
  std::string directory;                // working directory
  Output output = Output::File;
  std::string outputPath;               // Output::File: created or truncated by the runner
  bool closeInput = false;              // close handle 0 before exec
  bool ignoreInterrupt = false;         // start with SIGINT ignored, as a background job
  mode_t umask = 022;
};

struct Outcome {
  std::string output; // bytes on standard output (File, Pipe, Terminal; else empty)
  std::string errors; // bytes on standard error
  bool exited = false;
  int status = -1;    // exit status when exited
  int signal = 0;     // terminating signal otherwise
  bool timedOut = false;
};

// Runs `command` to its end (killed after `timeoutSeconds`). `whileRunning`, when given,
// is called with the child's pid as soon as it has started.
Outcome Run(const Command& command, const std::function<void(pid_t)>& whileRunning = {},
            int timeoutSeconds = 30);

// The pids of the direct children of `pid` (empty when it has none or has gone).
std::vector<pid_t> ChildrenOf(pid_t pid);

bool PathExists(const std::string& path);
// The bytes of a file; fails the current test when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A fresh directory, removed with everything in it when the object goes.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

} // namespace e2e
