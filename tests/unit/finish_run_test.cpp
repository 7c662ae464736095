#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "runtime/runtime_state.h"
#include "tests/unit/harness.h"

namespace {
void Write(const std::string& text) { WriteCharacters(text.data(), static_cast<int>(text.size())); }
} // namespace

using FinishRunTest = StartedRun;

TEST_F(FinishRunTest, EndsWithTheStatusAndTheMessageAfterTheBufferedText) {
  struct Case {
    uint16_t status;
    ErrorLocation location;
    int exit;
    const char* message;
  };
  const Case cases[] = {
      {2, {0x0002, 0x0001}, 2, "Runtime error 002 at 0002:0001.\r\n"},
      {101, {0x0002, 0x0002}, 101, "Runtime error 101 at 0002:0002.\r\n"},
      {207, {0xABCD, 0x00EF}, 207, "Runtime error 207 at ABCD:00EF.\r\n"},
      {0x1FF, {0, 0}, 255, "Runtime error 255 at 0000:0000.\r\n"},
  };
  for (const Case& c : cases) {
    fake::Reset();
    Startup();
    Write("text\r\n");
    EXPECT_EQ(ExitStatusOf([&] { FailWithRuntimeError(c.status, c.location); }), c.exit);
    EXPECT_EQ(output(), std::string("text\r\n") + c.message);
    // The handlers go back last, once nothing is left to write: from then on a break
    // or a request is held off until the process has ended.
    EXPECT_TRUE(platform().handlersRestored);
    EXPECT_EQ(platform().writesAtRestore, static_cast<int>(platform().writes.size()));
  }
}

TEST_F(FinishRunTest, NormalEndWritesOutAndPrintsNothingElse) {
  Write("report\r\n");
  EXPECT_EQ(ExitStatusOf([] { FinishRun(0, nullptr); }), 0);
  EXPECT_EQ(output(), "report\r\n");
}

TEST_F(FinishRunTest, AFailedWriteOutOfANormalEndIsReportedNotLost) {
  struct Case {
    long writeResult;
    int exit;
  };
  for (const Case c : {Case{-ENOSPC, 101}, Case{-EPIPE, 29}, Case{-EBADF, 6}, Case{40, 101}}) {
    fake::Reset();
    Startup();
    Write(std::string(75, 'r'));
    platform().writeResults = {c.writeResult};
    EXPECT_EQ(ExitStatusOf([] { FinishRun(0, nullptr); }), c.exit);
    char message[40];
    std::snprintf(message, sizeof message, "Runtime error %03d at 0003:0001.\r\n", c.exit);
    const std::string& out = output();
    const size_t length = std::strlen(message);
    ASSERT_GE(out.size(), length);
    EXPECT_EQ(out.substr(out.size() - length), message);
  }
}

TEST_F(FinishRunTest, ARunAlreadyEndingBadlyKeepsItsStatusWhenTheWriteOutFails) {
  Write("report\r\n");
  platform().writeResults = {-ENOSPC};
  EXPECT_EQ(ExitStatusOf([] { FailWithRuntimeError(5, {0x0002, 0x0001}); }), 5);
  EXPECT_EQ(output(), "Runtime error 005 at 0002:0001.\r\n");

  fake::Reset();
  Startup();
  Write("report\r\n");
  platform().writeResults = {-ENOSPC};
  EXPECT_EQ(ExitStatusOf([] { FinishRun(UserBreakStatus, nullptr); }), 255);
  EXPECT_EQ(output(), "") << "a user break prints no message";
}

TEST_F(FinishRunTest, ASecondEntryGoesStraightToTheExitWithTheFirstStatus) {
  Write("report\r\n");
  EXPECT_EQ(ExitStatusOf([] { FailWithRuntimeError(162, {0x0002, 0x0002}); }), 162);
  const size_t writes = platform().writes.size();
  EXPECT_EQ(ExitStatusOf([] { FailWithRuntimeError(200, {0x0001, 0x0001}); }), 162);
  EXPECT_EQ(platform().writes.size(), writes);
}

// Device mode: a break or request pending before a line's write-out ends the run there,
// and the end writes the held line out; one that arrives during the write-out ends the
// run after it, with nothing left to write. The line goes out once either way.
TEST_F(FinishRunTest, ABreakOrRequestEndsTheRunAtTheNextSystemCallKeepingBufferedText) {
  struct Case {
    const char* name;
    bool request;
    bool beforeTheWrite;
  };
  const Case cases[] = {
      {"break during the write-out", false, false},
      {"break before the write-out", false, true},
      {"request during the write-out", true, false},
      {"request before the write-out", true, true},
  };
  for (const Case& c : cases) {
    fake::Reset().characterDevice = true;
    Startup();
    (c.request ? platform().requestPending : platform().breakPending) = c.beforeTheWrite;
    (c.request ? platform().requestAfterWrites : platform().breakAfterWrites) = c.beforeTheWrite ? -1 : 1;
    Write("first");
    const fake::ProcessExit end = EndOf([] {
      EndLine();
      Write("second");
      EndLine();
    });
    EXPECT_EQ(end.byRequest, c.request) << c.name;
    if (!c.request) {
      EXPECT_EQ(end.status, 255) << c.name;
    }
    EXPECT_EQ(output(), "first\r\n") << c.name;
    EXPECT_EQ(platform().writes.size(), 1u) << c.name;
    EXPECT_TRUE(platform().handlersRestored) << c.name;
  }
}

