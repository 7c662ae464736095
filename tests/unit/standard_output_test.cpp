/*
 * Checks when buffered standard output reaches the platform and how write failures come back. Text
 * gathers in RunTime.StandardOutput, and the fake platform records each write call that empties
 * it. Every test starts with Open, since startup picks the channel mode; the tests then compare
 * the recorded calls, the joined output and the error codes.
 */
#include <cerrno>
#include <string>

#include "runtime/runtime_state.h"
#include "tests/unit/harness.h"

namespace {

void Write(const std::string& text) { WriteCharacters(text.data(), static_cast<int>(text.size())); }

class Channel : public StartedRun {
protected:
  void Open(bool device) {
    // The device flag must be set between the reset and Startup, which settles the mode. The reset
    // also drops recorded writes, so loops can call Open once per case.
    fake::Reset().characterDevice = device;
    Startup();
  }
};

} // namespace

TEST_F(Channel, FileModeHoldsTheReportUntilClosedThenWritesItInOneCall) {
  Open(false);
  Write(std::string(36, 'a'));
  EndLine();
  Write(std::string(37, 'b'));
  EndLine();
  EXPECT_TRUE(platform().writes.empty());
  EXPECT_EQ(CloseStandardChannels(), 0);
  ASSERT_EQ(platform().writes.size(), 1u);
  // 36 + 2 + 37 + 2 = 77 bytes: both lines with their CR LF pairs, on handle 1.
  EXPECT_EQ(platform().writes[0], std::make_pair(1, size_t{77}));
  EXPECT_EQ(output(), std::string(36, 'a') + "\r\n" + std::string(37, 'b') + "\r\n");
}

TEST_F(Channel, DeviceModeWritesOutAtEveryLineEnd) {
  Open(true);
  Write("first");
  EndLine();
  Write("second");
  EXPECT_EQ(output(), "first\r\n");
  EndLine();
  ASSERT_EQ(platform().writes.size(), 2u);
  EXPECT_EQ(output(), "first\r\nsecond\r\n");
  EXPECT_EQ(CloseStandardChannels(), 0);
  EXPECT_EQ(platform().writes.size(), 2u) << "nothing left to write out";
}

TEST_F(Channel, AFullBufferIsWrittenOutAtOnceInEitherMode) {
  for (bool device : {false, true}) {
    Open(device);
    Write(std::string(TextBufferSize + 5, 'x'));
    ASSERT_EQ(platform().writes.size(), 1u);
    EXPECT_EQ(platform().writes[0].second, size_t{TextBufferSize});
    // The 5 characters past the full buffer stay behind as the start of the next fill.
    EXPECT_EQ(RunTime.StandardOutput.fill, 5);
  }
}

TEST_F(Channel, ShortWritesFailOnlyInFileMode) {
  struct Case {
    bool device;
    uint16_t error;
  };
  for (const Case c : {Case{false, platform::ShortWrite}, Case{true, 0}}) {
    Open(c.device);
    // The platform takes only 3 of the 7 bytes of "hello\r\n".
    platform().writeResults = {3};
    Write("hello");
    EndLine();
    // In file mode the write happens at the close, so its return value carries the error; in
    // device mode EndLine has already written.
    EXPECT_EQ(c.device ? RunTime.PendingIoError : CloseStandardChannels(), c.error);
  }
}

TEST_F(Channel, AFailedWriteIsStickyAndLaterOperationsDoNothing) {
  Open(true);
  platform().writeResults = {-EIO};
  Write("lost");
  EndLine();
  EXPECT_EQ(RunTime.PendingIoError, 162);
  Write("more");
  WriteSpaces(3);
  WriteTextField(Text("label"), 10);
  EndLine();
  EXPECT_EQ(platform().writes.size(), 1u);
  // Text written after the failure is dropped, not kept in the buffer.
  EXPECT_EQ(RunTime.StandardOutput.fill, 0);
}

TEST_F(Channel, CloseWritesOutWhateverTheStickyCodeSays) {
  Open(false);
  Write("report\r\n");
  RunTime.PendingIoError = 5; // a later file operation failed
  EXPECT_EQ(CloseStandardChannels(), 0);
  EXPECT_EQ(output(), "report\r\n");
  EXPECT_FALSE(RunTime.StandardOutput.open);
}

TEST_F(Channel, TextFieldsArePaddedOnTheLeftToTheWidth) {
  struct Case {
    int width;
    const char* bytes;
  };
  // A width up to the text's length adds nothing and cuts nothing; width 6 puts 6 - 3 = 3 spaces
  // in front.
  const Case cases[] = {{0, "abc"}, {2, "abc"}, {3, "abc"}, {6, "   abc"}};
  for (const Case& c : cases) {
    Open(false);
    WriteTextField(Text("abc"), c.width);
    CloseStandardChannels();
    EXPECT_EQ(output(), c.bytes) << c.width;
  }
}

TEST_F(Channel, TheModeFollowsTheDeviceQuery) {
  Open(true);
  EXPECT_EQ(RunTime.StandardOutput.mode, ChannelMode::Device);
  Open(false); // a file, a pipe, or a closed handle whose query fails
  EXPECT_EQ(RunTime.StandardOutput.mode, ChannelMode::File);
}
