/*
 * Implements the platform functions for unit tests on top of one shared state object, with no
 * system calls made. A test calls Reset, scripts results and pending events in the returned
 * object, runs the code under test and then reads back what was recorded. Calls that can fail log
 * their arguments first, then take the next scripted result or a successful default, and AsCall
 * turns that into a CallResult. Ending the process is a thrown ProcessExit, so control returns to
 * the test.
 */
#include "tests/fake_platform.h"

#include <cerrno>
#include <cstring>

namespace fake {
namespace {
Platform state;
std::vector<const char*> environ;
// Starts above the standard handles 0 to 2.
int nextHandle = 3;

long Take(std::deque<long>& script, long otherwise) {
  if (script.empty()) return otherwise;
  long result = script.front();
  script.pop_front();
  return result;
}

// A scripted result: >= 0 the value, < 0 the negated errno.
platform::CallResult AsCall(long scripted) {
  // For example, a scripted -EINTR becomes value -1 with error EINTR, which Interrupted then
  // recognises.
  if (scripted >= 0) return platform::CallResult{scripted, platform::OsError::None};
  return platform::CallResult{-1, static_cast<platform::OsError>(-scripted)};
}
} // namespace

Platform& Reset() {
  // Assigns in place, so references from earlier Reset or Current calls stay valid but see the
  // fresh state.
  state = Platform{};
  nextHandle = 3;
  return state;
}

Platform& Current() { return state; }

} // namespace fake

namespace platform {

clock_reading::Reading ReadClock() { return fake::state.clock; }

bool Interrupted(OsError error) { return error == static_cast<OsError>(EINTR); }

CallResult Write(int handle, const void* bytes, size_t count) {
  fake::state.writes.emplace_back(handle, count);
  long result = fake::Take(fake::state.writeResults, static_cast<long>(count));
  // Keeps only the accepted part: a scripted 8 for a 36-byte write stores the first 8 bytes. The
  // handle bound matches the size of the output array.
  if (result > 0 && handle >= 0 && handle < 8) {
    fake::state.output[handle].append(static_cast<const char*>(bytes),
                                      static_cast<size_t>(result));
  }
  // Failed and short writes count too. Equality raises each flag once, before the matching call
  // returns; -1 never matches.
  const int made = static_cast<int>(fake::state.writes.size());
  if (made == fake::state.breakAfterWrites) fake::state.breakPending = true;
  if (made == fake::state.requestAfterWrites) fake::state.requestPending = true;
  return fake::AsCall(result);
}

CallResult OpenFile(const char* name) {
  fake::state.opened.emplace_back(name);
  // The default handle is used up even when a scripted result replaces it: after one scripted
  // failure, the next unscripted open gives 4.
  return fake::AsCall(fake::Take(fake::state.openResults, fake::nextHandle++));
}

CallResult LockFile(int handle) {
  // Logged before the result is known, so a failed attempt also counts as the last lock in
  // TruncateFile.
  fake::state.locked.push_back(handle);
  const long result = fake::Take(fake::state.lockResults, 0);
  if (result == -EINTR && fake::state.breakWhileLocking) fake::state.breakPending = true;
  return fake::AsCall(result);
}

CallResult TruncateFile(int handle) {
  // Cut only under the lock.
  fake::state.truncatedLocked.push_back(!fake::state.locked.empty() && fake::state.locked.back() == handle);
  fake::state.truncated.push_back(handle);
  return fake::AsCall(fake::Take(fake::state.truncateResults, 0));
}

CallResult Close(int handle) {
  fake::state.closed.push_back(handle);
  return fake::AsCall(fake::Take(fake::state.closeResults, 0));
}

bool SameFile(int first, int second) {
  const int output = fake::state.outputFileHandle;
  return output >= 0 && ((first == output && second == 1) || (first == 1 && second == output));
}

bool IsCharacterDevice(int) { return fake::state.characterDevice; }

const char* const* Environment() {
  fake::environ.clear();
  // The pointers refer to strings in the state, so they hold only until the entries change or this
  // is called again.
  for (const std::string& entry : fake::state.environment) fake::environ.push_back(entry.c_str());
  fake::environ.push_back(nullptr);
  return fake::environ.data();
}

void InstallHandlers(ArithmeticFaultHandler onArithmeticFault) {
  fake::state.handlersInstalled = true;
  fake::state.arithmeticFaultHandler = onArithmeticFault;
}
void RestoreHandlers() {
  // Later calls leave the count from the first restore untouched.
  if (!fake::state.handlersRestored) fake::state.writesAtRestore = static_cast<int>(fake::state.writes.size());
  fake::state.handlersRestored = true;
}

bool TakeUserBreak() {
  const bool pending = fake::state.breakPending;
  fake::state.breakPending = false;
  return pending;
}

bool TakeTerminationRequest() {
  const bool pending = fake::state.requestPending;
  fake::state.requestPending = false;
  return pending;
}

void EndAsRequested() { throw fake::ProcessExit{-1, true}; }

// Code has no fixed place in a test binary: the offset is scripted.
uint32_t CodeOffset(const void*) { return fake::state.codeOffset; }

uint16_t FpuControl() { return fake::state.fpuControl; }
void SetFpuControl(uint16_t control) {
  fake::state.fpuControl = control;
  fake::state.fpuEvents.push_back({fake::FpuEvent::Kind::SetControl, control});
}
void ClearFpuExceptions() { fake::state.fpuEvents.push_back({fake::FpuEvent::Kind::ClearExceptions, 0}); }

void Exit(int status) { throw fake::ProcessExit{status, false}; }

} // namespace platform
