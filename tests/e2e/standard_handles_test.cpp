// Standard output that cannot take the report (closed, a full device, a pipe without a
// reader, a file whose write fails) and standard input closed: the run never claims
// success when the report is lost, and an earlier failure keeps its own status.
#include <signal.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

constexpr int MessageLength = 33; // "Runtime error NNN at XXXX:YYYY." CR LF

struct HandleCase {
  const char* name;
  Output output;
  std::vector<std::string> inject; // strace -e options; @STDOUT@ and TEST.DTA filters added below
  bool injectOnDataFile;           // inject on TEST.DTA rather than on standard output
  int status;
  long firstWrite; // untraced cases: the bytes of the first, failing write on handle 1
  // What standard output holds afterwards, when it can be read back.
  std::optional<std::string> outputBytes;
  bool fullDataFile; // TEST.DTA as in a normal run; otherwise it must not exist
};

std::string Report() { return ReferenceRun().process.output; }

std::vector<HandleCase> Cases() {
  return {
      // File mode; the write-out at the end fails with EBADF.
      {"OutputClosed", Output::Closed, {}, false, 6, 75, std::nullopt, true},
      // Device mode; the first line's write-out fails, before the file is created.
      {"OutputDevFull", Output::DevFull, {}, false, 101, 36, std::nullopt, false},
      // File mode; the end's write-out meets a pipe without a reader (SIGPIPE ignored).
      {"OutputPipeWithoutReader", Output::BrokenPipe, {}, false, 29, 75, std::nullopt, true},
      // The end's write-out to a file fails or is short; the message still follows.
      {"OutputFileFull", Output::File, {"inject=write:error=ENOSPC:when=1"}, false, 101, 0,
       RuntimeErrorMessage(101, 0x0003, 0x0001), true},
      {"OutputFileDeviceError", Output::File, {"inject=write:error=EIO:when=1"}, false, 162, 0,
       RuntimeErrorMessage(162, 0x0003, 0x0001), true},
      {"OutputFileShortWrite", Output::File, {"inject=write:retval=8:when=1"}, false, 101, 0,
       RuntimeErrorMessage(101, 0x0003, 0x0001), true},
      // A run already failing keeps its status when the write-out fails as well.
      {"CreateRefusedAndPipeWithoutReader", Output::BrokenPipe, {"inject=openat:error=EACCES"}, true, 5, 0,
       std::nullopt, false},
  };
}

class StandardOutputFault : public ::testing::TestWithParam<HandleCase> {};

TEST_P(StandardOutputFault, EndsWithTheFailureStatus) {
  const HandleCase& c = GetParam();
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  Invocation invocation;
  invocation.output = c.output;
  if (c.inject.empty()) {
    invocation.traceOptions = {"-e", "trace=write", "-e", "signal=none"};
  } else {
    invocation.traceOptions = c.injectOnDataFile
                                  ? sandbox.DataFileFilter()
                                  : std::vector<std::string>{"-P", OutputPathPlaceholder};
    for (const std::string& option : c.inject) {
      invocation.traceOptions.push_back("-e");
      invocation.traceOptions.push_back(option);
    }
  }
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal << "\n" << run.process.errors;
  EXPECT_EQ(run.process.status, c.status);
  if (c.outputBytes) {
    EXPECT_EQ(run.process.output, *c.outputBytes);
  }
  if (c.fullDataFile) {
    EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
  } else {
    EXPECT_FALSE(PathExists(sandbox.dataFilePath()));
  }

  if (c.inject.empty()) {
    // The report's write-out on handle 1 fails, then the message is tried character by
    // character.
    std::vector<TracedCall> output;
    for (const TracedCall& call : ParseTrace(run.trace)) {
      if (call.name == "write" && call.firstArgument == "1") output.push_back(call);
    }
    ASSERT_EQ(output.size(), 1u + MessageLength) << run.trace;
    EXPECT_EQ(output[0].count, c.firstWrite);
    EXPECT_LT(output[0].result, 0);
    for (size_t i = 1; i < output.size(); ++i) EXPECT_EQ(output[i].count, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Handles, StandardOutputFault, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StandardInput, ClosedAtStartChangesNothing) {
  const Sandbox sandbox;
  Invocation invocation;
  invocation.closeInput = true;
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited);
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.output, Report());
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
}

} // namespace
} // namespace e2e
