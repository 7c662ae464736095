// Runs a program as a child process with a chosen working directory, environment and
// standard output, and collects its standard output, standard error and exit status.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace support {

// Where the child's standard output (handle 1) goes.
enum class Output {
  File,       // a regular file at Command::outputPath, read back afterwards
  Pipe,       // a pipe, read until end of file
  FullPipe,   // a pipe set non-blocking and filled before the child starts (another
              // process's doing), read once `whileRunning` returns
  FullPipeReaderLeaves, // the same, its read end closed unread once `whileRunning` returns
  Terminal,   // a pseudo-terminal in raw mode (no output processing: CR LF stays CR LF)
  DevNull,    // /dev/null
  DevFull,    // /dev/full
  Closed,     // handle 1 closed before exec
  BrokenPipe, // a pipe whose read end is closed before the child starts
};

// In an argument, replaced by the path of standard output (the file, or the terminal's
// device) once it exists, so a tracer can be told to watch it.
inline constexpr char OutputPathPlaceholder[] = "@STDOUT@";

struct Command {
  std::vector<std::string> argv;        // argv[0]: the program's path, or a bare name looked up on PATH
  std::vector<std::string> environment; // the child's whole environment
  std::string directory;                // working directory
  Output output = Output::File;
  std::string outputPath;               // Output::File: opened by the runner with outputFlags
  int outputFlags = O_WRONLY | O_CREAT | O_TRUNC; // as a shell's >; >> and 1<> differ
  size_t outputLimit = 0;               // Pipe: when above 0, the reader leaves (closes its
                                        // end) once it has this many bytes, as `| head -c N`
  bool closeInput = false;              // close handle 0 before exec
  // Standard input (handle 0): /dev/null unless one of these is given.
  std::string inputPath;                // a file opened for reading, as a shell's <
  std::optional<std::string> inputBytes; // a pipe the runner writes these bytes into and
                                        // then closes, as `printf ... | program` would
  // Held before exec until every write end of this pipe's read end is closed (several
  // runs released at one moment); -1: started at once.
  int holdUntilClosed = -1;
  long addressSpaceLimit = 0;           // RLIMIT_AS in bytes when above 0 (a shell's ulimit -v)
  long fileSizeLimit = 0;               // RLIMIT_FSIZE in bytes when above 0 (a shell's ulimit -f)
  std::vector<int> ignoredSignals;      // ignored at start (a background job: SIGINT; nohup: SIGHUP)
  int descriptorLimit = 0;              // RLIMIT_NOFILE when above 0
  mode_t umask = 022;
};

struct Outcome {
  std::string output; // bytes on standard output (File, Pipe, FullPipe, Terminal; else empty)
  size_t prefilled = 0; // FullPipe: the filler bytes that come first in `output`
  std::string errors; // bytes on standard error
  bool exited = false;
  int status = -1;    // exit status when exited
  int signal = 0;     // terminating signal otherwise
  bool timedOut = false;
};

// A child started from a Command and not yet collected: several may run at once.
// Wait() collects it (reading a pipe or terminal output to its end first, so runs with
// such outputs are collected one after another only when none can fill its pipe while
// an earlier one is waited for); a Process never waited for is killed and reaped.
class Process {
 public:
  // Starts `command`; killed once `timeoutSeconds` have passed from here. pid() is 0
  // (and the current test has failed) when it could not be started.
  explicit Process(const Command& command, int timeoutSeconds = 30);
  ~Process();
  Process(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process& operator=(Process&&) = delete;

  pid_t pid() const { return pid_; }
  Outcome Wait();

 private:
  Output output_ = Output::File;
  std::string outputPath_;
  size_t outputLimit_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  pid_t pid_ = 0;
  int readerFd_ = -1;
  std::FILE* errorCapture_ = nullptr;
  std::thread feeder_; // writes Command::inputBytes
  Outcome outcome_;
  bool collected_ = false;
};

// Runs `command` to its end (killed after `timeoutSeconds`). `whileRunning`, when given,
// is called with the child's pid as soon as it has started.
Outcome Run(const Command& command, const std::function<void(pid_t)>& whileRunning = {},
            int timeoutSeconds = 30);

// `program` itself when it holds a '/', else the first executable of that name in this
// process's PATH, as a shell finds it (the name unchanged when there is none).
std::string OnPath(const std::string& program);

// The lines a tool prints on standard output (`argv` run through Run in this process's
// environment, in `directory`, or the current one when empty); a failure of the current
// test when it fails. For tools the tests read (nm, objdump, cmake -E), not for the
// programs.
std::vector<std::string> CommandLines(const std::vector<std::string>& argv, const std::string& directory = "");

// The pids of the direct children of `pid` (empty when it has none or has gone).
std::vector<pid_t> ChildrenOf(pid_t pid);

// The traced program of a tracer (its child that runs another program than the tracer),
// once it exists: waits up to `seconds`; 0 (and a failure of the current test) when it
// did not appear.
pid_t TracedChild(pid_t tracer, int seconds = 10);
// Waits up to `seconds` until the file at `path` holds at least `size` bytes (true; a
// failure of the current test when it holds more), or `pid` has ended or the time is up
// (false).
bool WaitUntilFileSize(pid_t pid, const std::string& path, size_t size, int seconds = 10);
// Sends `pid` SIGCONT until it has ended (or `seconds` have passed): for a run that a
// tracer stops with an injected SIGSTOP. One SIGCONT could come while the tracer still
// holds the stop signal, which would then stop the run for good; those after it find it
// stopped and let it go on.
void ContinueUntilEnded(pid_t pid, int seconds = 20);
// Waits up to `seconds` until `pid` sleeps in poll (true), or has ended or the time is
// up (false).
bool WaitUntilPolling(pid_t pid, int seconds = 10);
// Waits up to `seconds` until `pid` is blocked in the system call of that number, with a
// handler for `caughtSignal` when that is not 0 (so the program's own code made the
// call, not the loader before it) (true), or has ended or the time is up (false).
bool WaitUntilInSystemCall(pid_t pid, long number, int caughtSignal = 0, int seconds = 10);
// Waits up to `seconds` until `pid` no longer has a handler for `signal` (true), or has
// ended or the time is up (false).
bool WaitUntilNotCaught(pid_t pid, int signal, int seconds = 10);
// Waits up to `seconds` until the file at `path` holds `text` (true), or `writer` (the
// process that writes it, a tracer and its log) has ended or the time is up (false).
bool WaitUntilWritten(pid_t writer, const std::string& path, const std::string& text, int seconds = 10);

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
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

} // namespace support
