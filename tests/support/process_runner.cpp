/*
 * Starts programs as child processes, feeds and captures their standard streams, and gives tests
 * ways to wait for a chosen moment in a running child. The Process constructor opens the
 * descriptors, forks and, when there are input bytes, starts a feeder thread; Wait() drains the
 * output, reaps the child, joins the feeder and then reads the captured errors. One deadline, set
 * at construction, covers both draining and reaping. The waiting helpers go through WaitFor, which
 * looks at /proc every 2 ms and gives up once the process has ended. Setup problems are recorded
 * as test failures rather than thrown.
 */
#include "tests/support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

namespace support {

namespace {

using Clock = std::chrono::steady_clock;

// Runs only between fork and a successful exec. _exit skips the exit handlers and stdio flushing
// that belong to the test process this child is a copy of.
[[noreturn]] void ChildFail(const char* what) {
  // Standard error is already the capture file when this can happen.
  dprintf(2, "test support: %s: %s\n", what, std::strerror(errno));
  _exit(127);
}

// Reads `fd` until end of file, a terminal's EIO, the deadline, or `limit` bytes when
// that is above 0 (the bytes past it dropped).
std::string Drain(int fd, Clock::time_point deadline, size_t limit = 0) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The remaining time is cut to whole milliseconds, so less than 1 ms left counts as expired
    // and poll never gets a negative timeout, which would wait forever.
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break; // 0: end of file; EIO: the terminal's last writer has gone
    bytes.append(chunk, static_cast<size_t>(n));
    if (limit > 0 && bytes.size() >= limit) {
      bytes.resize(limit);
      break;
    }
  }
  return bytes;
}

std::string Substitute(const std::string& arg, const std::string& outputPath) {
  const std::string placeholder = OutputPathPlaceholder;
  std::string result = arg;
  // The search resumes behind the inserted path, so a path that itself contains the placeholder
  // cannot loop. With "/tmp/out", "trace=@STDOUT@" matches at 6 and the next search starts at 14.
  for (size_t at = result.find(placeholder); at != std::string::npos;
       at = result.find(placeholder, at + outputPath.size())) {
    result.replace(at, placeholder.size(), outputPath);
  }
  return result;
}

} // namespace

namespace {

// Writes `bytes` into the pipe end `fd` and closes it. A reader that leaves early ends
// the feed (EPIPE); SIGPIPE is blocked in this thread alone, and a pending one goes with it.
void Feed(int fd, std::string bytes) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  // A pipe may take only part of the data, so each write goes on from the bytes already accepted.
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

} // namespace

