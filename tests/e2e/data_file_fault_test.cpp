// Refused creates, failing record writes and a failing close of TEST.DTA: each run prints
// the whole report, then the run-time error message of its check site, and ends with the
// error number as its status; the file keeps what was written before the failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

constexpr uint16_t DataFileGroup = 0x0002;
constexpr uint16_t CreateSite = 0x0001;
constexpr uint16_t RecordSite = 0x0002;
constexpr uint16_t CloseSite = 0x0003;

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int CountCalls(const std::string& trace, const std::string& name) {
  int n = 0;
  for (const TracedCall& call : ParseTrace(trace)) n += call.name == name;
  return n;
}

// ---- Create refused -------------------------------------------------------------------

struct CreateRefusal {
  const char* error;
  int status;
};

class CreateRefusedByInjection : public ::testing::TestWithParam<CreateRefusal> {};

TEST_P(CreateRefusedByInjection, ReportThenMessageAndNoFile) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  Invocation invocation;
  invocation.traceOptions = Concat(sandbox.DataFileFilter(),
                                   {"-e", std::string("inject=openat:error=") + GetParam().error});
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, GetParam().status);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output +
                                    RuntimeErrorMessage(GetParam().status, DataFileGroup, CreateSite));
  EXPECT_FALSE(PathExists(sandbox.dataFilePath()));
  EXPECT_EQ(CountCalls(run.trace, "write"), 0) << run.trace;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CreateRefusedByInjection,
    ::testing::Values(CreateRefusal{"EACCES", 5}, CreateRefusal{"EPERM", 5}, CreateRefusal{"ENOENT", 2},
                      CreateRefusal{"ENOTDIR", 3}, CreateRefusal{"EMFILE", 4}, CreateRefusal{"ENOSPC", 101},
                      CreateRefusal{"EDQUOT", 101}, CreateRefusal{"EROFS", 150}, CreateRefusal{"EIO", 162},
                      CreateRefusal{"ETIMEDOUT", 31}),
    [](const auto& info) { return std::string(info.param.error); });

TEST(CreateRefused, WhenTestDtaIsADirectory) {
  const Sandbox sandbox;
  ASSERT_EQ(mkdir(sandbox.dataFilePath().c_str(), 0755), 0);
  const RunResult run = sandbox.Run({});
  ASSERT_TRUE(run.process.exited);
  EXPECT_EQ(run.process.status, 5);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output + RuntimeErrorMessage(5, DataFileGroup, CreateSite));
  struct stat status;
  ASSERT_EQ(stat(sandbox.dataFilePath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
}


TEST(CreateRefused, ForAnUnprivilegedUserInAReadOnlyDirectory) {
  SUPPORT_REQUIRE_TOOL("setpriv", SetprivPath);
  const Sandbox sandbox;
  ASSERT_EQ(chmod(sandbox.directory().c_str(), 0555), 0);
  Invocation invocation;
  invocation.asNobody = true;
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 5) << run.process.errors;
  EXPECT_EQ(run.process.output, ReferenceRun().process.output + RuntimeErrorMessage(5, DataFileGroup, CreateSite));
  EXPECT_FALSE(PathExists(sandbox.dataFilePath()));
}

TEST(CreateRefused, ForAnUnprivilegedUserOnAReadOnlyFile) {
  SUPPORT_REQUIRE_TOOL("setpriv", SetprivPath);
  const Sandbox sandbox;
  // The directory would let anyone replace the file; only the file's own mode refuses.
  ASSERT_EQ(chmod(sandbox.directory().c_str(), 0777), 0);
  const std::string earlier = "earlier contents\n";
  WriteFile(sandbox.dataFilePath(), earlier);
  ASSERT_EQ(chmod(sandbox.dataFilePath().c_str(), 0444), 0);
  Invocation invocation;
  invocation.asNobody = true;
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 5) << run.process.errors;
  EXPECT_EQ(run.process.output, ReferenceRun().process.output + RuntimeErrorMessage(5, DataFileGroup, CreateSite));
  EXPECT_EQ(run.dataFile, earlier);
}

// Standard output on TEST.DTA itself, whatever name or open mode reaches it: the create
// is refused before anything is cut, so the file holds what it held (less what the shell
// cut) with the report and the message written over or after it, and no record.
struct SameFileCase {
  const char* name;
  const char* outputName; // in the working directory
  int outputFlags;
};

