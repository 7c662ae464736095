// System calls as the run-time sees them: a user break or a termination request that
// arrived before or during a call ends the run; a call interrupted before it transferred
// anything is made again. Failures leave here as the program's error numbers, never as
// the platform's reasons.
#include "runtime/runtime_state.h"

// A break or request while the run is already ending changes nothing: that path writes
// out the buffered text and ends with the status it has. (The platform has given the
// signal its default action by then, so a second one ends the process at once.)
void PollEndRequests() {
  if (platform::TakeTerminationRequest() && !RunTime.RunEnd.entered) FinishOnRequest();
  if (platform::TakeUserBreak() && !RunTime.RunEnd.entered) FinishRun(UserBreakStatus, nullptr);
}

namespace {

IoResult Finish(platform::CallResult result) {
  if (result.error == platform::OsError::None) return IoResult{result.value, 0};
  return IoResult{-1, platform::ErrorNumberOf(result.error)};
}

// Makes `call` until it is not interrupted, acting on what arrived before each try.
template <typename Call>
platform::CallResult Uninterrupted(Call call) {
  for (;;) {
    PollEndRequests();
    const platform::CallResult result = call();
    if (!platform::Interrupted(result.error)) return result;
  }
}

} // namespace

IoResult SystemWrite(int handle, const void* bytes, long count) {
  return Finish(Uninterrupted([&] { return platform::Write(handle, bytes, static_cast<size_t>(count)); }));
}

IoResult SystemOpen(const char* name) {
  const platform::CallResult result = Uninterrupted([&] { return platform::OpenFile(name); });
  PollEndRequests();
  return Finish(result);
}

IoResult SystemLock(int handle) {
  const platform::CallResult result = Uninterrupted([&] { return platform::LockFile(handle); });
  PollEndRequests();
  return Finish(result);
}

IoResult SystemTruncate(int handle) {
  const platform::CallResult result = Uninterrupted([&] { return platform::TruncateFile(handle); });
  PollEndRequests();
  return Finish(result);
}

IoResult SystemClose(int handle) {
  PollEndRequests();
  platform::CallResult result = platform::Close(handle);
  PollEndRequests();
  // After an interrupted close the handle is released all the same; making the call
  // again could close a handle opened since.
  if (platform::Interrupted(result.error)) result = platform::CallResult{0, platform::OsError::None};
  return Finish(result);
}
