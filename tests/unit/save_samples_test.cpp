/*
 * Drives the saving of the samples, and the typed file operations beneath it, against the fake
 * platform. The fixture builds the samples, leaves a short report in the output buffer and works
 * out the expected file bytes; a test then scripts platform results, runs the save to the end of
 * the process and compares exit status, file bytes, handles and output. The later TypedFile tests
 * call the file operations directly and read the code left in RunTime.PendingIoError. Scripted
 * results belong to the current fake platform, so they must be set after Restart, which replaces
 * it.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/runtime_state.h"
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"
#include "tests/unit/harness.h"

namespace {

constexpr int DataHandle = 3;  // the fake's first ordinary handle
constexpr int RecordBytes = 16;

// Each double's bit pattern, least significant byte first, whatever the host's order.
std::string LittleEndian(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  std::string bytes;
  // The low byte goes out first and the shift brings down the next. For -10.0, whose bits are
  // C024000000000000 in hex, that gives six zero bytes, then 24 and C0.
  for (int i = 0; i < 8; ++i, bits >>= 8) bytes += static_cast<char>(bits & 0xFF);
  return bytes;
}

std::string Record(double x, double y) { return LittleEndian(x) + LittleEndian(y); }

class SaveSamplesTest : public StartedRun {
protected:
  // Replaces the base SetUp, since Restart does the same work and more. The expected bytes are
  // gathered just once, so tests that call Restart again rely on it rebuilding identical samples
  // from the fresh platform's clock.
  void SetUp() override {
    Restart();
    for (int i = 1; i <= Program.SampleCount; ++i) expected += Record(Program.X[i], Program.Y[i]);
  }
  // A fresh platform and run, the samples built and the report buffered (file mode).
  void Restart() {
    fake::Reset();
    Startup();
    BuildSamples();
    // Still buffered when the save begins, this text shows in the output checks that a failure
    // message comes after the report and does not displace it.
    WriteCharacters("report\r\n", 8);
  }
  static std::string Message(int status, const char* site) {
    char message[40];
    std::snprintf(message, sizeof message, "Runtime error %03d at %s.\r\n", status, site);
    return message;
  }
  // A failed check ends the process inside SaveSamples; otherwise FinishRun ends it with status 0.
  // One of them must, because EndOf fails the test when the body returns.
  int Save() {
    return ExitStatusOf([] {
      SaveSamples();
      FinishRun(0, nullptr);
    });
  }
  std::string file() { return platform().output[DataHandle]; }
  std::string expected;
};

} // namespace

TEST_F(SaveSamplesTest, Writes41RecordsOf16BytesInIndexOrderThenCloses) {
  EXPECT_EQ(Save(), 0);
  ASSERT_EQ(platform().opened, std::vector<std::string>{"TEST.DTA"});
  EXPECT_EQ(file(), expected);
  // -10.0 first, 0.0 in the 21st record, 10.0 in the last, in file order.
  ASSERT_EQ(file().size(), 656u);
  // The explicit length keeps the zero bytes, which would otherwise end the string at its first
  // character.
  EXPECT_EQ(file().substr(0, 8), std::string("\0\0\0\0\0\0\x24\xC0", 8));
  EXPECT_EQ(file().substr(320, 8), std::string(8, '\0'));
  // Record 41 starts at byte 40 * 16 = 640, just as record 21 above starts at 20 * 16 = 320.
  EXPECT_EQ(file().substr(640, 8), std::string("\0\0\0\0\0\0\x24\x40", 8));
  int recordWrites = 0;
  for (const auto& [handle, count] : platform().writes) {
    // The list holds writes on every handle, including the report's on standard output, so only
    // the data file's are counted.
    if (handle == DataHandle) {
      EXPECT_EQ(count, size_t{RecordBytes});
      ++recordWrites;
    }
  }
  EXPECT_EQ(recordWrites, 41);
  EXPECT_EQ(platform().closed, std::vector<int>{DataHandle});
  EXPECT_EQ(output(), "report\r\n");
}

TEST_F(SaveSamplesTest, EveryFailureEndsTheRunAtItsCheckAfterTheReport) {
  struct Case {
    const char* name;
    std::deque<long> openResults;
    int failingWrite;  // 1-based record write, 0 for none
    long writeResult;
    std::deque<long> closeResults;
    int status;
    const char* site;
    int recordsKept;
  };
  const Case cases[] = {
      {"create denied", {-EACCES}, 0, 0, {}, 5, "0002:0001", 0},
      {"create on a directory", {-EISDIR}, 0, 0, {}, 5, "0002:0001", 0},
      {"create on a read-only file system", {-EROFS}, 0, 0, {}, 150, "0002:0001", 0},
      {"create, no such directory", {-ENOENT}, 0, 0, {}, 2, "0002:0001", 0},
      {"first record, disk full", {}, 1, -ENOSPC, {}, 101, "0002:0002", 0},
      {"middle record, I/O error", {}, 21, -EIO, {}, 162, "0002:0002", 20},
      {"last record, short", {}, 41, 8, {}, 101, "0002:0002", 40},
      {"close fails", {}, 0, 0, {-EIO}, 162, "0002:0003", 41},
  };
  for (const Case& c : cases) {
    Restart();
    platform().openResults = c.openResults;
    platform().closeResults = c.closeResults;
    if (c.failingWrite > 0) {
      // Results are used up one per write, so full writes are queued ahead of the failing one. For
      // a failure at record 21, twenty results of 16 come first and then the error. The report is
      // still buffered at this point and takes none of them.
      for (int i = 1; i < c.failingWrite; ++i) platform().writeResults.push_back(RecordBytes);
      platform().writeResults.push_back(c.writeResult);
    }
    EXPECT_EQ(Save(), c.status) << c.name;
    EXPECT_EQ(file().substr(0, 16 * c.recordsKept), expected.substr(0, 16 * c.recordsKept)) << c.name;
    // A short write keeps the bytes it took: when record 41 stops after 8, the file holds 40 * 16
    // + 8 = 648 bytes. A negative result adds nothing.
    const size_t partial = c.writeResult > 0 ? static_cast<size_t>(c.writeResult) : 0;
    EXPECT_EQ(file().size(), 16u * c.recordsKept + partial) << c.name;
    EXPECT_EQ(output(), "report\r\n" + Message(c.status, c.site)) << c.name;
  }
}

// The create opens without cutting, refuses standard output's own file, then takes the
// lock and only under it cuts; a refused create leaves no handle open. A lock wait cut
// short by a signal is waited again, or ends the run when the signal was a break.
TEST_F(SaveSamplesTest, TheCreateCutsTheFileOnlyOnceItIsKnownUsableAndLocked) {
  struct Case {
    const char* name;
    std::deque<long> openResults;
    bool standardOutputsFile;
    std::deque<long> lockResults;
    bool breakWhileLocking;
    std::deque<long> truncateResults;
    int status;
    std::vector<int> locked;
    std::vector<int> truncated;
    std::vector<int> closed;
  };
  const Case cases[] = {
      {"usable", {}, false, {}, false, {}, 0, {DataHandle}, {DataHandle}, {DataHandle}},
      {"open refused", {-EACCES}, false, {}, false, {}, 5, {}, {}, {}},
      {"standard output's file", {}, true, {}, false, {}, 5, {}, {}, {DataHandle}},
      {"lock wait interrupted", {}, false, {-EINTR}, false, {}, 0, {DataHandle, DataHandle}, {DataHandle}, {DataHandle}},
      {"break during the lock wait", {}, false, {-EINTR}, true, {}, 255, {DataHandle}, {}, {}},
      {"lock fails", {}, false, {-ENOLCK}, false, {}, 31, {DataHandle}, {}, {DataHandle}},
      {"cut refused", {}, false, {}, false, {-EPERM}, 5, {DataHandle}, {DataHandle}, {DataHandle}},
      {"cut fails", {}, false, {}, false, {-EIO}, 162, {DataHandle}, {DataHandle}, {DataHandle}},
  };
  for (const Case& c : cases) {
    Restart();
    platform().openResults = c.openResults;
    // The value -1 matches no handle, so standard output then counts as a different file.
    platform().outputFileHandle = c.standardOutputsFile ? DataHandle : -1;
    platform().lockResults = c.lockResults;
    platform().breakWhileLocking = c.breakWhileLocking;
    platform().truncateResults = c.truncateResults;
    EXPECT_EQ(Save(), c.status) << c.name;
    EXPECT_EQ(platform().locked, c.locked) << c.name;
    EXPECT_EQ(platform().truncated, c.truncated) << c.name;
    // One true is expected for each cut, meaning the lock was already held when the file was cut.
    EXPECT_EQ(platform().truncatedLocked, std::vector<bool>(c.truncated.size(), true)) << c.name;
    EXPECT_EQ(platform().closed, c.closed) << c.name;
    // A break ends the run with the report written but no error message, and the handle is not
    // closed first.
    if (c.status == 255) {
      EXPECT_TRUE(file().empty()) << c.name;
      EXPECT_EQ(output(), "report\r\n") << c.name;
    } else if (c.status != 0) {
      EXPECT_TRUE(file().empty()) << c.name;
      // Open, lock and cut are all part of the one create, so their failures share its site.
      EXPECT_EQ(output(), "report\r\n" + Message(c.status, "0002:0001")) << c.name;
    }
  }
}

// The handle is released even when the close is interrupted; closing it again could
// close a handle opened since.
TEST_F(SaveSamplesTest, AnInterruptedCloseCountsAsDoneAndIsNotRepeated) {
  platform().closeResults = {-EINTR};
  EXPECT_EQ(Save(), 0);
  EXPECT_EQ(platform().closed, std::vector<int>{DataHandle});
  EXPECT_EQ(file(), expected);
  EXPECT_EQ(output(), "report\r\n");
  EXPECT_EQ(Program.DataFile.state, FileState::Closed);
}

TEST_F(SaveSamplesTest, AFileOnAStandardHandleIsOnlyMarkedClosed) {
  // The open is made to hand out handle 2, a standard handle that has to outlive the data file.
  platform().openResults = {2};
  EXPECT_EQ(Save(), 0);
  EXPECT_TRUE(platform().closed.empty());
  EXPECT_EQ(Program.DataFile.state, FileState::Closed);
}

TEST(TypedFile, BindingCutsTheNameAtNulAnd79Characters) {
  struct Case {
    std::string name;
    std::string bound;
  };
  const Case cases[] = {
      {"TEST.DTA", "TEST.DTA"},
      {std::string("AB\0CD", 5), "AB"},
      {std::string(79, 'n'), std::string(79, 'n')},
      {std::string(200, 'n'), std::string(79, 'n')},
      {"", ""},
  };
  for (const Case& c : cases) {
    ShortString name{};
    name.length = static_cast<uint8_t>(c.name.size());
    std::memcpy(name.chars, c.name.data(), c.name.size());
    FileVariable file;
    // Filling the variable with non-zero bytes means the terminator and the closed state can only
    // come from BindFile, not from memory that happened to be zero.
    std::memset(&file, 0x55, sizeof file);
    BindFile(file, name, 16);
    EXPECT_EQ(std::string(file.name), c.bound);
    EXPECT_EQ(file.state, FileState::Closed);
  }
}

TEST(TypedFile, OperationsInTheWrongStateLeaveTheirCodes) {
  fake::Reset();
  Startup();
  // Zeroed and never bound to a name, which is the state that CreateFile must refuse.
  FileVariable file{};
  CreateFile(file);
  EXPECT_EQ(RunTime.PendingIoError, FileNotAssigned);

  RunTime.PendingIoError = 0;
  ShortString name{};
  AssignShortString(name, Text("A"));
  BindFile(file, name, 16);
  const char record[16] = {};
  WriteRecord(file, record);
  EXPECT_EQ(RunTime.PendingIoError, FileNotOpen);
  // The close below is expected to leave the same code as the write, so without this reset its
  // check would pass on the old value.
  RunTime.PendingIoError = 0;
  CloseFile(file);
  EXPECT_EQ(RunTime.PendingIoError, FileNotOpen);
  // The refusals come from the file's state alone: neither call reached the platform.
  EXPECT_TRUE(fake::Current().writes.empty());
  EXPECT_TRUE(fake::Current().closed.empty());
}

TEST(TypedFile, CreatingAnOpenFileClosesItFirst) {
  fake::Reset();
  Startup();
  ShortString name{};
  AssignShortString(name, Text("A"));
  FileVariable file{};
  BindFile(file, name, 16);
  CreateFile(file);
  CreateFile(file);
  EXPECT_EQ(RunTime.PendingIoError, 0);
  // The first create got handle 3. The second closes it before opening again and receives 4, so no
  // handle is left behind.
  EXPECT_EQ(fake::Current().closed, std::vector<int>{3});
  EXPECT_EQ(file.handle, 4);
}