// Each failed setup step sets collected_ and leaves pid_ at 0: Wait() then returns the default
// outcome without touching the capture file, and the destructor has no child to kill.
Process::Process(const Command& command, int timeoutSeconds)
    : output_(command.output), outputPath_(command.outputPath), outputLimit_(command.outputLimit),
      deadline_(Clock::now() + std::chrono::seconds(timeoutSeconds)) {
  Outcome& outcome = outcome_;
  // Everything the child needs is opened here, close-on-exec; the child moves it onto
  // handles 0-2, where close-on-exec does not apply.
  errorCapture_ = std::tmpfile();
  if (errorCapture_ == nullptr) {
    ADD_FAILURE() << "tmpfile: " << std::strerror(errno);
    collected_ = true;
    return;
  }
  const int errorFd = fileno(errorCapture_);
  int inputFd = -1;
  int feedFd = -1; // the runner's end of an input pipe
  if (command.inputBytes) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      inputFd = ends[0];
      feedFd = ends[1];
    }
  } else {
    inputFd = open(command.inputPath.empty() ? "/dev/null" : command.inputPath.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (inputFd < 0) {
    ADD_FAILURE() << "cannot prepare standard input: " << std::strerror(errno);
    collected_ = true;
    return;
  }
  int outputFd = -1;   // becomes the child's handle 1
  int& readerFd = readerFd_; // the parent's end of a pipe or terminal
  // A reference to the member, because the terminal and /dev/null cases replace the path.
  // Substitute needs the final value, so the arguments are built after the switch.
  std::string& outputPath = outputPath_;

  switch (command.output) {
  case Output::File:
    outputFd = open(command.outputPath.c_str(), command.outputFlags | O_CLOEXEC, 0644);
    break;
  case Output::Pipe:
  case Output::FullPipe:
  case Output::FullPipeReaderLeaves:
  case Output::BrokenPipe: {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      readerFd = ends[0];
      outputFd = ends[1];
      if (command.output == Output::BrokenPipe) {
        close(readerFd); // before the child exists: no reader, ever
        readerFd = -1;
      }
      if (command.output == Output::FullPipe || command.output == Output::FullPipeReaderLeaves) {
        // O_NONBLOCK belongs to the open pipe, which the child shares.
        fcntl(outputFd, F_SETFL, fcntl(outputFd, F_GETFL) | O_NONBLOCK);
        const std::string filler(4096, '.');
        // A non-blocking pipe refuses a write of this size outright when it does not fit whole.
        // Halving the chunk from 4096 down to 1 fills the room that is left, until not even one
        // byte fits; prefilled adds up what went in.
        for (size_t chunk = filler.size(); chunk > 0; chunk /= 2) {
          ssize_t n;
          while ((n = write(outputFd, filler.data(), chunk)) > 0) outcome.prefilled += static_cast<size_t>(n);
        }
      }
    }
    break;
  }
  case Output::Terminal: {
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, name, &raw, nullptr) == 0) {
      fcntl(master, F_SETFD, FD_CLOEXEC);
      fcntl(slave, F_SETFD, FD_CLOEXEC);
      readerFd = master;
      outputFd = slave;
      outputPath = name;
    }
    break;
  }
  case Output::DevNull:
    outputFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    outputPath = "/dev/null";
    break;
  case Output::DevFull:
    outputFd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    break;
  case Output::Closed:
    break;
  }
  // Closed is the one mode that rightly has no descriptor here.
  if (command.output != Output::Closed && outputFd < 0) {
    ADD_FAILURE() << "cannot prepare standard output: " << std::strerror(errno);
    close(inputFd);
    if (feedFd >= 0) close(feedFd);
    collected_ = true;
    return;
  }

  std::vector<std::string> args;
  // The pointers in argv refer to the strings in args, so they are taken only when args is
  // complete: growing the vector or replacing an element could move the characters. The same holds
  // for env and envp.
  for (const std::string& arg : command.argv) args.push_back(Substitute(arg, outputPath));
  // execve does no PATH search, so a bare name is resolved here, with the runner's PATH and not
  // the one in command.environment.
  if (!args.empty()) args.front() = OnPath(args.front());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = command.environment;
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(inputFd);
    if (feedFd >= 0) close(feedFd);
    if (outputFd >= 0) close(outputFd);
    collected_ = true;
    return;
  }
  if (pid == 0) {
    // Both branches make the child the leader of its own process group, which lets kill(-pid)
    // reach its descendants too. A terminal needs a new session, since only a session leader
    // without a controlling terminal can acquire one.
    if (command.output == Output::Terminal) {
      if (setsid() < 0) ChildFail("setsid");
      if (ioctl(outputFd, TIOCSCTTY, 0) < 0) ChildFail("TIOCSCTTY");
    } else if (setpgid(0, 0) < 0) {
      ChildFail("setpgid");
    }
    // Handle 2 goes first, so that failures of the steps below are reported in the capture file.
    if (dup2(errorFd, 2) < 0) ChildFail("dup2 stderr");
    if (dup2(inputFd, 0) < 0) ChildFail("dup2 stdin");
    if (command.output == Output::Closed) {
      close(1);
    } else if (dup2(outputFd, 1) < 0) {
      ChildFail("dup2 stdout");
    }
    if (command.closeInput) close(0);
    const int gate = command.holdUntilClosed;
    // End of file on the gate comes only when no process holds a write end, and fork gave this
    // child a copy of each one the runner has open. For gate 5, descriptors 3 to 4 and then 6
    // upwards are closed; for gate 3 the lower range would be empty, which close_range rejects.
    // Bytes arriving on the gate are discarded.
    if (gate >= 3) {
      // Every other descriptor goes first, this child's copy of the write end with them.
      if (gate > 3) close_range(3, static_cast<unsigned>(gate - 1), 0);
      close_range(static_cast<unsigned>(gate + 1), ~0U, 0);
      char byte;
      ssize_t n;
      while ((n = read(gate, &byte, 1)) > 0 || (n < 0 && errno == EINTR)) {
      }
    }
    // Drops the gate, the originals of the duplicated handles and whatever else was inherited,
    // including pipe ends of other running Processes. A stray write end kept here would hold back
    // another reader's end of file.
    close_range(3, ~0U, 0);
    // Relative input and output paths were already opened against the runner's directory; a
    // relative program path is resolved by execve after this change.
    if (chdir(command.directory.c_str()) < 0) ChildFail("chdir");
    umask(command.umask);
    // Start from the default dispositions, whatever the test runner uses.
    for (int sig : {SIGINT, SIGPIPE, SIGXFSZ, SIGFPE, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    for (int sig : command.ignoredSignals) signal(sig, SIG_IGN);
    // No core files from runs that end by a signal.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (command.descriptorLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(command.descriptorLimit), static_cast<rlim_t>(command.descriptorLimit)};
      if (setrlimit(RLIMIT_NOFILE, &limit) < 0) ChildFail("setrlimit");
    }
    // A limit of 0 keeps the inherited one. Soft and hard limits are set alike, so an unprivileged
    // program cannot raise them again.
    for (const auto& [resource, bytes] : {std::pair{RLIMIT_AS, command.addressSpaceLimit},
                                         std::pair{RLIMIT_FSIZE, command.fileSizeLimit}}) {
      const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
      if (bytes > 0 && setrlimit(resource, &limit) < 0) ChildFail("setrlimit");
    }
    // The signal mask also survives exec; a signal blocked in the forking thread would otherwise
    // stay blocked in the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    ChildFail("execve");
  }

  pid_ = pid;
  // The runner must give up its copy of the write end, or Drain would not see end of file after
  // the child has gone. Closing the input's read end likewise lets Feed get EPIPE once the child
  // stops reading.
  if (outputFd >= 0) close(outputFd);
  close(inputFd);
  // Input larger than the pipe's capacity would block the writer until the child reads, so it is
  // written from a thread. The thread gets its own copy of the bytes and no pointer to this
  // object, so both the Command and the Process may go or move meanwhile.
  if (feedFd >= 0) feeder_ = std::thread(Feed, feedFd, *command.inputBytes);
}

