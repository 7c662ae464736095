// Requests from outside to end the run. A user break (SIGINT) ends it with 255 and no
// message, a termination request (SIGTERM, SIGHUP, a SIGFPE that a process sent) by that
// same signal; both take effect at the next system call, after the held text has been
// written out, and keep the whole records written. A signal ignored at start stays
// ignored. One that arrives while the run is already ending changes nothing; a second
// one then ends the process at once.
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

// ---- During the records ----------------------------------------------------------------

constexpr int StoppedRecord = 20;

// strace sends the run SIGSTOP as the 20th record's write begins; the stop takes effect
// as that write returns, so once the file holds 20 records the program runs no code of
// its own until it is continued. `signal` is sent then, from outside.
RunResult RunWithSignalAfterStoppedRecord(int signal, bool ignoredAtStart, bool* sent,
                                          int (*send)(pid_t, int) = kill) {
  const Sandbox sandbox;
  Invocation invocation;
  if (ignoredAtStart) invocation.ignoredSignals = {signal};
  // The address sanitizer would put its own SIGFPE handler in place of the ignored one
  // before the program starts.
  if (signal == SIGFPE && ignoredAtStart) invocation.environment = {"ASAN_OPTIONS=handle_sigfpe=0"};
  invocation.traceOptions = sandbox.DataFileFilter();
  invocation.traceOptions.push_back("-e");
  invocation.traceOptions.push_back("inject=write:signal=SIGSTOP:when=" + std::to_string(StoppedRecord));
  const std::string dataFile = sandbox.dataFilePath();
  *sent = false;
  return sandbox.Run(invocation, [&](pid_t tracer) {
    const pid_t traced = TracedChild(tracer);
    if (traced <= 0 || !WaitUntilFileSize(traced, dataFile, RecordSize * StoppedRecord)) return;
    *sent = send(traced, signal) == 0;
    ContinueUntilEnded(traced);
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
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const MidRunCase& c = GetParam();
  bool sent = false;
  const RunResult run = RunWithSignalAfterStoppedRecord(c.signal, c.ignoredAtStart, &sent);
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
  // The signal arrived after the 20th record's write: no record after it is written.
  EXPECT_EQ(*run.dataFile, ReferenceRun().dataFile->substr(0, RecordSize * StoppedRecord));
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

// ---- A SIGFPE that no instruction of the run raised ----------------------------------------

// However it was sent, its code is no FPE_ code: it asks the run to end, as SIGTERM does,
// and is never reported as an arithmetic fault.
enum class Sender {
  Kill,       // kill(2): SI_USER
  Queue,      // sigqueue(3): SI_QUEUE
  ThreadKill, // tgkill(2): SI_TKILL
  Kernel,     // strace's injection: SI_KERNEL, at the end of the 20th record's write
};

struct SenderCase {
  const char* name;
  Sender sender;
};

int Queue(pid_t pid, int signal) { return sigqueue(pid, signal, sigval{}); }
int ThreadKill(pid_t pid, int signal) { return static_cast<int>(syscall(SYS_tgkill, pid, pid, signal)); }

class SentArithmeticSignal : public ::testing::TestWithParam<SenderCase> {};

TEST_P(SentArithmeticSignal, EndsTheRunAsATerminationRequest) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  RunResult run;
  if (GetParam().sender == Sender::Kernel) {
    const Sandbox sandbox;
    Invocation invocation;
    invocation.traceOptions = sandbox.DataFileFilter();
    invocation.traceOptions.push_back("-e");
    invocation.traceOptions.push_back("inject=write:signal=SIGFPE:when=" + std::to_string(StoppedRecord));
    run = sandbox.Run(invocation);
  } else {
    int (*const send)(pid_t, int) = GetParam().sender == Sender::Kill    ? kill
                                    : GetParam().sender == Sender::Queue ? Queue
                                                                         : ThreadKill;
    bool sent = false;
    run = RunWithSignalAfterStoppedRecord(SIGFPE, false, &sent, send);
    ASSERT_TRUE(sent) << "the traced program was not found in time";
  }
  EXPECT_FALSE(run.process.exited) << "exited with " << run.process.status << ": " << run.process.output;
  EXPECT_EQ(run.process.signal, SIGFPE);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output) << "no message";
  ASSERT_TRUE(run.dataFile.has_value());
  ASSERT_TRUE(ReferenceRun().dataFile.has_value());
  EXPECT_EQ(*run.dataFile, ReferenceRun().dataFile->substr(0, RecordSize * StoppedRecord));
}

INSTANTIATE_TEST_SUITE_P(Senders, SentArithmeticSignal,
                         ::testing::Values(SenderCase{"Kill", Sender::Kill}, SenderCase{"Queue", Sender::Queue},
                                           SenderCase{"ThreadKill", Sender::ThreadKill},
                                           SenderCase{"Kernel", Sender::Kernel}),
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
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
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
  int second = 0; // the second signal when not the first again: the other request
  int Second() const { return second != 0 ? second : signal; }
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
    if (c.times == 2) kill(pid, c.Second());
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
    EXPECT_EQ(run.process.signal, c.Second());
    EXPECT_EQ(run.process.output, filler);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileEnding,
                         ::testing::Values(EndingCase{"Break", SIGINT, 1}, EndingCase{"SecondBreak", SIGINT, 2},
                                           EndingCase{"Terminate", SIGTERM, 1},
                                           EndingCase{"SecondTerminate", SIGTERM, 2},
                                           EndingCase{"HangUp", SIGHUP, 1}, EndingCase{"SecondHangUp", SIGHUP, 2},
                                           // A request gives both requests their default action.
                                           EndingCase{"TerminateThenHangUp", SIGTERM, 2, SIGHUP},
                                           EndingCase{"HangUpThenTerminate", SIGHUP, 2, SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- At the very end ------------------------------------------------------------------

// The run has written everything (a normal run, or a refused create with its message)
// and puts the handlers back: a break or a request that arrives at any of those calls is
// held off until the process has ended, and the run ends as it was going to.
struct LastCallsCase {
  const char* name;
  const char* signal; // as strace names it
  bool refusedCreate; // the run ends with 5 and its message instead of 0
};

class SignalWhileTheHandlersGoBack : public ::testing::TestWithParam<LastCallsCase> {};

// The numbers (counted from 1, as strace's when= counts) of the run's rt_sigaction calls
// that put SIGINT, SIGHUP, SIGTERM and SIGFPE back: from the first that gives SIGINT its
// default action again to the last call.
std::vector<int> RestoringCalls(const std::string& trace) {
  std::vector<int> calls;
  std::istringstream in(trace);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("rt_sigaction(", 0) != 0) continue;
    ++number;
    if (calls.empty() && line.rfind("rt_sigaction(SIGINT, {sa_handler=SIG_DFL", 0) != 0) continue;
    calls.push_back(number);
  }
  return calls;
}

TEST_P(SignalWhileTheHandlersGoBack, ChangesNothing) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const LastCallsCase& c = GetParam();
  const std::string expectedOutput =
      ReferenceRun().process.output + (c.refusedCreate ? RuntimeErrorMessage(5, 0x0002, 0x0001) : "");
  // Every call is traced (a sanitizer adds its own); a directory in TEST.DTA's place
  // refuses the create.
  const auto run = [&](const std::string& action) {
    const Sandbox sandbox;
    if (c.refusedCreate && mkdir(sandbox.dataFilePath().c_str(), 0755) != 0) ADD_FAILURE() << "mkdir";
    Invocation invocation;
    invocation.traceOptions = {"-e", action};
    return sandbox.Run(invocation);
  };
  const RunResult counted = run("trace=rt_sigaction");
  ASSERT_TRUE(counted.process.exited);
  const std::vector<int> calls = RestoringCalls(counted.trace);
  ASSERT_GE(calls.size(), 4u) << "SIGINT, SIGHUP, SIGTERM and SIGFPE go back";
  for (int call : calls) {
    SCOPED_TRACE("signal at rt_sigaction call " + std::to_string(call));
    const RunResult signalled =
        run(std::string("inject=rt_sigaction:signal=") + c.signal + ":when=" + std::to_string(call));
    ASSERT_TRUE(signalled.process.exited) << "killed by signal " << signalled.process.signal;
    EXPECT_EQ(signalled.process.status, c.refusedCreate ? 5 : 0);
    EXPECT_EQ(signalled.process.output, expectedOutput);
    if (!c.refusedCreate) {
      EXPECT_EQ(signalled.dataFile, ReferenceRun().dataFile);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileTheHandlersGoBack,
                         ::testing::Values(LastCallsCase{"Break", "SIGINT", false},
                                           LastCallsCase{"Terminate", "SIGTERM", false},
                                           LastCallsCase{"HangUp", "SIGHUP", false},
                                           LastCallsCase{"BreakAfterTheMessage", "SIGINT", true},
                                           LastCallsCase{"TerminateAfterTheMessage", "SIGTERM", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The message of a run ending with an error is written while the program's handlers are
// still in force: one break then changes nothing, the run ends with its status and the
// whole message; a second ends the process at once, as during the write-out.
struct MessageBreakCase {
  const char* name;
  const char* when; // the writes on standard output that a SIGINT arrives with
  bool killed;
};

class BreakDuringTheMessage : public ::testing::TestWithParam<MessageBreakCase> {};

TEST_P(BreakDuringTheMessage, OneChangesNothingASecondEndsTheProcess) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const MessageBreakCase& c = GetParam();
  const Sandbox sandbox;
  Invocation invocation;
  // Standard output is a file: the report is one write, then the message's characters
  // one write each.
  invocation.traceOptions = {"-P", "TEST.DTA", "-P", OutputPathPlaceholder, "-e", "inject=openat:error=EACCES",
                             "-e", std::string("inject=write:signal=SIGINT:when=") + c.when};
  const RunResult run = sandbox.Run(invocation);
  const std::string message = RuntimeErrorMessage(5, 0x0002, 0x0001);
  if (!c.killed) {
    ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
    EXPECT_EQ(run.process.status, 5);
    EXPECT_EQ(run.process.output, ReferenceRun().process.output + message);
  } else {
    EXPECT_FALSE(run.process.exited) << "exited with " << run.process.status;
    EXPECT_EQ(run.process.signal, SIGINT);
    EXPECT_LT(run.process.output.size(), ReferenceRun().process.output.size() + message.size());
    EXPECT_EQ(run.process.output, (ReferenceRun().process.output + message).substr(0, run.process.output.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Breaks, BreakDuringTheMessage,
                         ::testing::Values(MessageBreakCase{"WithItsFirstCharacter", "2", false},
                                           MessageBreakCase{"WithItsLastCharacter", "34", false},
                                           MessageBreakCase{"TwiceDuringIt", "2..3", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
