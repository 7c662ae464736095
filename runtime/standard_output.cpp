// The text channel on handle 1 and the (never read) channel on handle 0.
//
// Invariant: 0 <= fill < TextBufferSize between operations; a full buffer is written out
// at once. Every text operation does nothing while PendingIoError is set.
#include "runtime/runtime_state.h"

namespace {

// Hands the buffered bytes to the system in one call and empties the buffer. Returns
// the error number of a failed or (in file mode) short write, else 0.
//
// The bytes count as held until the call has been made: a break or request acted on
// before it ends the run through FinishRun, whose own write-out sends them; one that
// arrived during it is acted on only once the buffer is empty, so nothing goes twice.
uint16_t WriteOut() {
  const long count = RunTime.StandardOutput.fill;
  if (count == 0) return 0;
  const IoResult result = SystemWrite(StandardOutputHandle, RunTime.StandardOutput.buffer, count);
  RunTime.StandardOutput.fill = 0;
  PollEndRequests();
  if (result.errorNumber != 0) return result.errorNumber;
  // A device may take less than it was given; a file or pipe may not.
  if (result.value < count && RunTime.StandardOutput.mode == ChannelMode::File) return platform::ShortWrite;
  return 0;
}

void Put(char c) {
  RunTime.StandardOutput.buffer[RunTime.StandardOutput.fill++] = c;
  if (RunTime.StandardOutput.fill == TextBufferSize) RunTime.PendingIoError = WriteOut();
}

} // namespace

// Standard input is inherited and never read: opening and closing its channel takes no
// system call and leaves nothing to record.
void OpenStandardChannels() {
  RunTime.StandardOutput.mode =
      platform::IsCharacterDevice(StandardOutputHandle) ? ChannelMode::Device : ChannelMode::File;
  RunTime.StandardOutput.fill = 0;
  RunTime.StandardOutput.open = true;
}

uint16_t CloseStandardChannels() {
  if (!RunTime.StandardOutput.open) return 0;
  // Written out whatever the sticky code says, so the report precedes any message.
  const uint16_t error = WriteOut();
  RunTime.StandardOutput.open = false;
  return error;
}

void WriteSpaces(int count) {
  for (int i = 0; i < count && RunTime.PendingIoError == 0; ++i) Put(' ');
}

void WriteCharacters(const char* chars, int count) {
  for (int i = 0; i < count && RunTime.PendingIoError == 0; ++i) Put(chars[i]);
}

void WriteTextField(TextView text, int width) {
  if (width > text.length) WriteSpaces(width - text.length);
  WriteCharacters(text.chars, text.length);
}

void EndLine() {
  WriteCharacters("\r\n", 2);
  if (RunTime.PendingIoError == 0 && RunTime.StandardOutput.mode == ChannelMode::Device) {
    RunTime.PendingIoError = WriteOut();
  }
}
