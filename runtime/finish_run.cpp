// The single path by which every run ends: normal end, run-time error, user break,
// termination request, missing floating-point unit. Written once, in order; a second
// entry (a fault while ending) goes straight to the end first recorded. A break or a
// request that arrives while ending does not enter it again (PollEndRequests).
#include "runtime/runtime_state.h"

namespace {

constexpr char Lead[] = "Runtime error ";
constexpr char At[] = " at ";
// "Runtime error NNN at XXXX:YYYY." CR LF.
constexpr int MessageLength = (sizeof Lead - 1) + 3 + (sizeof At - 1) + 4 + 1 + 4 + 1 + 2;

constexpr void PutHex4(char* out, uint16_t value) {
  constexpr char Digits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i, value >>= 4) out[i] = Digits[value & 0xF];
}

constexpr int ComposeMessage(char (&message)[MessageLength], uint8_t code, ErrorLocation location) {
  int n = 0;
  for (char c : Lead) if (c) message[n++] = c;
  message[n++] = static_cast<char>('0' + code / 100);
  message[n++] = static_cast<char>('0' + code / 10 % 10);
  message[n++] = static_cast<char>('0' + code % 10);
  for (char c : At) if (c) message[n++] = c;
  PutHex4(message + n, location.first);
  n += 4;
  message[n++] = ':';
  PutHex4(message + n, location.second);
  n += 4;
  message[n++] = '.';
  message[n++] = '\r';
  message[n++] = '\n';
  return n;
}

// The message fills its buffer exactly; a write past its end would not be a constant.
static_assert([] {
  char message[MessageLength]{};
  return ComposeMessage(message, 255, ErrorLocation{0xFFFF, 0xFFFF});
}() == MessageLength);

// The end recorded first: a termination request's signal, or the exit status. The
// handlers that were in force before start-up go back first; the platform holds off a
// break or a request from there to the end of the process, so one that arrives while
// they go back changes nothing either.
[[noreturn]] void EndProcess() {
  platform::RestoreHandlers();
  if (RunTime.RunEnd.byRequest) platform::EndAsRequested();
  platform::Exit(RunTime.RunEnd.status & 0xFF);
}

[[noreturn]] void EndRun(uint16_t status, const ErrorLocation* location, bool byRequest) {
  if (RunTime.RunEnd.entered) EndProcess();
  RunTime.RunEnd.entered = true;

  // 1. Record the status and the location.
  RunTime.RunEnd.byRequest = byRequest;
  RunTime.RunEnd.status = status;
  RunTime.RunEnd.hasLocation = location != nullptr;
  if (location != nullptr) RunTime.RunEnd.location = *location;

  // 2. Close the standard channels. A failed write-out loses the report, so a run that
  // was ending normally ends with that failure instead of reporting success. (An end by
  // request reports nothing: its signal tells the parent what ended the run.)
  const uint16_t writeOutError = CloseStandardChannels();
  if (writeOutError != 0 && RunTime.RunEnd.status == 0 && !RunTime.RunEnd.byRequest) {
    RunTime.RunEnd.status = writeOutError;
    RunTime.RunEnd.hasLocation = true;
    RunTime.RunEnd.location = FinalWriteOutSite;
  }

  // 3. The message, unbuffered, one character at a time; its failures go unreported.
  // The program's handlers are still in force: a break or a request that arrives now is
  // only recorded (the run is ending, nothing consults it), and a second one ends the
  // process at once, as during the write-out. Broken pipes and file size limits are
  // ignored, so a message meeting a pipe whose reader has gone fails as a write instead
  // of ending the process and losing the run's status.
  if (RunTime.RunEnd.hasLocation) {
    char message[MessageLength];
    const int length = ComposeMessage(message, static_cast<uint8_t>(RunTime.RunEnd.status), RunTime.RunEnd.location);
    for (int i = 0; i < length; ++i) {
      while (platform::Interrupted(platform::Write(StandardOutputHandle, message + i, 1).error)) {
      }
    }
  }

  // 4. End the process; EndProcess first puts back the handlers in force before start-up.
  EndProcess();
}

} // namespace

void FinishRun(uint16_t status, const ErrorLocation* location) { EndRun(status, location, false); }

void FinishOnRequest() { EndRun(0, nullptr, true); }

void FailWithRuntimeError(uint16_t code, ErrorLocation location) { FinishRun(code, &location); }
