// The run-time error message is written one byte at a time, and a byte whose write was
// interrupted before it was written is written again: the message arrives whole after
// the report however many of its writes are interrupted. The create of TEST.DTA is
// refused (access denied, status 5), so every write on standard output after the
// report's one is a byte of the message.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

struct Interruption {
  const char* name;
  const char* when; // which writes on standard output fail with EINTR (the report's is 1)
  int interrupted;  // how many writes that makes
};

class InterruptedMessageByte : public ::testing::TestWithParam<Interruption> {};

TEST_P(InterruptedMessageByte, IsWrittenAgain) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  Invocation invocation;
  invocation.traceOptions = sandbox.DataFileFilter();
  for (const char* option : {"-P", OutputPathPlaceholder, "-e", "inject=openat:error=EACCES", "-e"}) {
    invocation.traceOptions.push_back(option);
  }
  invocation.traceOptions.push_back(std::string("inject=write:error=EINTR:when=") + GetParam().when);
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 5);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output + RuntimeErrorMessage(5, 0x0002, 0x0001));
  int interrupted = 0;
  for (const TracedCall& call : ParseTrace(run.trace)) interrupted += call.name == "write" && call.injected;
  EXPECT_EQ(interrupted, GetParam().interrupted) << run.trace;
}

// The message is 33 bytes: writes 2 to 34.
INSTANTIATE_TEST_SUITE_P(
    Writes, InterruptedMessageByte,
    ::testing::Values(Interruption{"FirstByte", "2", 1}, Interruption{"LastByte", "34", 1},
                      Interruption{"EveryByteOnce", "2+2", 33}, Interruption{"OneByteThreeTimes", "10..12", 3}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
