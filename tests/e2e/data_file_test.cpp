// The data file on a normal run: what it replaces, its mode, the handle it gets, and a
// device or FIFO in its place.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

TEST(DataFile, ReplacesAnExistingLargerFile) {
  const Sandbox sandbox;
  WriteFile(sandbox.dataFilePath(), std::string(1 << 20, '\xAB'));
  const RunResult run = sandbox.Run({});
  EXPECT_EQ(run.process.status, 0);
  ASSERT_TRUE(run.dataFile.has_value());
  EXPECT_EQ(run.dataFile->size(), DataFileSize);
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
}

// A device in the file's place is written to and left as it is (nothing to cut), as
// creating over it does.
TEST(DataFile, ALinkToADeviceIsWrittenAndLeftInPlace) {
  const Sandbox sandbox;
  const std::string path = sandbox.dataFilePath();
  ASSERT_EQ(symlink("/dev/null", path.c_str()), 0);
  const RunResult run = sandbox.Run({});
  ASSERT_TRUE(run.process.exited);
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  struct stat status;
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// A FIFO named TEST.DTA is opened for writing only, as any writer opens one: the run
// waits for a reader, and its records reach that reader or the run fails. It is never
// its own reader, which would take the data and report success.
enum class FifoReader {
  Late,       // opens once the run waits, reads to the end
  LeavesAtOnce, // opens once the run waits, closes unread
  NeverBreak, // never comes; the run is sent SIGINT while it waits
  NeverTerminate, // never comes; the run is sent SIGTERM while it waits
};

struct FifoCase {
  const char* name;
  FifoReader reader;
  int status;      // exit status, or -1 when the run ends by SIGTERM
  bool message;    // the run-time error message at the record check follows the report
};

class DataFileIsAFifo : public ::testing::TestWithParam<FifoCase> {};

TEST_P(DataFileIsAFifo, TheRecordsReachAReaderOrTheRunFails) {
  const FifoCase& c = GetParam();
  const Sandbox sandbox;
  const std::string path = sandbox.dataFilePath();
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  // A reader that leaves must be gone before the first record is written, or the
  // records sit in the pipe's buffer and the run succeeds. The test keeps the run from
  // writing meanwhile with the run's own lock: it locks the FIFO through a handle of
  // its own, opened for writing only, so that the run still finds no reader (a writer
  // is no reader), and releases the lock only once its reader has closed.
  int lockHolder = -1;
  if (c.reader == FifoReader::LeavesAtOnce) {
    const int helper = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // lets the writer open
    ASSERT_GE(helper, 0);
    lockHolder = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    close(helper);
    ASSERT_GE(lockHolder, 0);
    ASSERT_EQ(flock(lockHolder, LOCK_EX), 0);
  }
  bool waited = false;
  bool leftBeforeTheRecords = false;
  std::string received;
  const RunResult run = sandbox.Run({}, [&](pid_t pid) {
    waited = WaitUntilInSystemCall(pid, SYS_openat, SIGINT);
    if (!waited) return;
    switch (c.reader) {
    case FifoReader::Late:
    case FifoReader::LeavesAtOnce: {
      const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (reader < 0) break;
      if (c.reader == FifoReader::Late) {
        char chunk[4096];
        for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) received.append(chunk, static_cast<size_t>(n));
      } else {
        // The run's open has returned; it now waits for the lock, before any record.
        leftBeforeTheRecords = WaitUntilInSystemCall(pid, SYS_flock, SIGINT);
      }
      close(reader);
      break;
    }
    case FifoReader::NeverBreak: kill(pid, SIGINT); break;
    case FifoReader::NeverTerminate: kill(pid, SIGTERM); break;
    }
    if (lockHolder >= 0) close(lockHolder);
    lockHolder = -1;
  });
  if (lockHolder >= 0) close(lockHolder);
  ASSERT_TRUE(waited) << "the run did not wait for a reader: status " << run.process.status;
  if (c.reader == FifoReader::LeavesAtOnce) {
    EXPECT_TRUE(leftBeforeTheRecords) << "the run did not take the lock after the open";
  }
  if (c.status < 0) {
    EXPECT_FALSE(run.process.exited) << "exited with " << run.process.status;
    EXPECT_EQ(run.process.signal, SIGTERM);
  } else {
    ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
    EXPECT_EQ(run.process.status, c.status);
  }
  EXPECT_EQ(run.process.output, ReferenceRun().process.output +
                                    (c.message ? RuntimeErrorMessage(c.status, 0x0002, 0x0002) : ""));
  EXPECT_EQ(received, c.reader == FifoReader::Late ? *ReferenceRun().dataFile : "");
  struct stat status;
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Readers, DataFileIsAFifo,
                         ::testing::Values(FifoCase{"LateReader", FifoReader::Late, 0, false},
                                           // The first record meets a pipe without a reader.
                                           FifoCase{"ReaderLeavesAtOnce", FifoReader::LeavesAtOnce, 29, true},
                                           FifoCase{"NoReaderThenBreak", FifoReader::NeverBreak, 255, false},
                                           FifoCase{"NoReaderThenTerminate", FifoReader::NeverTerminate, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO put in the file's place between the look at the name and the open is opened
// for reading and writing, as the file it was not: that is seen, and the FIFO is opened
// again, for writing only and waiting, so the run waits for a reader as above instead of
// taking its own records. strace breaks the run at that second open: a run that took
// the FIFO at the first never makes it and ends otherwise.
TEST(DataFileFifo, PlantedBetweenTheLookAndTheOpenIsStillWaitedOn) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  Invocation invocation;
  invocation.traceOptions = sandbox.StopAfterTheLook();
  for (const char* option : {"-e", "inject=openat:signal=SIGINT:when=2"}) invocation.traceOptions.push_back(option);
  bool planted = false;
  const RunResult run = sandbox.Run(invocation, [&](pid_t tracer) {
    planted = sandbox.PlantAfterTheLook(tracer, [&] { ASSERT_EQ(mkfifo(sandbox.dataFilePath().c_str(), 0644), 0); });
  });
  ASSERT_TRUE(planted) << "the run did not stop after its look at the name";
  ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
  EXPECT_EQ(run.process.status, 255);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  std::vector<std::string> opens;
  std::istringstream trace(run.trace);
  for (std::string line; std::getline(trace, line);) {
    if (line.rfind("openat(", 0) == 0) opens.push_back(line.substr(0, line.find(')') + 1));
  }
  EXPECT_EQ(opens, (std::vector<std::string>{
                       R"(openat(AT_FDCWD, "TEST.DTA", O_RDWR|O_CREAT|O_NOFOLLOW|O_CLOEXEC, 0666))",
                       R"(openat(AT_FDCWD, "TEST.DTA", O_WRONLY|O_NOFOLLOW|O_CLOEXEC))"}))
      << run.trace;
  struct stat status;
  ASSERT_EQ(lstat(sandbox.dataFilePath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

struct ModeCase {
  mode_t umask;
  mode_t mode;
};

class CreatedMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(CreatedMode, IsReadWriteForAllLessTheUmask) {
  const Sandbox sandbox;
  Invocation invocation;
  invocation.umask = GetParam().umask;
  const RunResult run = sandbox.Run(invocation);
  EXPECT_EQ(run.process.status, 0);
  struct stat status;
  ASSERT_EQ(stat(sandbox.dataFilePath().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Umasks, CreatedMode,
                         ::testing::Values(ModeCase{0, 0666}, ModeCase{022, 0644}, ModeCase{077, 0600}),
                         [](const auto& info) {
                           char name[16];
                           std::snprintf(name, sizeof name, "Umask%03o", static_cast<unsigned>(info.param.umask));
                           return std::string(name);
                         });

// Started with standard input closed, the create would get handle 0; the records must
// still reach the file (through a handle above the standard ones) and the run succeed.
TEST(DataFile, NeverTakesAStandardHandle) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  Invocation invocation;
  invocation.closeInput = true;
  invocation.traceOptions = {"-e", "trace=write", "-e", "signal=none"};
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
  int recordWrites = 0;
  for (const TracedCall& call : ParseTrace(run.trace)) {
    if (call.count != 16) continue;
    ++recordWrites;
    EXPECT_GE(std::stoi(call.firstArgument), 3) << "a record went to a standard handle";
  }
  EXPECT_EQ(recordWrites, 41);
}

} // namespace
} // namespace e2e
