// How the report reaches standard output: held and written in one call for a file or a
// pipe, line by line for a terminal; and which write calls reach the data file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

const std::vector<std::string> WritesAndOpens = {"-e", "trace=write,openat", "-e", "signal=none"};

// The openat calls that name the data file, in any spelling.
std::vector<TracedCall> DataFileOpens(const std::vector<TracedCall>& calls) {
  std::vector<TracedCall> opens;
  for (const TracedCall& call : calls) {
    if (call.name == "openat" && call.path.find("TEST.DTA") != std::string::npos) opens.push_back(call);
  }
  return opens;
}

class HeldOutput : public ::testing::TestWithParam<Output> {};

TEST_P(HeldOutput, ReportIsWrittenInOneCallAfterTheRecords) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  Invocation invocation;
  invocation.output = GetParam();
  invocation.traceOptions = WritesAndOpens;
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);

  const std::vector<TracedCall> calls = ParseTrace(run.trace);
  const std::vector<TracedCall> opens = DataFileOpens(calls);
  ASSERT_EQ(opens.size(), 1u) << run.trace;
  EXPECT_EQ(opens[0].path, "TEST.DTA");
  const std::string dataHandle = std::to_string(opens[0].result);

  std::vector<TracedCall> writes;
  for (const TracedCall& call : calls) {
    if (call.name == "write") writes.push_back(call);
  }
  ASSERT_EQ(writes.size(), RecordCount + 1) << run.trace;
  for (size_t k = 0; k < RecordCount; ++k) {
    EXPECT_EQ(writes[k].firstArgument, dataHandle) << "write " << k;
    EXPECT_EQ(writes[k].count, 16);
    EXPECT_EQ(writes[k].result, 16);
  }
  EXPECT_EQ(writes.back().firstArgument, "1");
  EXPECT_EQ(writes.back().count, 75);
  EXPECT_EQ(writes.back().result, 75);
}

INSTANTIATE_TEST_SUITE_P(FileAndPipe, HeldOutput, ::testing::Values(Output::File, Output::Pipe),
                         [](const auto& info) { return info.param == Output::File ? "File" : "Pipe"; });

TEST(TerminalOutput, EachLineIsWrittenAsItEndsBeforeTheFileIsCreated) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  Invocation invocation;
  invocation.output = Output::Terminal;
  invocation.traceOptions = WritesAndOpens;
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 0);
  // Raw terminal: the bytes arrive exactly as written.
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);

  std::vector<long> outputWrites;
  bool fileOpened = false;
  for (const TracedCall& call : ParseTrace(run.trace)) {
    if (call.name == "openat" && call.path == "TEST.DTA") fileOpened = true;
    if (call.name == "write" && call.firstArgument == "1") {
      EXPECT_FALSE(fileOpened) << "report line written after the data file was created";
      outputWrites.push_back(call.count);
    }
  }
  EXPECT_TRUE(fileOpened);
  EXPECT_EQ(outputWrites, (std::vector<long>{36, 39}));
}

TEST(TerminalOutput, ShortWriteIsNotAnError) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  Invocation invocation;
  invocation.output = Output::Terminal;
  // The first line's write is skipped and reports 8 bytes taken.
  invocation.traceOptions = {"-P", OutputPathPlaceholder, "-e", "inject=write:retval=8:when=1"};
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output.substr(36));
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
}

// A pipe that another process made non-blocking, full when the run starts: the write
// waits for room instead of failing with EAGAIN, for the report and for the message; a
// reader that leaves ends the wait as a broken pipe.
struct FullPipeCase {
  const char* name;
  Output output;
  bool dataFileIsADirectory; // the create fails: a message follows the report
  int status;
};

class FullNonBlockingPipe : public ::testing::TestWithParam<FullPipeCase> {};

TEST_P(FullNonBlockingPipe, WaitsInsteadOfFailing) {
  const FullPipeCase& c = GetParam();
  const Sandbox sandbox;
  if (c.dataFileIsADirectory) {
    ASSERT_EQ(mkdir(sandbox.dataFilePath().c_str(), 0755), 0);
  }
  Invocation invocation;
  invocation.output = c.output;
  bool waited = false;
  const RunResult run = sandbox.Run(invocation, [&](pid_t pid) { waited = WaitUntilPolling(pid); });
  ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
  EXPECT_EQ(run.process.status, c.status);
  EXPECT_TRUE(waited) << "the run did not wait for the pipe";
  if (c.output == Output::FullPipe) {
    std::string expected = std::string(run.process.prefilled, '.') + ReferenceRun().process.output;
    if (c.dataFileIsADirectory) expected += RuntimeErrorMessage(c.status, 0x0002, 0x0001);
    EXPECT_EQ(run.process.output, expected);
  }
  if (!c.dataFileIsADirectory) {
    EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, FullNonBlockingPipe,
                         ::testing::Values(FullPipeCase{"NormalEnd", Output::FullPipe, false, 0},
                                           FullPipeCase{"CreateRefused", Output::FullPipe, true, 5},
                                           FullPipeCase{"ReaderLeaves", Output::FullPipeReaderLeaves, false, 29}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
