// SIGINT while the records are being written, or in device mode before the first line is
// out: the run ends with 255 and no message after the held text has been written out;
// where SIGINT was ignored at start it stays so.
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

constexpr int DelayedRecord = 20;

// strace holds the 20th record write for 1.5 s; the break is sent in that window, once
// the 19 records before it are in the file.
RunResult RunWithBreakDuringDelayedRecord(bool ignoreInterrupt, bool* sent) {
  const Sandbox sandbox;
  Invocation invocation;
  if (ignoreInterrupt) invocation.ignoredSignals = {SIGINT};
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
        *sent = kill(children[0], SIGINT) == 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

TEST(UserBreak, EndsWith255AfterTheHeldReportWithoutMessage) {
  if (!HaveStrace()) return;
  bool sent = false;
  const RunResult run = RunWithBreakDuringDelayedRecord(false, &sent);
  ASSERT_TRUE(sent) << "the traced program was not found in time";
  ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
  EXPECT_EQ(run.process.status, 255);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  ASSERT_TRUE(run.dataFile.has_value());
  ASSERT_TRUE(ReferenceRun().dataFile.has_value());
  // The break arrived while the 20th record was held: that record may still be completed,
  // none after it is written.
  const size_t records = run.dataFile->size() / RecordSize;
  EXPECT_EQ(run.dataFile->size() % RecordSize, 0u);
  EXPECT_GE(records, static_cast<size_t>(DelayedRecord - 1));
  EXPECT_LE(records, static_cast<size_t>(DelayedRecord));
  EXPECT_EQ(*run.dataFile, ReferenceRun().dataFile->substr(0, run.dataFile->size()));
}

TEST(UserBreak, IgnoredAtStartStaysIgnored) {
  if (!HaveStrace()) return;
  bool sent = false;
  const RunResult run = RunWithBreakDuringDelayedRecord(true, &sent);
  ASSERT_TRUE(sent) << "the traced program was not found in time";
  ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
}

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

} // namespace
} // namespace e2e