// A request ends the run as a break does (held text out, no message), by its signal;
// a failed write-out is not turned into a status.
TEST_F(FinishRunTest, ARequestEndsByItsSignalAfterTheHeldText) {
  struct Case {
    std::deque<long> writeResults;
    const char* output;
  };
  for (const Case& c : {Case{{}, "report\r\n"}, Case{{-ENOSPC}, ""}}) {
    fake::Reset();
    Startup();
    Write("report\r\n");
    platform().writeResults = c.writeResults;
    platform().requestPending = true;
    const char record[16] = {};
    const fake::ProcessExit end = EndOf([&] { SystemWrite(3, record, sizeof record); });
    EXPECT_TRUE(end.byRequest);
    EXPECT_EQ(output(), c.output);
    EXPECT_TRUE(platform().output[3].empty()) << "the call after the request was made";
  }
}

// Once the run is ending, a break or request that arrives changes neither the output nor
// the end.
TEST_F(FinishRunTest, ABreakOrRequestWhileEndingChangesNothing) {
  struct Case {
    bool request;
    uint16_t status;
    const char* message;
  };
  const Case cases[] = {
      {false, 0, ""},
      {true, 0, ""},
      {false, 5, "Runtime error 005 at 0002:0001.\r\n"},
      {true, 5, "Runtime error 005 at 0002:0001.\r\n"},
  };
  for (const Case& c : cases) {
    fake::Reset();
    Startup();
    Write("report\r\n");
    // Arrives during the end's write-out.
    (c.request ? platform().requestAfterWrites : platform().breakAfterWrites) = 1;
    const ErrorLocation site{0x0002, 0x0001};
    const fake::ProcessExit end = EndOf([&] { FinishRun(c.status, c.status != 0 ? &site : nullptr); });
    EXPECT_FALSE(end.byRequest);
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(output(), std::string("report\r\n") + c.message);
  }
}

TEST_F(FinishRunTest, ASecondEntryOfAnEndByRequestEndsByTheRequest) {
  Write("report\r\n");
  EXPECT_TRUE(EndOf([] { FinishOnRequest(); }).byRequest);
  const size_t writes = platform().writes.size();
  EXPECT_TRUE(EndOf([] { FailWithRuntimeError(200, {0x0001, 0x0001}); }).byRequest);
  EXPECT_EQ(platform().writes.size(), writes);
}

TEST_F(FinishRunTest, AnInterruptedCallIsMadeAgain) {
  Write("report\r\n");
  platform().writeResults = {-EINTR, -EINTR};
  EXPECT_EQ(ExitStatusOf([] { FinishRun(0, nullptr); }), 0);
  EXPECT_EQ(output(), "report\r\n");
  EXPECT_EQ(platform().writes.size(), 3u);
}

// A hardware fault: the unit's record of unmasked exceptions decides the code (invalid
// before division by zero before overflow), the processor's cause only where the record
// is empty, and an integer division always; the location is the platform's code offset
// split into its upper and lower 16 bits.
TEST_F(FinishRunTest, HardwareFaultsEndWithTheirCodeAtTheSplitOffset) {
  using platform::FaultCause;
  struct Case {
    FaultCause cause;
    uint16_t exceptions;
    uint32_t offset;
    int exit;
    const char* message;
  };
  const Case cases[] = {
      {FaultCause::IntegerDivide, x87::InvalidOperation, 0x00018000, 200, "Runtime error 200 at 0001:8000.\r\n"},
      {FaultCause::FloatOther, x87::ZeroDivide, 0x0000FFFF, 200, "Runtime error 200 at 0000:FFFF.\r\n"},
      {FaultCause::FloatOther, x87::ZeroDivide | x87::InvalidOperation, 0x12345678, 207,
       "Runtime error 207 at 1234:5678.\r\n"},
      {FaultCause::FloatDivide, x87::Overflow, 0xFFFF0000, 205, "Runtime error 205 at FFFF:0000.\r\n"},
      {FaultCause::FloatDivide, 0, 0x00008001, 200, "Runtime error 200 at 0000:8001.\r\n"},
      {FaultCause::FloatOverflow, 0, 0, 205, "Runtime error 205 at 0000:0000.\r\n"},
      {FaultCause::FloatOther, 0, 0x0ABCDEF0, 207, "Runtime error 207 at 0ABC:DEF0.\r\n"},
  };
  for (const Case& c : cases) {
    fake::Reset().codeOffset = c.offset;
    Startup();
    const platform::ArithmeticFault fault{c.cause, c.exceptions, nullptr};
    EXPECT_EQ(ExitStatusOf([&] { HardwareFaulted(fault); }), c.exit) << c.message;
    EXPECT_EQ(output(), c.message);
  }
}
