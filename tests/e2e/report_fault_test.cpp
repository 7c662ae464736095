// A report line that cannot be written on a device: the run ends at that line's own
// check, after the lines before it, without creating TEST.DTA. The bytes each write on
// handle 1 carried are read back from strace's log, so the message is seen even where
// the device takes nothing (/dev/full).
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

constexpr size_t VarianceLineLength = 36;

// The text of every write on handle 1 in an `strace -s N` log, unescaped and joined.
std::string TextWrittenOnOutput(const std::string& log) {
  static const std::regex line(R"re(^write\(1, "((?:[^"\\]|\\.)*)", \d+\)\s+= -?\d+.*$)re");
  std::string text;
  std::istringstream in(log);
  for (std::string entry; std::getline(in, entry);) {
    std::smatch m;
    if (!std::regex_match(entry, m, line)) continue;
    const std::string quoted = m[1];
    for (size_t i = 0; i < quoted.size(); ++i) {
      if (quoted[i] != '\\' || i + 1 == quoted.size()) {
        text += quoted[i];
        continue;
      }
      const char escaped = quoted[++i];
      text += escaped == 'r' ? '\r' : escaped == 'n' ? '\n' : escaped;
    }
  }
  return text;
}

struct LineFailure {
  const char* name;
  Output output;
  const char* stdoutPath;  // what -P names for handle 1
  const char* inject;      // on handle 1's writes; empty for none
  int status;
  int failingLine;         // 1: variance, 2: expectation
};

class ReportLineFails : public ::testing::TestWithParam<LineFailure> {};

TEST_P(ReportLineFails, TheRunEndsAtThatLinesCheckAfterTheLinesBefore) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const LineFailure& c = GetParam();
  const Sandbox sandbox;
  Invocation invocation;
  invocation.output = c.output;
  invocation.traceOptions = {"-s", "64", "-e", "trace=write", "-e", "signal=none", "-P", c.stdoutPath};
  if (c.inject[0] != '\0') {
    invocation.traceOptions.push_back("-e");
    invocation.traceOptions.push_back(c.inject);
  }
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, c.status);
  const std::string& report = ReferenceRun().process.output;
  const std::string message = RuntimeErrorMessage(c.status, 0x0001, static_cast<uint16_t>(c.failingLine));
  // Each write carries one whole line until the failing one, then the message.
  const std::string tried = c.failingLine == 1 ? report.substr(0, VarianceLineLength) : report;
  EXPECT_EQ(TextWrittenOnOutput(run.trace), tried + message) << run.trace;
  if (c.output == Output::Terminal) {
    const std::string kept = c.failingLine == 1 ? "" : report.substr(0, VarianceLineLength);
    EXPECT_EQ(run.process.output, kept + message);
  }
  EXPECT_FALSE(PathExists(sandbox.dataFilePath()));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ReportLineFails,
    ::testing::Values(
        LineFailure{"TerminalFirstLine", Output::Terminal, OutputPathPlaceholder, "inject=write:error=EIO:when=1", 162, 1},
        LineFailure{"TerminalSecondLine", Output::Terminal, OutputPathPlaceholder, "inject=write:error=ENOSPC:when=2", 101, 2},
        LineFailure{"DevFullFirstLine", Output::DevFull, "/dev/full", "", 101, 1},
        // The first line is taken (the call is skipped and reports every byte written).
        LineFailure{"DevFullSecondLine", Output::DevFull, "/dev/full", "inject=write:retval=36:when=1", 101, 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
