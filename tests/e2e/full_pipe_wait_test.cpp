// The wait for room on a full non-blocking pipe ends in one of four ways: room (the
// write is made), the reader leaving (a broken pipe), a signal (the interrupted call is
// made again), or the wait itself failing. output_channel_test.cpp holds the first two,
// end_request_test.cpp signals during the wait; here the wait's own call is failed or
// interrupted by injection. A failed wait is a failed write-out: the report is lost and
// the run ends with the failure's number at the final write-out's site, after the
// message, which waits for room in its turn.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

constexpr uint16_t WriteOutGroup = 0x0003; // the final write-out of the buffered text
constexpr uint16_t WriteOutSite = 0x0001;

struct WaitCase {
  const char* name;
  const char* inject; // on the first wait
  int status;
};

class FailedWaitForRoom : public ::testing::TestWithParam<WaitCase> {};

TEST_P(FailedWaitForRoom, EndsTheWaitAsItsCallEnded) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const WaitCase& c = GetParam();
  const Sandbox sandbox;
  Invocation invocation;
  invocation.output = Output::FullPipe;
  invocation.traceOptions = {"-e", "trace=poll", "-e", c.inject};
  bool waiting = false;
  const RunResult run = sandbox.Run(invocation, [&](pid_t tracer) {
    // The pipe is read only once the injected call is in the trace and the run waits
    // again after it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!waiting && std::chrono::steady_clock::now() < deadline) {
      const std::vector<pid_t> children = ChildrenOf(tracer);
      std::string where;
      if (children.size() == 1) std::ifstream("/proc/" + std::to_string(children.front()) + "/wchan") >> where;
      waiting = where.find("poll") != std::string::npos && PathExists(sandbox.tracePath()) &&
                ReadFile(sandbox.tracePath()).find("(INJECTED)") != std::string::npos;
      if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  ASSERT_TRUE(waiting) << "the run did not wait for the pipe: status " << run.process.status;
  ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
  EXPECT_EQ(run.process.status, c.status);
  std::string expected(run.process.prefilled, '.');
  expected += c.status == 0 ? ReferenceRun().process.output
                            : RuntimeErrorMessage(c.status, WriteOutGroup, WriteOutSite);
  EXPECT_EQ(run.process.output, expected);
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
  int injected = 0;
  for (const TracedCall& call : ParseTrace(run.trace)) injected += call.name == "poll" && call.injected;
  EXPECT_EQ(injected, 1) << run.trace;
}

INSTANTIATE_TEST_SUITE_P(Calls, FailedWaitForRoom,
                         ::testing::Values(WaitCase{"Fails", "inject=poll:error=ENOMEM:when=1", 8},
                                           WaitCase{"FailsOnADevice", "inject=poll:error=EIO:when=1", 162},
                                           WaitCase{"Interrupted", "inject=poll:error=EINTR:when=1", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
