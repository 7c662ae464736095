// Runs that write TEST.DTA in the same directory at the same time take their turns: each
// holds an exclusive lock on the file from before it cuts it until it has closed it, so
// the file is always one run's whole 656 bytes, and a run that waits for its turn still
// ends normally.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/gendata_run.h"
#include "tests/model/model_output.h"

namespace e2e {
namespace {

// ---- Many runs at once ------------------------------------------------------------------

constexpr int RunsPerRound = 200;
// A sanitized run starts about ten times slower: 2000 of them at once under load would
// outlast the test's time limit, so that build takes three rounds of the same size.
constexpr int Rounds = ADDRESS_SANITIZED ? 3 : 10;

// Reading `index` (0 to 5999) of the minute 00:00: every run of a round its own data set,
// so that a file made of two runs' records is no run's file.
std::string Reading(int index) {
  char text[32];
  std::snprintf(text, sizeof text, "00:00:%02d.%02d", index / 100 % 60, index % 100);
  return text;
}

struct Started {
  std::string reading;
  std::string outputPath;
  Process process;
};

// Starts one gendata per reading in `directory`, each with standard output to its own
// file; all of them are held before exec on the pipe whose read end is `gate` until its
// write end is closed, so they start together.
std::vector<Started> StartHeldRuns(const std::string& directory, const std::string& outputs,
                                   const std::vector<std::string>& readings, int gate) {
  std::vector<Started> runs;
  runs.reserve(readings.size());
  for (const std::string& reading : readings) {
    Command command = GendataAt(reading, directory);
    command.outputPath = outputs + "/stdout." + reading;
    command.holdUntilClosed = gate;
    runs.push_back(Started{reading, command.outputPath, Process(command, 300)});
  }
  return runs;
}

TEST(ConcurrentRuns, EveryRoundLeavesOneRunsWholeFile) {
  // The same readings every round, each run's bytes from the exact model.
  std::vector<std::string> readings;
  std::map<std::string, model::ModelOutput> expected;
  std::set<std::string> files;
  for (int i = 0; i < RunsPerRound; ++i) {
    readings.push_back(Reading(i));
    const model::ModelOutput& output = expected[readings.back()] = model::ModelRunOutput(model::ModelSeed(0, 0, i / 100, i % 100));
    files.insert(output.dataFile);
  }
  ASSERT_EQ(files.size(), readings.size()) << "two readings give the same file: a splice could go unseen";

  const Sandbox sandbox;
  TempDirectory outputs;
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    int gate[2];
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
    std::vector<Started> runs = StartHeldRuns(sandbox.directory(), outputs.path(), readings, gate[0]);
    close(gate[0]);
    close(gate[1]);

    int failures = 0;
    for (Started& run : runs) {
      const Outcome outcome = run.process.Wait();
      // A run that waited for the lock ends as any other, its report unchanged.
      if (!outcome.exited || outcome.status != 0 || outcome.output != expected.at(run.reading).report) {
        if (++failures <= 3) {
          ADD_FAILURE() << "the run at " << run.reading << " ended with status " << outcome.status << ", signal "
                        << outcome.signal << (outcome.timedOut ? " (timed out)" : "") << "\n" << outcome.errors;
        }
      }
    }
    EXPECT_EQ(failures, 0);
    const std::string left = ReadFile(sandbox.dataFilePath());
    EXPECT_EQ(left.size(), DataFileSize);
    EXPECT_EQ(files.count(left), 1u) << "TEST.DTA is no run's whole file";
  }
}

// ---- A run that waits for the lock ---------------------------------------------------------

enum class WhileWaiting {
  Release,   // the other holder closes the file
  Break,     // SIGINT
  Terminate, // SIGTERM
};

struct WaitCase {
  const char* name;
  WhileWaiting event;
};

class LockedByAnother : public ::testing::TestWithParam<WaitCase> {};

// Another process holds the lock: the run waits before it cuts anything. Once the lock
// is free it writes its file and ends with 0; a break or a request while it waits ends it
// as at any other call, with the earlier file as it was.
TEST_P(LockedByAnother, TheRunWaitsBeforeCuttingThenEndsAsAnyRun) {
  const WaitCase& c = GetParam();
  const Sandbox sandbox;
  const std::string earlier = "earlier contents, locked by another process\n";
  WriteFile(sandbox.dataFilePath(), earlier);
  int holder = open(sandbox.dataFilePath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  bool waited = false;
  std::string whileWaiting;
  const RunResult run = sandbox.Run({}, [&](pid_t pid) {
    waited = WaitUntilInSystemCall(pid, SYS_flock, SIGINT);
    whileWaiting = ReadFile(sandbox.dataFilePath());
    switch (c.event) {
    case WhileWaiting::Release:
      close(holder);
      holder = -1;
      break;
    case WhileWaiting::Break: kill(pid, SIGINT); break;
    case WhileWaiting::Terminate: kill(pid, SIGTERM); break;
    }
  });
  if (holder >= 0) close(holder);
  ASSERT_TRUE(waited) << "the run did not wait for the lock: status " << run.process.status;
  EXPECT_EQ(whileWaiting, earlier) << "the file was cut before the lock was taken";
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  switch (c.event) {
  case WhileWaiting::Release:
    ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
    EXPECT_EQ(run.process.status, 0);
    EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
    break;
  case WhileWaiting::Break:
    ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
    EXPECT_EQ(run.process.status, 255);
    EXPECT_EQ(run.dataFile, earlier);
    break;
  case WhileWaiting::Terminate:
    EXPECT_FALSE(run.process.exited) << "exited with " << run.process.status;
    EXPECT_EQ(run.process.signal, SIGTERM);
    EXPECT_EQ(run.dataFile, earlier);
    break;
  }
}

INSTANTIATE_TEST_SUITE_P(Events, LockedByAnother,
                         ::testing::Values(WaitCase{"Released", WhileWaiting::Release},
                                           WaitCase{"Break", WhileWaiting::Break},
                                           WaitCase{"Terminate", WhileWaiting::Terminate}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
