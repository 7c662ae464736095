// The data file on a normal run: what it replaces, its mode, and the handle it gets.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

// A device or a FIFO in the file's place is written to and left as it is (nothing to
// cut), as creating over it does.
struct NotARegularFile {
  const char* name;
  bool fifo; // otherwise a symbolic link to /dev/null
};

class DataFileNotRegular : public ::testing::TestWithParam<NotARegularFile> {};

TEST_P(DataFileNotRegular, IsWrittenAndLeftInPlace) {
  const Sandbox sandbox;
  const std::string path = sandbox.dataFilePath();
  ASSERT_EQ(GetParam().fifo ? mkfifo(path.c_str(), 0644) : symlink("/dev/null", path.c_str()), 0);
  const RunResult run = sandbox.Run({});
  ASSERT_TRUE(run.process.exited);
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  struct stat status;
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(GetParam().fifo ? S_ISFIFO(status.st_mode) : S_ISLNK(status.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DataFileNotRegular,
                         ::testing::Values(NotARegularFile{"Fifo", true}, NotARegularFile{"LinkToDevNull", false}),
                         [](const auto& info) { return std::string(info.param.name); });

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
  if (!HaveStrace()) return;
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