// The source is left marked as collected and without descriptors, so its destructor neither kills
// the child nor closes what now belongs to this object.
Process::Process(Process&& other) noexcept
    : output_(other.output_), outputPath_(std::move(other.outputPath_)), outputLimit_(other.outputLimit_),
      deadline_(other.deadline_),
      pid_(other.pid_), readerFd_(other.readerFd_), errorCapture_(other.errorCapture_),
      feeder_(std::move(other.feeder_)), outcome_(std::move(other.outcome_)), collected_(other.collected_) {
  other.pid_ = 0;
  other.readerFd_ = -1;
  other.errorCapture_ = nullptr;
  other.collected_ = true;
}

Process::~Process() {
  // The child is killed before the join, because the feeder may be blocked on a full pipe until
  // its reader has gone. The second kill covers a child that has not yet formed its own group,
  // when -pid_ names no group.
  if (!collected_ && pid_ > 0) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (feeder_.joinable()) feeder_.join();
  if (readerFd_ >= 0) close(readerFd_);
  if (errorCapture_ != nullptr) std::fclose(errorCapture_);
}

// Collects once; later calls return the stored outcome. The deadline is enforced only in here, so
// a child nobody waits for can outlive it.
Outcome Process::Wait() {
  if (collected_) return outcome_;
  collected_ = true;
  Outcome& outcome = outcome_;
  const pid_t pid = pid_;
  if (output_ == Output::FullPipeReaderLeaves && readerFd_ >= 0) {
    close(readerFd_);
    readerFd_ = -1;
  }
  // Output is drained before the child is reaped, since a child blocked on a full pipe would not
  // end. Closing the reader afterwards gives a child that writes past outputLimit_ a broken pipe.
  if (readerFd_ >= 0) {
    outcome.output = Drain(readerFd_, deadline_, output_ == Output::Pipe ? outputLimit_ : 0);
    close(readerFd_);
    readerFd_ = -1;
  }

  int wstatus = 0;
  for (;;) {
    // The child is checked before the clock, so one that has already ended is not reported as
    // timed out even when draining used up the time.
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      break;
    }
    if (Clock::now() >= deadline_) {
      outcome.timedOut = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      // After SIGKILL a blocking wait is enough to reap the child; the outcome then normally holds
      // both timedOut and signal SIGKILL.
      waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(wstatus)) {
    outcome.exited = true;
    outcome.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    outcome.signal = WTERMSIG(wstatus);
  }
  // A child that left its input unread has ended: the feed stops at EPIPE.
  if (feeder_.joinable()) feeder_.join();

  if (output_ == Output::File) outcome.output = ReadFile(outputPath_);
  // The child's handle 2 shares its file offset with this stream, so the offset stands behind the
  // last byte written.
  std::rewind(errorCapture_);
  std::ostringstream errors;
  for (int c; (c = std::fgetc(errorCapture_)) != EOF;) errors.put(static_cast<char>(c));
  outcome.errors = errors.str();
  std::fclose(errorCapture_);
  errorCapture_ = nullptr;
  return outcome;
}

