// Ctrl+C (Wine turns SIGINT into the console's Ctrl+C event) while the records are being
// written: the run ends with 255 and no message after the held report has been written
// out. The console calls the handler on a thread of its own, and the run acts at its next
// system call: strace holds the 20th and 21st record writes, the break arrives in the
// first hold, and the run ends at the latest after the second.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/windows/wine_run.h"

namespace wine {
namespace {

constexpr size_t HeldRecord = 20;

TEST(UserBreak, EndsWith255AfterTheHeldReportWithoutMessage) {
  const std::string clock = "12:34:56.78";
  const RunResult reference = RunGendata("gendata", clock);
  ASSERT_TRUE(reference.dataFile.has_value());

  const Sandbox sandbox;
  Invocation invocation;
  invocation.program = "gendata.exe";
  invocation.clock = clock;
  invocation.traceOptions = {"-P", "TEST.DTA", "-P", sandbox.dataFilePath(), "-e", "trace=write", "-e",
                             "inject=write:delay_enter=1500000:when=" + std::to_string(HeldRecord) + ".." +
                                 std::to_string(HeldRecord + 1)};
  const std::string dataFile = sandbox.dataFilePath();
  bool sent = false;
  const RunResult run = sandbox.Run(invocation, [&](pid_t tracer) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<pid_t> children = support::ChildrenOf(tracer);
      struct stat status;
      if (children.size() == 1 && stat(dataFile.c_str(), &status) == 0 &&
          status.st_size >= static_cast<off_t>(RecordSize * (HeldRecord - 1))) {
        sent = kill(children[0], SIGINT) == 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  ASSERT_TRUE(sent) << "the traced program was not found in time";
  ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
  EXPECT_EQ(run.process.status, 255) << run.process.errors;
  EXPECT_EQ(run.process.output, reference.process.output);
  ASSERT_TRUE(run.dataFile.has_value());
  const size_t records = run.dataFile->size() / RecordSize;
  EXPECT_EQ(run.dataFile->size() % RecordSize, 0u);
  EXPECT_GE(records, HeldRecord - 1);
  EXPECT_LE(records, HeldRecord + 1);
  EXPECT_EQ(*run.dataFile, reference.dataFile->substr(0, run.dataFile->size()));
}

} // namespace
} // namespace wine
