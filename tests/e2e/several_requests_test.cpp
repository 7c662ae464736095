// Several termination requests before the run has ended: the first one taken decides the
// signal the process ends by, however many follow before the end restores the handlers,
// and a request ignored at start stays ignored after another was taken.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

constexpr int HeldRecord = 5; // the record write at which the run is held

using Clock = std::chrono::steady_clock;

// The program strace runs: its one child once that runs gendata (before the exec it is
// still strace), or 0.
pid_t TracedChild(pid_t tracer) {
  const std::vector<pid_t> children = ChildrenOf(tracer);
  if (children.size() != 1) return 0;
  std::string name;
  std::ifstream("/proc/" + std::to_string(children.front()) + "/comm") >> name;
  return name == "gendata" ? children.front() : 0;
}

bool Polling(pid_t pid) {
  std::string where;
  std::ifstream("/proc/" + std::to_string(pid) + "/wchan") >> where;
  return where.find("poll") != std::string::npos;
}

// Whether `signal` is in the mask of the /proc/PID/status line `field` (SigPnd, ShdPnd).
bool InMask(pid_t pid, const std::string& field, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return (std::stoull(line.substr(field.size() + 1), nullptr, 16) >> (signal - 1) & 1) != 0;
  }
  return false;
}

// Waits up to 20 s until the traced program sleeps in poll with `signal` no longer
// pending, and, with `taken`, no longer caught (the request handler gives SIGTERM its
// default action); the program, or 0 when it has ended or the time is up.
pid_t WaitUntilPollingWithout(pid_t tracer, int signal, bool taken) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  pid_t seen = 0;
  while (Clock::now() < deadline) {
    const pid_t pid = TracedChild(tracer);
    if (pid == 0 && seen != 0 && kill(seen, 0) != 0) return 0; // it has ended
    if (pid != 0) seen = pid;
    if (pid != 0 && Polling(pid) && !InMask(pid, "SigPnd", signal) && !InMask(pid, "ShdPnd", signal) &&
        !(taken && InMask(pid, "SigCgt", signal))) {
      return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 0;
}

// The run takes a SIGTERM at a record write and, ending, waits to write out its report
// into a full non-blocking pipe; a second signal is sent then, before the end restores
// the handlers. A SIGFPE (which keeps its handler, as real faults need it) is a second
// request: the first decides. A SIGHUP that was ignored at start stays ignored: taking
// the first request must not give it a default action it never had. Either way the
// process ends by SIGTERM, after the report.
struct SecondSignal {
  const char* name;
  int signal;
  bool ignoredAtStart;
};

class SecondSignalWhileEnding : public ::testing::TestWithParam<SecondSignal> {};

TEST_P(SecondSignalWhileEnding, TheFirstRequestDecides) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const SecondSignal& c = GetParam();
  const Sandbox sandbox;
  Invocation invocation;
  invocation.output = Output::FullPipe;
  if (c.ignoredAtStart) invocation.ignoredSignals = {c.signal};
  invocation.traceOptions = sandbox.DataFileFilter();
  invocation.traceOptions.push_back("-e");
  invocation.traceOptions.push_back("inject=write:signal=SIGTERM:when=" + std::to_string(HeldRecord));
  bool sent = false;
  std::string why = "no wait for room after the first request";
  const RunResult run = sandbox.Run(invocation, [&](pid_t tracer) {
    const pid_t child = WaitUntilPollingWithout(tracer, SIGTERM, true);
    if (child == 0) return;
    sent = kill(child, c.signal) == 0;
    if (!sent) why = "the second signal could not be sent to " + std::to_string(child);
    // Taken once it is no longer pending and the write-out waits again (or the process
    // has gone, which the checks below report).
    if (sent) WaitUntilPollingWithout(tracer, c.signal, false);
  });
  ASSERT_TRUE(sent) << why << ":\n" << run.trace;
  EXPECT_FALSE(run.process.exited) << "exited with " << run.process.status;
  EXPECT_EQ(run.process.signal, SIGTERM);
  EXPECT_EQ(run.process.output, std::string(run.process.prefilled, '.') + ReferenceRun().process.output);
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile->substr(0, RecordSize * HeldRecord));
}

INSTANTIATE_TEST_SUITE_P(Signals, SecondSignalWhileEnding,
                         ::testing::Values(SecondSignal{"SentArithmeticFault", SIGFPE, false},
                                           SecondSignal{"HangUpIgnoredAtStart", SIGHUP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
