// System calls as the run-time sees them: a user break that arrived before or during a
// call ends the run; a call interrupted before it transferred anything is made again.
#include <cerrno>

#include "runtime/platform.h"
#include "runtime/runtime_state.h"

// A break while the run is already ending changes nothing: that path writes out the
// buffered text and ends with the status it has.
void PollUserBreak() {
  if (platform::TakeUserBreak() && !RunEnd.entered) FinishRun(UserBreakStatus, nullptr);
}

namespace {
long Finish(long result) {
  return result >= 0 ? result : -static_cast<long>(ErrorNumberFromErrno(static_cast<int>(-result)));
}
} // namespace

long SystemWrite(int handle, const void* bytes, long count) {
  long result;
  do {
    PollUserBreak();
    result = platform::Write(handle, bytes, static_cast<size_t>(count));
    PollUserBreak();
  } while (result == -EINTR);
  return Finish(result);
}

long SystemCreate(const char* name) {
  long result;
  do {
    PollUserBreak();
    result = platform::CreateFile(name);
    PollUserBreak();
  } while (result == -EINTR);
  return Finish(result);
}

long SystemClose(int handle) {
  PollUserBreak();
  long result = platform::Close(handle);
  PollUserBreak();
  // After EINTR the handle is released all the same; making the call again could close
  // a handle opened since.
  if (result == -EINTR) result = 0;
  return Finish(result);
}
