#include "tests/e2e/gendata_run.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>

namespace e2e {

std::vector<std::string> Sandbox::DataFileFilter() const {
  return {"-P", "TEST.DTA", "-P", dataFilePath()};
}

std::vector<std::string> Sandbox::StopAfterTheLook() const {
  std::vector<std::string> options = DataFileFilter();
  // A signal injected on entry arrives as the call returns: the look is complete.
  for (const char* option : {"-e", "inject=newfstatat:signal=SIGSTOP:when=1"}) options.push_back(option);
  return options;
}

bool Sandbox::PlantAfterTheLook(pid_t tracer, const std::function<void()>& plant) const {
  // strace logs the stop once the child is in it, and keeps it stopped until SIGCONT:
  // no timing decides what the child sees.
  if (!WaitUntilWritten(tracer, tracePath(), "--- stopped by SIGSTOP ---")) return false;
  const std::vector<pid_t> children = ChildrenOf(tracer);
  if (children.size() != 1) return false;
  plant();
  return kill(children[0], SIGCONT) == 0;
}

namespace {

// A copy of `path` in `directory` that any user can read and run.
std::string PublicCopy(const std::string& path, const std::string& directory) {
  const std::string copy = directory + path.substr(path.rfind('/'));
  WriteFile(copy, ReadFile(path));
  if (chmod(copy.c_str(), 0755) != 0) ADD_FAILURE() << "cannot chmod " << copy;
  return copy;
}

} // namespace

RunResult Sandbox::Run(const Invocation& invocation,
                       const std::function<void(pid_t)>& whileRunning) const {
  // An unprivileged run may not reach the build tree (a checkout in a private
  // directory), and the loader silently skips an interposer it cannot open: give it
  // copies in the sandbox, whose root it can search.
  const bool interposed = invocation.clockSource == ClockSource::Interposer;
  std::string program = invocation.program;
  std::string clockPin = ClockPinPath;
  if (invocation.asNobody) {
    OpenRoot();
    program = PublicCopy(program, root());
    if (interposed) clockPin = PublicCopy(clockPin, root());
  }
  const std::string preload = "LD_PRELOAD=" + clockPin;
  Command command;
  command.output = invocation.output;
  command.outputPath = invocation.outputPath.empty() ? outputPath() : invocation.outputPath;
  command.outputFlags = invocation.outputFlags;
  command.closeInput = invocation.closeInput;
  command.ignoredSignals = invocation.ignoredSignals;
  command.descriptorLimit = invocation.descriptorLimit;
  command.umask = invocation.umask;
  if (interposed) {
    // The interposer is loaded before a sanitizer runtime; that order is harmless here.
    command.environment = {"TZ=" + invocation.timeZone, "PIN_CLOCK=" + invocation.clock,
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
  } else {
    command.environment = {ClockEntry(invocation.clock)};
  }
  for (const std::string& entry : invocation.environment) command.environment.push_back(entry);

  const bool traced = !invocation.traceOptions.empty();
  if (traced) {
    // The tracer itself runs unpinned; only the traced program gets the interposer.
    command.argv = {StracePath, "-qq", "-s", "0", "-o", tracePath()};
    for (const std::string& option : invocation.traceOptions) command.argv.push_back(option);
    if (interposed) {
      command.argv.push_back("-E");
      command.argv.push_back(preload);
    }
    command.argv.push_back("--");
  } else if (interposed) {
    command.environment.push_back(preload);
  }
  if (invocation.asNobody) {
    for (const char* arg : {SetprivPath, "--reuid", "nobody", "--regid", "nogroup", "--clear-groups"}) {
      command.argv.push_back(arg);
    }
  }
  command.argv.push_back(program);
  for (const std::string& arg : invocation.arguments) command.argv.push_back(arg);

  return Start(command, whileRunning);
}

const RunResult& ReferenceRun(const std::string& clock) {
  static std::map<std::string, RunResult> runs;
  auto found = runs.find(clock);
  if (found == runs.end()) found = runs.emplace(clock, RunGendataAt(clock, Output::File)).first;
  // Comparisons against a failed reference would prove nothing.
  const RunResult& run = found->second;
  if (!run.process.exited || run.process.status != 0 || run.process.output.size() != 75 ||
      !run.dataFile || run.dataFile->size() != DataFileSize) {
    ADD_FAILURE() << "the reference run at " << clock << " failed: status " << run.process.status
                  << ", " << run.process.output.size() << " bytes on standard output, "
                  << (run.dataFile ? std::to_string(run.dataFile->size()) + " bytes in TEST.DTA" : "no TEST.DTA")
                  << "\n" << run.process.errors;
  }
  return run;
}

std::string RuntimeErrorMessage(int status, uint16_t first, uint16_t second) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", status, first, second);
  return text;
}

std::vector<TracedCall> ParseTrace(const std::string& log) {
  // write(3, ""..., 16) = 16     openat(AT_FDCWD, "TEST.DTA", O_RDWR|...) = 3
  // close(3) = -1 EIO (Input/output error) (INJECTED)
  static const std::regex line(R"(^([a-z_0-9]+)\(([^,)]*)(.*)\)\s+= (-?\d+)(.*)$)");
  static const std::regex quotedPath(R"(^, \"([^\"]*)\")");
  static const std::regex writeCount(R"(, (\d+)$)");
  std::vector<TracedCall> calls;
  std::istringstream in(log);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    TracedCall call;
    call.name = m[1];
    call.firstArgument = m[2];
    const std::string rest = m[3];
    call.result = std::stol(m[4]);
    call.injected = m[5].str().find("(INJECTED)") != std::string::npos;
    std::smatch part;
    if (call.name == "openat" && std::regex_search(rest, part, quotedPath)) call.path = part[1];
    if (call.name == "write" && std::regex_search(rest, part, writeCount)) call.count = std::stol(part[1]);
    calls.push_back(call);
  }
  return calls;
}

} // namespace e2e