class StandardOutputIsTheDataFile : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(StandardOutputIsTheDataFile, TheCreateIsRefusedAsAccessDenied) {
  const SameFileCase& c = GetParam();
  const Sandbox sandbox;
  const std::string earlier(1000, '\xAB');
  WriteFile(sandbox.dataFilePath(), earlier);
  const std::string output = sandbox.directory() + "/" + c.outputName;
  if (output != sandbox.dataFilePath()) {
    ASSERT_EQ(link(sandbox.dataFilePath().c_str(), output.c_str()), 0);
  }
  Invocation invocation;
  invocation.outputPath = output;
  invocation.outputFlags = c.outputFlags;
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 5);
  const std::string written = ReferenceRun().process.output + RuntimeErrorMessage(5, DataFileGroup, CreateSite);
  std::string expected;
  if (c.outputFlags & O_TRUNC) {
    expected = written;
  } else if (c.outputFlags & O_APPEND) {
    expected = earlier + written;
  } else {
    expected = written + earlier.substr(written.size());
  }
  EXPECT_EQ(run.dataFile, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Redirections, StandardOutputIsTheDataFile,
    ::testing::Values(SameFileCase{"Truncating", "TEST.DTA", O_WRONLY | O_CREAT | O_TRUNC},
                      SameFileCase{"Appending", "TEST.DTA", O_WRONLY | O_CREAT | O_APPEND},
                      SameFileCase{"ReadWrite", "TEST.DTA", O_RDWR | O_CREAT},
                      SameFileCase{"ThroughAHardLink", "other.dat", O_WRONLY | O_APPEND}),
    [](const auto& info) { return std::string(info.param.name); });

// With standard input closed the file is opened on handle 0, and moving it above the
// standard handles fails: at a descriptor limit of 3 (EINVAL), or with every handle
// above taken (EMFILE, injected). Too many open files either way, and the earlier file
// is left as it was.
struct NoHandleCase {
  const char* name;
  int descriptorLimit;
  const char* inject; // on TEST.DTA's calls, or null
};

class NoHandleAboveTheStandardOnes : public ::testing::TestWithParam<NoHandleCase> {};

