// How gendata.exe writes: standard output NUL (a character device, as Windows itself
// redirects to it) gets each report line as it ends, before TEST.DTA is created; a file
// gets the report in one call after the 41 records (seen in Wine's log of the calls); a
// full pipe that does not wait is waited for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/windows/wine_run.h"

namespace wine {
namespace {

constexpr char StandardOutputHandle[] = "fffffff5"; // STD_OUTPUT_HANDLE, as logged

struct Writes {
  std::vector<long> output;   // byte counts of the writes to standard output, in order
  std::vector<long> records;  // byte counts of the writes to TEST.DTA
  size_t outputBeforeCreate = 0;
  bool created = false;
};

Writes WritesOf(const std::vector<RelayCall>& calls) {
  Writes writes;
  std::string output, data;
  for (const RelayCall& call : calls) {
    if (call.function == "GetStdHandle" && call.arguments == std::vector<std::string>{StandardOutputHandle}) {
      output = call.result;
    } else if (call.function == "CreateFileA") {
      data = call.result;
      writes.created = true;
    } else if (call.function == "WriteFile" && call.arguments.size() == 5) {
      const long count = std::stol(call.arguments[2], nullptr, 16);
      if (call.arguments[0] == data) {
        writes.records.push_back(count);
      } else if (call.arguments[0] == output) {
        writes.output.push_back(count);
        if (!writes.created) ++writes.outputBeforeCreate;
      }
    }
  }
  return writes;
}

RunResult Traced(const std::string& program, const std::vector<std::string>& arguments) {
  const Sandbox sandbox;
  Invocation invocation;
  invocation.program = program;
  invocation.arguments = arguments;
  invocation.environment = {"GENDATA_CLOCK=12:34:56.78"};
  invocation.relay = true;
  return sandbox.Run(invocation);
}

TEST(OutputChannel, NulGetsEachLineAsItEndsBeforeTheDataFile) {
  const RunResult run = Traced("cmd", {"/c", WindowsPath(ProgramPath("gendata.exe")) + " > NUL"});
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.output, "");
  const RunResult reference = RunGendata("gendata", "12:34:56.78");
  EXPECT_EQ(run.dataFile, reference.dataFile);
  const Writes writes = WritesOf(DataFileThreadCalls(run.process.errors));
  ASSERT_TRUE(writes.created) << "no CreateFileA of TEST.DTA in the log:\n" << run.process.errors;
  EXPECT_EQ(writes.output, (std::vector<long>{36, 39}));
  EXPECT_EQ(writes.outputBeforeCreate, 2u);
  EXPECT_EQ(writes.records, std::vector<long>(RecordCount, RecordSize));
}

TEST(OutputChannel, AFileGetsTheReportInOneCallAfterTheRecords) {
  const RunResult run = Traced("gendata.exe", {});
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.output.size(), 75u);
  const Writes writes = WritesOf(DataFileThreadCalls(run.process.errors));
  ASSERT_TRUE(writes.created) << "no CreateFileA of TEST.DTA in the log:\n" << run.process.errors;
  EXPECT_EQ(writes.output, std::vector<long>{75});
  EXPECT_EQ(writes.outputBeforeCreate, 0u);
  EXPECT_EQ(writes.records, std::vector<long>(RecordCount, RecordSize));
}

// A pipe that another process set to PIPE_NOWAIT and filled takes nothing and calls that
// success: the write-out waits for room as a blocking write does (output_launcher.exe
// reads the pipe only after 1.5 s), and the report arrives whole after the filler.
TEST(OutputChannel, AFullPipeSetNotToWaitIsWaitedFor) {
  const Sandbox sandbox;
  Invocation invocation;
  invocation.program = "output_launcher.exe";
  invocation.arguments = {"nowait-pipe", WindowsPath(ProgramPath("gendata.exe"))};
  invocation.environment = {"GENDATA_CLOCK=12:34:56.78"};
  const RunResult run = sandbox.Run(invocation);
  const RunResult reference = RunGendata("gendata", "12:34:56.78");
  EXPECT_EQ(run.process.status, 0) << run.process.errors;
  EXPECT_EQ(run.process.output, reference.process.output);
  EXPECT_EQ(run.process.errors, "waited\n");
  EXPECT_EQ(run.dataFile, reference.dataFile);
}

} // namespace
} // namespace wine