Outcome Run(const Command& command, const std::function<void(pid_t)>& whileRunning, int timeoutSeconds) {
  Process process(command, timeoutSeconds);
  // Nothing reads the output during this call, so a child that fills its pipe blocks until Wait().
  // The time spent here counts against the deadline.
  if (whileRunning && process.pid() != 0) whileRunning(process.pid());
  return process.Wait();
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  // The kernel lists the children forked by the main thread, as pids separated by spaces. If the
  // process has gone the file does not open and the loop ends at once.
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (long child; list >> child;) children.push_back(static_cast<pid_t>(child));
  return children;
}

namespace {

std::string Executable(pid_t pid) {
  // With an error code passed in, a vanished or unreadable process gives an empty string instead
  // of an exception; TracedChild takes that as unknown and tries again.
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

} // namespace

pid_t TracedChild(pid_t tracer, int seconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < deadline) {
    // The tracer's own program may still be starting, and strace forks children of its
    // own to probe the kernel: the traced program is the child that runs another program
    // than the tracer's. The tracer's program is read before and after its children, and
    // must be the same both times: read while the tracer had not yet replaced the test's
    // program by strace's, it would make a probe child look like the traced program.
    const std::string tracerProgram = Executable(tracer);
    for (const pid_t child : ChildrenOf(tracer)) {
      const std::string program = Executable(child);
      if (!tracerProgram.empty() && !program.empty() && program != tracerProgram &&
          Executable(tracer) == tracerProgram) {
        return child;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ADD_FAILURE() << "the traced program of tracer " << tracer << " was not found";
  return 0;
}

namespace {

// Calls `test` every few milliseconds until it holds (true), `pid` has ended, or the time
// is up (false).
bool WaitFor(pid_t pid, int seconds, const std::function<bool(const std::string& proc)>& test) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < deadline) {
    std::ifstream stat(proc + "/stat");
    // pid (comm) state ...: the state follows the last ')'.
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    // A program name may contain ')', hence the search from the end: in "42 (a) b) S 1" the last
    // one is followed by a space and the state S. A missing line means the process has gone, and Z
    // that it ended but is not yet reaped. This comes before the test, so an ended process gives
    // false even if the condition would now hold.
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z') return false;
    if (test(proc)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

} // namespace

bool WaitUntilFileSize(pid_t pid, const std::string& path, size_t size, int seconds) {
  const bool reached = WaitFor(pid, seconds, [&path, size](const std::string&) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && static_cast<size_t>(status.st_size) >= size;
  });
  struct stat status;
  // The file is measured again after the wait, so growth past the expected size is noticed as
  // well.
  if (reached && stat(path.c_str(), &status) == 0) {
    EXPECT_EQ(static_cast<size_t>(status.st_size), size) << path << " went on past the stop";
  }
  return reached;
}

void ContinueUntilEnded(pid_t pid, int seconds) {
  // The test never holds, so WaitFor repeats the signal about every 2 ms until the process ends or
  // time runs out.
  WaitFor(pid, seconds, [pid](const std::string&) {
    kill(pid, SIGCONT);
    return false;
  });
}

bool WaitUntilPolling(pid_t pid, int seconds) {
  return WaitFor(pid, seconds, [](const std::string& proc) {
    // wchan names the kernel function the process sleeps in, for example poll_schedule_timeout.
    std::ifstream wchan(proc + "/wchan");
    std::string where;
    wchan >> where;
    return where.find("poll") != std::string::npos;
  });
}

namespace {

bool Catches(const std::string& proc, int signal) {
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      // The mask is hexadecimal, with signal N at bit N-1: for SIGINT (2), a mask of 2 shifted
      // right by 1 leaves 1, so it is caught. stoull skips the tab after the label.
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      return (caught >> (signal - 1) & 1) != 0;
    }
  }
  return false;
}

} // namespace

bool WaitUntilInSystemCall(pid_t pid, long number, int caughtSignal, int seconds) {
  return WaitFor(pid, seconds, [number, caughtSignal](const std::string& proc) {
    // "NUMBER ARGS..." while blocked in a call; "running" or -1 otherwise.
    std::ifstream call(proc + "/syscall");
    long current = -1;
    // The word "running" fails the extraction, which counts as not yet in the call.
    if (!(call >> current) || current != number) return false;
    return caughtSignal == 0 || Catches(proc, caughtSignal);
  });
}

bool WaitUntilNotCaught(pid_t pid, int signal, int seconds) {
  return WaitFor(pid, seconds, [signal](const std::string& proc) { return !Catches(proc, signal); });
}

bool WaitUntilWritten(pid_t writer, const std::string& path, const std::string& text, int seconds) {
  return WaitFor(writer, seconds, [&path, &text](const std::string&) {
    // The whole file is read anew each time, so text that arrived in two separate writes is still
    // found.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return bytes.find(text) != std::string::npos;
  });
}

bool PathExists(const std::string& path) {
  struct stat status;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &status) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

TempDirectory::TempDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/gendata-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's in pattern itself. On failure path_ stays empty,
  // which tells the destructor that there is nothing to remove.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Make everything removable again (tests make parts read-only).
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Owner rights are added before the iterator steps into the directory, since listing it and
    // deleting its entries need them. Links are skipped because changing permissions would act on
    // their target, possibly outside this tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string OnPath(const std::string& program) {
  if (program.empty() || program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty PATH entry means the current directory: "/usr/bin::/bin" tries "./" plus the name
    // second.
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return program;
}

std::vector<std::string> CommandLines(const std::vector<std::string>& argv, const std::string& directory) {
  Command run;
  run.argv = argv;
  for (char** entry = environ; *entry != nullptr; ++entry) run.environment.push_back(*entry);
  run.directory = directory.empty() ? std::filesystem::current_path().string() : directory;
  run.output = Output::Pipe;
  const Outcome outcome = Run(run, {}, 120);
  // A failed tool is recorded, yet whatever it printed is still split and returned.
  if (!outcome.exited || outcome.status != 0) {
    std::string command;
    for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + arg;
    ADD_FAILURE() << command << " failed\n" << outcome.errors;
  }
  std::vector<std::string> lines;
  std::istringstream in(outcome.output);
  // "a\r\nb\n" gives "a" and "b": the final newline adds no empty line, while blank lines in
  // between are kept.
  for (std::string text; std::getline(in, text);) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back(text);
  }
  return lines;
}

} // namespace support
