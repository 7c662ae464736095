// SIGINT while the records are being written: the run ends with 255 and no message after
// the held report has been written out; where SIGINT was ignored at start it stays so.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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

} // namespace
} // namespace e2e
