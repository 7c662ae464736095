#include "tests/windows/wine_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace wine {

namespace {

// Run as root, wine_prefix.sh gives the prefix to nobody, and every run is nobody's.
bool AsNobody() { return geteuid() == 0; }

// The directory wine_prefix.sh made for this test run.
const std::string& PrefixDirectory() {
  static const std::string directory = [] {
    std::ifstream state(WINE_STATE_PATH);
    std::string line;
    std::getline(state, line);
    return line;
  }();
  if (directory.empty() || !support::PathExists(directory + "/prefix")) {
    ADD_FAILURE() << "no Wine prefix: " << WINE_STATE_PATH
                  << " does not name one (the fixture windows.prefix makes it)";
  }
  return directory;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string ProgramPath(const std::string& name) { return PrefixDirectory() + "/bin/" + name; }

std::string WindowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

Sandbox::Sandbox() : support::Sandbox(AsNobody() ? WorkOwner::Nobody : WorkOwner::Caller) {}

RunResult Sandbox::Run(const Invocation& invocation, const std::function<void(pid_t)>& whileRunning) const {
  const bool underWine = invocation.program == "cmd" || EndsWith(invocation.program, ".exe");
  Command command;
  command.output = invocation.output;
  command.outputPath = invocation.outputName.empty() ? outputPath() : directory() + "/" + invocation.outputName;
  command.outputFlags = invocation.outputFlags;
  if (underWine) {
    const std::string& prefix = PrefixDirectory();
    command.environment = {"HOME=" + prefix + "/home", "PATH=/usr/bin:/bin", "WINEPREFIX=" + prefix + "/prefix",
                           std::string("WINEDEBUG=") + (invocation.relay ? "+relay" : "-all"),
                           "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d"};
  }
  if (invocation.clock) {
    for (const std::string& entry : {std::string("TZ=UTC"), "PIN_CLOCK=" + *invocation.clock,
                                     "LD_PRELOAD=" + ProgramPath("libclock_pin.so")}) {
      command.environment.push_back(entry);
    }
  }
  for (const std::string& entry : invocation.environment) command.environment.push_back(entry);

  if (!invocation.traceOptions.empty()) {
    command.argv = {StracePath, "-f", "-qq", "-o", "/dev/null"};
    for (const std::string& option : invocation.traceOptions) command.argv.push_back(option);
    command.argv.push_back("--");
  }
  if (AsNobody()) {
    for (const char* arg : {SetprivPath, "--reuid", "nobody", "--regid", "nogroup", "--clear-groups"}) {
      command.argv.push_back(arg);
    }
  }
  if (underWine) command.argv.push_back(Wine64Path);
  const bool ownPath = invocation.program == "cmd" || invocation.program[0] == '/';
  command.argv.push_back(ownPath ? invocation.program : ProgramPath(invocation.program));
  for (const std::string& arg : invocation.arguments) command.argv.push_back(arg);

  return Start(command, whileRunning);
}

namespace {

// What wine64 leaves when it could not start the program at all: status 1, not a byte on
// either output, nothing in the working directory. Under load Wine has been seen to end
// so, its own reason silenced with its debug output (seen once in some 5000 starts).
// gendata.exe cannot end so with its output to a file: every non-zero status but 254
// and 255 follows its message on standard output, 254 writes standard error, 255 a
// report line or the 87 message, and a run that gets as far as TEST.DTA leaves it.
bool WineDidNotStart(const RunResult& run) {
  return run.process.exited && run.process.status == 1 && run.process.output.empty() &&
         run.process.errors.empty() && run.files.empty();
}

} // namespace

RunResult RunGendata(const std::string& program, const std::string& clock,
                     const std::vector<std::string>& environment) {
  Invocation invocation;
  invocation.program = program;
  invocation.clock = clock;
  invocation.environment = environment;
  RunResult run = Sandbox().Run(invocation);
  // Once more, in a fresh directory, and only for a start that never reached the program;
  // the second outcome stands, whatever it is.
  if (EndsWith(program, ".exe") && WineDidNotStart(run)) {
    std::fprintf(stderr, "wine64 did not start %s at %s (status 1, nothing written): run again\n",
                 program.c_str(), clock.c_str());
    run = Sandbox().Run(invocation);
  }
  return run;
}

std::vector<RelayCall> DataFileThreadCalls(const std::string& log) {
  // 011c:Call KERNEL32.WriteFile(00000058,14000b884,00000024,0021fbc0,00000000) ret=140003987
  // 011c:Ret  KERNEL32.CreateFileA() retval=00000038 ret=140003afd
  static const std::regex call(R"(^([0-9a-f]+):Call KERNEL32\.(\w+)\((.*)\) ret=[0-9a-f]+$)");
  static const std::regex ret(R"(^([0-9a-f]+):Ret  KERNEL32\.(\w+)\(\) retval=([0-9a-f]+) ret=[0-9a-f]+$)");
  std::vector<RelayCall> calls;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, call)) {
      RelayCall c{m[1], m[2], {}, ""};
      std::istringstream arguments(m[3].str());
      for (std::string argument; std::getline(arguments, argument, ',');) c.arguments.push_back(argument);
      calls.push_back(c);
    } else if (std::regex_match(line, m, ret)) {
      // The latest call of that thread and function without a result.
      for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->thread == m[1] && it->function == m[2] && it->result.empty()) {
          it->result = m[3];
          break;
        }
      }
    }
  }
  std::string thread;
  for (const RelayCall& c : calls) {
    if (c.function == "CreateFileA" && !c.arguments.empty() &&
        c.arguments[0].find("\"TEST.DTA\"") != std::string::npos) {
      thread = c.thread;
    }
  }
  std::vector<RelayCall> own;
  for (const RelayCall& c : calls) {
    if (c.thread == thread) own.push_back(c);
  }
  return own;
}

} // namespace wine