TEST_P(NoHandleAboveTheStandardOnes, TheCreateFailsAndKeepsTheEarlierFile) {
  const NoHandleCase& c = GetParam();
  if (c.descriptorLimit > 0 && ADDRESS_SANITIZED) {
    GTEST_SKIP() << "the address sanitizer cannot start at a descriptor limit of 3 with standard input closed";
  }
  if (c.inject != nullptr) SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  const std::string earlier = "earlier contents\n";
  WriteFile(sandbox.dataFilePath(), earlier);
  Invocation invocation;
  invocation.closeInput = true;
  invocation.descriptorLimit = c.descriptorLimit;
  if (c.inject != nullptr) invocation.traceOptions = Concat(sandbox.DataFileFilter(), {"-e", c.inject});
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 4) << run.process.errors;
  EXPECT_EQ(run.process.output, ReferenceRun().process.output + RuntimeErrorMessage(4, DataFileGroup, CreateSite));
  EXPECT_EQ(run.dataFile, earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, NoHandleAboveTheStandardOnes,
    ::testing::Values(NoHandleCase{"DescriptorLimit", 3, nullptr},
                      NoHandleCase{"AllTaken", 0, "inject=fcntl:error=EMFILE"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The lock and the look at the name ------------------------------------------------------

// A file system without locks is written unlocked; any other failure of the lock ends the
// run at the create check with nothing cut. A name found changed at the open (ELOOP
// through O_NOFOLLOW) is looked at again, up to four opens in all; the last one's
// failure stands. A failed look (at the name, at the directory holding a link, at the
// opened file before the cut) is the create's failure, never taken as "nothing there",
// "no shared directory" or "nothing to cut". TEST.DTA's status calls, in order: the
// look at the name, the look at the directory (a link only), the look at a link's
// target; after the open, the kind of file, the same-file check, the look before the cut.
struct CreateStep {
  const char* name;
  const char* inject; // on TEST.DTA's calls
  int status;         // 0: the run ends normally and writes the whole file
  const char* call;
  int calls;          // how many such calls reach the trace
  bool throughLink = false; // TEST.DTA a link to the earlier file, "." traced too
};

class CreateStepFails : public ::testing::TestWithParam<CreateStep> {};

TEST_P(CreateStepFails, EndsAsItsReasonSays) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const CreateStep& c = GetParam();
  const Sandbox sandbox;
  const std::string earlier = "earlier contents\n";
  const std::string target = sandbox.directory() + "/earlier.dat";
  WriteFile(c.throughLink ? target : sandbox.dataFilePath(), earlier);
  if (c.throughLink) {
    ASSERT_EQ(symlink("earlier.dat", sandbox.dataFilePath().c_str()), 0);
  }
  Invocation invocation;
  invocation.traceOptions = Concat(sandbox.DataFileFilter(), {"-e", c.inject});
  if (c.throughLink) invocation.traceOptions = Concat(invocation.traceOptions, {"-P", "."});
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, c.status);
  if (c.status == 0) {
    EXPECT_EQ(run.process.output, ReferenceRun().process.output);
    EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
  } else {
    EXPECT_EQ(run.process.output, ReferenceRun().process.output + RuntimeErrorMessage(c.status, DataFileGroup, CreateSite));
    EXPECT_EQ(run.dataFile, earlier);
  }
  EXPECT_EQ(CountCalls(run.trace, c.call), c.calls) << run.trace;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CreateStepFails,
    ::testing::Values(CreateStep{"LockNotSupported", "inject=flock:error=EOPNOTSUPP", 0, "flock", 1},
                      CreateStep{"LockRefused", "inject=flock:error=ENOLCK", 31, "flock", 1},
                      CreateStep{"NameChangedThreeTimes", "inject=openat:error=ELOOP:when=1..3", 0, "openat", 4},
                      CreateStep{"NameChangedFourTimes", "inject=openat:error=ELOOP:when=1..4", 3, "openat", 4},
                      CreateStep{"LookAtTheNameFails", "inject=newfstatat:error=EACCES:when=1", 5, "openat", 0},
                      CreateStep{"LookAtTheDirectoryFails", "inject=newfstatat:error=EIO:when=2", 162, "openat", 0, true},
                      CreateStep{"LookBeforeTheCutFails", "inject=newfstatat:error=EIO:when=4", 162, "ftruncate", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A record write fails ----------------------------------------------------------------

struct RecordFailure {
  int record;          // 1-based: the k-th record write fails
  const char* inject;  // strace's action for that write
  int status;
};

std::string Name(const RecordFailure& failure) {
  std::string action = failure.inject;
  for (char& c : action) {
    if (c == '=' || c == ':') c = '_';
  }
  return "Record" + std::to_string(failure.record) + "_" + action;
}

class RecordWriteFails : public ::testing::TestWithParam<RecordFailure> {};

TEST_P(RecordWriteFails, EarlierRecordsStayAndTheRunEndsAtTheRecordCheck) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const RecordFailure& failure = GetParam();
  const Sandbox sandbox;
  Invocation invocation;
  invocation.traceOptions =
      Concat(sandbox.DataFileFilter(),
             {"-e", std::string("inject=write:") + failure.inject + ":when=" + std::to_string(failure.record)});
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, failure.status);
  EXPECT_EQ(run.process.output,
            ReferenceRun().process.output + RuntimeErrorMessage(failure.status, DataFileGroup, RecordSite));
  ASSERT_TRUE(run.dataFile.has_value());
  ASSERT_TRUE(ReferenceRun().dataFile.has_value());
  EXPECT_EQ(*run.dataFile, ReferenceRun().dataFile->substr(0, RecordSize * (failure.record - 1)));
  // No record is tried after the failure, and the run does not close the file itself.
  EXPECT_EQ(CountCalls(run.trace, "write"), failure.record) << run.trace;
  EXPECT_EQ(CountCalls(run.trace, "close"), 0) << run.trace;
}

std::vector<RecordFailure> RecordFailures() {
  std::vector<RecordFailure> cases;
  for (int k : {1, 21, 41}) {
    cases.push_back({k, "error=ENOSPC", 101});
    cases.push_back({k, "error=EIO", 162});
    cases.push_back({k, "retval=8", 101}); // short write: 8 of 16 bytes taken
  }
  cases.push_back({7, "error=EFBIG", 101});
  // The file size limit as the kernel enforces it: SIGXFSZ as well as EFBIG.
  cases.push_back({7, "error=EFBIG:signal=SIGXFSZ", 101});
  cases.push_back({7, "error=EBADF", 6});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Failures, RecordWriteFails, ::testing::ValuesIn(RecordFailures()),
                         [](const auto& info) { return Name(info.param); });

// ---- Close fails ---------------------------------------------------------------------------

TEST(CloseFails, AllRecordsAreInTheFileAndTheRunEndsAtTheCloseCheck) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  Invocation invocation;
  invocation.traceOptions = Concat(sandbox.DataFileFilter(), {"-e", "inject=close:error=EIO"});
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 162);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output + RuntimeErrorMessage(162, DataFileGroup, CloseSite));
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
}

// ---- Interrupted calls ---------------------------------------------------------------------

struct Interruption {
  const char* name;
  const char* inject;
  const char* call;
  int calls; // how many such calls reach the trace, the interrupted one included
};

class InterruptedCall : public ::testing::TestWithParam<Interruption> {};

// An interrupted create or write is made again. An interrupted close has released the
// handle all the same: it counts as done and is not made again.
TEST_P(InterruptedCall, IsMadeAgainUnlessACloseAndTheRunEndsNormally) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  Invocation invocation;
  invocation.traceOptions = Concat(sandbox.DataFileFilter(), {"-e", GetParam().inject});
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
  EXPECT_EQ(CountCalls(run.trace, GetParam().call), GetParam().calls) << run.trace;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, InterruptedCall,
    ::testing::Values(Interruption{"Create", "inject=openat:error=EINTR:when=1", "openat", 2},
                      Interruption{"FifthRecord", "inject=write:error=EINTR:when=5", "write", 42},
                      Interruption{"Close", "inject=close:error=EINTR:when=1", "close", 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
