// Requests from outside to end the run. A user break (SIGINT) ends it with 255 and no
// message, a termination request (SIGTERM, SIGHUP, a SIGFPE that a process sent) by that
// same signal; both take effect at the next system call, after the held text has been
// written out, and keep the whole records written. A signal ignored at start stays
// ignored. One that arrives while the run is already ending changes nothing; a second
// one then ends the process at once.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

// ---- During the records ----------------------------------------------------------------

constexpr int DelayedRecord = 20;

// strace holds the 20th record write for 1.5 s; `signal` is sent in that window, once
// the 19 records before it are in the file.
RunResult RunWithSignalDuringDelayedRecord(int signal, bool ignoredAtStart, bool* sent) {
  const Sandbox sandbox;
  Invocation invocation;
  if (ignoredAtStart) invocation.ignoredSignals = {signal};
  // The address sanitizer would put its own SIGFPE handler in place of the ignored one
  // before the program starts.
  if (signal == SIGFPE && ignoredAtStart) invocation.environment = {"ASAN_OPTIONS=handle_sigfpe=0"};
  invocation.traceOptions = sandbox.DataFileFilter();
  invocation.traceOptions.push_back("-e");
  invocation.traceOptions.push_back("inject=write:delay_enter=1500000:when=" + std::to_string(DelayedRecord));
  const std::string dataFile = sandbox.dataFilePath();
  *sent = false;
  return sandbox.Run(invocation, [&](pid_t tracer) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<pid_t> children = ChildrenOf(tracer);
      struct stat status;
      if (children.size() == 1 && stat(dataFile.c_str(), &status) == 0 &&
          status.st_size >= static_cast<off_t>(RecordSize * (DelayedRecord - 1))) {
        *sent = kill(children[0], signal) == 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

enum class Effect {
  Break,        // exit status 255
  EndsBySignal, // the process ends by the signal it was sent
  None,         // the run goes on to its normal end
};

struct MidRunCase {
  const char* name;
  int signal;
  bool ignoredAtStart;
  Effect effect;
};

class SignalDuringTheRecords : public ::testing::TestWithParam<MidRunCase> {};

TEST_P(SignalDuringTheRecords, EndsAfterTheHeldReportWithWholeRecords) {
  if (!HaveStrace()) return;
  const MidRunCase& c = GetParam();
  bool sent = false;
  const RunResult run = RunWithSignalDuringDelayedRecord(c.signal, c.ignoredAtStart, &sent);
  ASSERT_TRUE(sent) << "the traced program was not found in time";
  ASSERT_TRUE(ReferenceRun().dataFile.has_value());
  // No message in any case: the report alone, written out before the end.
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  ASSERT_TRUE(run.dataFile.has_value());
  switch (c.effect) {
  case Effect::Break:
    ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
    EXPECT_EQ(run.process.status, 255);
    break;
  case Effect::EndsBySignal:
    EXPECT_FALSE(run.process.exited) << "exited with " << run.process.status;
    EXPECT_EQ(run.process.signal, c.signal);
    break;
  case Effect::None:
    ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
    EXPECT_EQ(run.process.status, 0);
    EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
    return;
  }
  // The signal arrived while the 20th record was held: that record may still be
  // completed, none after it is written.
  const size_t records = run.dataFile->size() / RecordSize;
  EXPECT_EQ(run.dataFile->size() % RecordSize, 0u);
  EXPECT_GE(records, static_cast<size_t>(DelayedRecord - 1));
  EXPECT_LE(records, static_cast<size_t>(DelayedRecord));
  EXPECT_EQ(*run.dataFile, ReferenceRun().dataFile->substr(0, run.dataFile->size()));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalDuringTheRecords,
    ::testing::Values(MidRunCase{"Break", SIGINT, false, Effect::Break},
                      MidRunCase{"Terminate", SIGTERM, false, Effect::EndsBySignal},
                      MidRunCase{"HangUp", SIGHUP, false, Effect::EndsBySignal},
                      // Sent with kill: no instruction raised it, so it is no fault.
                      MidRunCase{"SentArithmeticFault", SIGFPE, false, Effect::EndsBySignal},
                      // A background job, nohup and the like.
                      MidRunCase{"BreakIgnoredAtStart", SIGINT, true, Effect::None},
                      MidRunCase{"TerminateIgnoredAtStart", SIGTERM, true, Effect::None},
                      MidRunCase{"HangUpIgnoredAtStart", SIGHUP, true, Effect::None},
                      MidRunCase{"SentArithmeticFaultIgnoredAtStart", SIGFPE, true, Effect::None}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Device mode: a break before the first line is out -----------------------------------

struct DeviceBreakCase {
  const char* name;
  Output output;
  const char* inject;                // on standard output's calls
  std::vector<long> outputResults;   // what each write on handle 1 returned
};

class BreakInDeviceMode : public ::testing::TestWithParam<DeviceBreakCase> {};

TEST_P(BreakInDeviceMode, WritesTheHeldLineOutFirst) {
  if (!HaveStrace()) return;
  const DeviceBreakCase& c = GetParam();
  const Sandbox sandbox;
  Invocation invocation;
  invocation.output = c.output;
  // Handle 0 would otherwise be /dev/null as well, and match the filter.
  invocation.closeInput = true;
  invocation.traceOptions = {"-P", OutputPathPlaceholder, "-e", c.inject};
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal << "\n" << run.process.errors;
  EXPECT_EQ(run.process.status, 255);
  std::vector<long> results;
  for (const TracedCall& call : ParseTrace(run.trace)) {
    if (call.name != "write" || call.firstArgument != "1") continue;
    EXPECT_EQ(call.count, 36) << "not the first line";
    results.push_back(call.result);
  }
  EXPECT_EQ(results, c.outputResults) << run.trace;
  if (c.output == Output::Terminal) {
    EXPECT_EQ(run.process.output, ReferenceRun().process.output.substr(0, 36));
  }
  EXPECT_FALSE(PathExists(sandbox.dataFilePath()));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, BreakInDeviceMode,
    ::testing::Values(
        // The break arrives with start-up's device query, long before the first line ends.
        DeviceBreakCase{"TerminalDuringStartUp", Output::Terminal, "inject=%fstat:signal=SIGINT:when=1", {36}},
        DeviceBreakCase{"DevNullDuringStartUp", Output::DevNull, "inject=%fstat:signal=SIGINT:when=1", {36}},
        // The first line's write is cut short by the break before it takes anything.
        DeviceBreakCase{"TerminalDuringTheFirstLine", Output::Terminal,
                        "inject=write:error=EINTR:signal=SIGINT:when=1", {-1, 36}},
        DeviceBreakCase{"DevNullDuringTheFirstLine", Output::DevNull,
                        "inject=write:error=EINTR:signal=SIGINT:when=1", {-1, 36}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- While the run is ending ---------------------------------------------------------------

// Standard output is a full pipe that another process made non-blocking: the end's
// write-out waits for room, and the signals are sent while it waits.
struct EndingCase {
  const char* name;
  int signal;
  int times;
};

class SignalWhileEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(SignalWhileEnding, OneChangesNothingASecondEndsTheProcess) {
  const EndingCase& c = GetParam();
  const Sandbox sandbox;
  Invocation invocation;
  invocation.output = Output::FullPipe;
  bool waiting = false;
  bool handled = false;
  const RunResult run = sandbox.Run(invocation, [&](pid_t pid) {
    waiting = WaitUntilPolling(pid);
    if (!waiting) return;
    kill(pid, c.signal);
    handled = WaitUntilNotCaught(pid, c.signal);
    if (c.times == 2) kill(pid, c.signal);
  });
  ASSERT_TRUE(waiting) << "the end's write-out did not wait: status " << run.process.status;
  ASSERT_TRUE(handled) << "the first signal was not taken";
  // The end began after the data file was closed.
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
  const std::string filler(run.process.prefilled, '.');
  if (c.times == 1) {
    ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
    EXPECT_EQ(run.process.status, 0);
    EXPECT_EQ(run.process.output, filler + ReferenceRun().process.output);
  } else {
    EXPECT_FALSE(run.process.exited) << "exited with " << run.process.status;
    EXPECT_EQ(run.process.signal, c.signal);
    EXPECT_EQ(run.process.output, filler);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileEnding,
                         ::testing::Values(EndingCase{"Break", SIGINT, 1}, EndingCase{"SecondBreak", SIGINT, 2},
                                           EndingCase{"Terminate", SIGTERM, 1},
                                           EndingCase{"SecondTerminate", SIGTERM, 2},
                                           EndingCase{"HangUp", SIGHUP, 1}, EndingCase{"SecondHangUp", SIGHUP, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
