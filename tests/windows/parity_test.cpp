// gendata.exe under Wine against this machine's gendata: the same standard output,
// standard error, TEST.DTA, directory contents and exit status, at every reading of the
// cross-build comparison and in each situation that ends a run another way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/windows/wine_run.h"

namespace wine {
namespace {

// Both runs' results, side by side; empty when they agree.
std::string Differences(const RunResult& native, const RunResult& windows) {
  std::string differences;
  if (native.process.exited != windows.process.exited || native.process.status != windows.process.status) {
    differences += "exit status: " + std::to_string(native.process.status) + " on Linux, " +
                   std::to_string(windows.process.status) + " under Wine\n";
  }
  if (native.process.output != windows.process.output) {
    differences += "standard output: \"" + native.process.output + "\" on Linux, \"" + windows.process.output +
                   "\" under Wine\n";
  }
  if (native.process.errors != windows.process.errors) {
    differences += "standard error: \"" + native.process.errors + "\" on Linux, \"" + windows.process.errors +
                   "\" under Wine\n";
  }
  if (native.files != windows.files) differences += "the runs left different files\n";
  if (native.dataFile != windows.dataFile) differences += "TEST.DTA differs\n";
  return differences;
}

TEST(Parity, AtEveryClockReadingOfTheCrossComparison) {
  const std::vector<std::string> readings = CommandLines({"/bin/sh", ClockReadingsScript});
  ASSERT_EQ(readings.size(), 114u);
  for (size_t n = 0; n < readings.size(); ++n) {
    const RunResult native = RunGendata("gendata", readings[n]);
    // Two failing runs could agree: only a complete run is a reference.
    ASSERT_TRUE(native.process.exited && native.process.status == 0 && native.process.output.size() == 75 &&
                native.dataFile && native.dataFile->size() == RecordCount * RecordSize)
        << "the Linux run at " << readings[n] << " failed: " << native.process.errors;
    const RunResult windows = RunGendata("gendata.exe", readings[n]);
    const std::string differences = Differences(native, windows);
    ASSERT_EQ(differences, "") << "at " << readings[n] << " (reading " << n + 1 << " of " << readings.size()
                               << ")\n" << windows.process.errors;
  }
}

// The system's clock read within a hundredth: the hundredths are truncated, as a
// GENDATA_CLOCK entry of the truncated reading shows.
TEST(Parity, HundredthsAreTruncatedFromTheClock) {
  struct Case {
    const char* pinned;
    const char* truncated;
  };
  const Case cases[] = {{"12:34:56.789", "12:34:56.78"}, {"00:00:00.009", "00:00:00.00"},
                        {"23:59:59.999", "23:59:59.99"}, {"08:15:30.005", "08:15:30.00"}};
  for (const Case& c : cases) {
    const RunResult native = RunGendata("gendata", "00:00:00.00", {std::string("GENDATA_CLOCK=") + c.truncated});
    const RunResult windows = RunGendata("gendata.exe", c.pinned);
    EXPECT_EQ(native.process.status, 0);
    EXPECT_EQ(Differences(native, windows), "") << "pinned at " << c.pinned;
  }
}

struct Situation {
  const char* name;
  std::vector<std::string> environment;
  support::Output output;
  std::function<void(const Sandbox&)> prepare;
  int status; // on both
};

void PrintTo(const Situation& situation, std::ostream* out) { *out << situation.name; }

void Nothing(const Sandbox&) {}

void DataFileDirectory(const Sandbox& sandbox) {
  ASSERT_EQ(mkdir(sandbox.dataFilePath().c_str(), 0755), 0);
}

// Longer than the new file, which must be truncated, not written over in place; any
// user may write it.
void EarlierLongerDataFile(const Sandbox& sandbox) {
  support::WriteFile(sandbox.dataFilePath(), std::string(1000, 'x'));
  ASSERT_EQ(chmod(sandbox.dataFilePath().c_str(), 0666), 0);
}

// Read-only for its owner and everyone else: the runs are not privileged.
void ReadOnlyDataFile(const Sandbox& sandbox) {
  support::WriteFile(sandbox.dataFilePath(), "earlier");
  ASSERT_EQ(chmod(sandbox.dataFilePath().c_str(), 0444), 0);
}

class Situations : public ::testing::TestWithParam<Situation> {};

TEST_P(Situations, EndTheRunAlike) {
  const Situation& situation = GetParam();
  RunResult results[2];
  const char* programs[2] = {"gendata", "gendata.exe"};
  for (int side = 0; side < 2; ++side) {
    const Sandbox sandbox;
    situation.prepare(sandbox);
    Invocation invocation;
    invocation.program = programs[side];
    invocation.clock = "12:34:56.78";
    invocation.environment = situation.environment;
    invocation.output = situation.output;
    results[side] = sandbox.Run(invocation);
  }
  EXPECT_TRUE(results[0].process.exited);
  EXPECT_EQ(results[0].process.status, situation.status) << "on Linux: " << results[0].process.output;
  EXPECT_EQ(Differences(results[0], results[1]), "") << results[1].process.errors;
}

const Situation AllSituations[] = {
    {"NoCoprocessor", {"87=N"}, support::Output::File, Nothing, 255},
    {"CoprocessorSaidPresent", {"87=y"}, support::Output::File, Nothing, 0},
    {"ClockEntry", {"GENDATA_CLOCK=07:08:09.10"}, support::Output::File, Nothing, 0},
    {"MalformedClockEntry", {"GENDATA_CLOCK=07:08:09"}, support::Output::File, Nothing, 254},
    {"EarlierDataFileReplaced", {}, support::Output::File, EarlierLongerDataFile, 0},
    {"DataFileIsADirectory", {}, support::Output::File, DataFileDirectory, 5},
    {"DataFileIsReadOnly", {}, support::Output::File, ReadOnlyDataFile, 5},
    {"OutputToAPipe", {}, support::Output::Pipe, Nothing, 0},
    {"OutputToAFullDevice", {}, support::Output::DevFull, Nothing, 101},
    {"OutputClosed", {}, support::Output::Closed, Nothing, 6},
    {"OutputToABrokenPipe", {}, support::Output::BrokenPipe, Nothing, 29},
};

INSTANTIATE_TEST_SUITE_P(Gendata, Situations, ::testing::ValuesIn(AllSituations),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output on TEST.DTA itself, under whichever name: the create is refused as
// access denied before anything is cut, and the file holds what the redirection left
// with the report and the message after it; on another file the run goes on. Windows
// makes the handle itself here: cmd's > (which lets no one else write the file, so the
// open is refused by the system), and output_launcher's file shared for writing and
// positioned at its end (only the comparison of the two files refuses it), beside the
// shell's > and >> on Linux. A handle Wine makes from a descriptor inherited from Linux
// tells nothing of its file. An earlier TEST.DTA any user may write; other.dat a link to
// it, report.txt another file.
TEST(Parity, OutputOnTheDataFileIsRefused) {
  struct Case {
    const char* outputName;
    int outputFlags; // the shell's on Linux
    bool shared;     // under Wine: output_launcher's shared file, else cmd's >
    int status;
  };
  const Case cases[] = {
      {"TEST.DTA", O_WRONLY | O_CREAT | O_TRUNC, false, 5},
      {"TEST.DTA", O_WRONLY | O_APPEND, true, 5},
      {"other.dat", O_WRONLY | O_APPEND, true, 5},
      {"report.txt", O_WRONLY | O_CREAT | O_APPEND, true, 0},
  };
  for (const Case& c : cases) {
    RunResult results[2];
    std::string outputs[2]; // the file standard output went to
    for (int side = 0; side < 2; ++side) {
      const Sandbox sandbox;
      EarlierLongerDataFile(sandbox);
      ASSERT_EQ(link(sandbox.dataFilePath().c_str(), (sandbox.directory() + "/other.dat").c_str()), 0);
      Invocation invocation;
      invocation.environment = {"GENDATA_CLOCK=12:34:56.78"};
      const std::string program = WindowsPath(ProgramPath("gendata.exe"));
      if (side == 0) {
        invocation.program = "gendata";
        invocation.outputName = c.outputName;
        invocation.outputFlags = c.outputFlags;
      } else if (c.shared) {
        invocation.program = "output_launcher.exe";
        invocation.arguments = {"shared-file", c.outputName, program};
      } else {
        invocation.program = "cmd";
        invocation.arguments = {"/c", program + " > " + c.outputName};
      }
      results[side] = sandbox.Run(invocation);
      outputs[side] = support::ReadFile(sandbox.directory() + "/" + c.outputName);
    }
    const std::string what = std::string(c.outputName) + (c.shared ? ", shared" : "");
    EXPECT_EQ(results[0].process.status, c.status) << what;
    EXPECT_EQ(results[1].process.status, c.status) << what << ": " << results[1].process.errors;
    EXPECT_EQ(outputs[0].find("Runtime error 005 at 0002:0001.") != std::string::npos, c.status == 5) << what;
    EXPECT_EQ(outputs[1], outputs[0]) << what;
    EXPECT_EQ(results[1].dataFile, results[0].dataFile) << what;
    EXPECT_EQ(results[1].files, results[0].files) << what;
  }
}

} // namespace
} // namespace wine
