#include "replay/binding/replay_platform.h"

#include "runtime/state/program_wide.h"
#include "runtime/unit/unit_control.h"
#include "runtime/x87/x87_format.h"

namespace dtaview::replay {

namespace {

constexpr int OutputHandle = 1;
// The handle every create returns: the run creates one file, and a handle is never one
// of the standard handles 0-2.
constexpr int DataFileHandle = 3;
// The one failure reason: a write or close on a handle the replay never gave out
// (platform::InvalidHandle).
constexpr platform::OsError NotAHandle{1};

// The binding's program-wide state, all of it: set afresh as a whole by each session.
struct State {
  clock_reading::Reading clock;
  std::uint16_t control;  // the word the run believes the unit has
  Capture capture;
};

GENDATA_PROGRAM_WIDE State state;

platform::CallResult succeeded(long value) { return {value, platform::OsError::None}; }

}  // namespace

Session::Session(clock_reading::Reading clock) : caller_control_(unit::Control()) {
  // As the unit comes out of reset, for the run and for the unit itself; the capture empty.
  state = State{clock, x87::MaskedControl, {}};
  unit::SetControl(x87::MaskedControl);
}

Session::~Session() {
  // Flags first: the caller's word may unmask one that the replay raised.
  unit::ClearExceptions();
  unit::SetControl(caller_control_);
  unit::SetTrapHandler(nullptr);
}

const Capture& Session::capture() const { return state.capture; }

}  // namespace dtaview::replay

namespace platform {

using dtaview::replay::state;

clock_reading::Reading ReadClock() { return state.clock; }

uint16_t ErrorNumberOf(OsError) { return InvalidHandle; }

bool Interrupted(OsError) { return false; }

CallResult Write(int handle, const void* bytes, size_t count) {
  std::string* sink = handle == dtaview::replay::OutputHandle ? &state.capture.standard_output
                      : handle == dtaview::replay::DataFileHandle ? &state.capture.data_file
                                                                  : nullptr;
  if (sink == nullptr) return {-1, dtaview::replay::NotAHandle};
  sink->append(static_cast<const char*>(bytes), count);
  return dtaview::replay::succeeded(static_cast<long>(count));
}

CallResult OpenFile(const char*) { return dtaview::replay::succeeded(dtaview::replay::DataFileHandle); }

// The replayed run is the only writer of its capture.
CallResult LockFile(int handle) {
  if (handle != dtaview::replay::DataFileHandle) return {-1, dtaview::replay::NotAHandle};
  return dtaview::replay::succeeded(0);
}

CallResult TruncateFile(int handle) {
  if (handle != dtaview::replay::DataFileHandle) return {-1, dtaview::replay::NotAHandle};
  state.capture.data_file.clear();
  return dtaview::replay::succeeded(0);
}

CallResult Close(int handle) {
  if (handle != dtaview::replay::DataFileHandle) return {-1, dtaview::replay::NotAHandle};
  return dtaview::replay::succeeded(0);
}

// The data file and handle 1 are two captures.
bool SameFile(int, int) { return false; }

// Handle 1 is a file, not a device: the report reaches it in one write when the run
// ends, as when gendata's output is redirected.
bool IsCharacterDevice(int) { return false; }

// No entry 87 (the unit is present) and no GENDATA_CLOCK (the clock is read).
const char* const* Environment() {
  static const char* const none[] = {nullptr};
  return none;
}

void InstallHandlers(ArithmeticFaultHandler) {}
void RestoreHandlers() {}
bool TakeUserBreak() { return false; }
bool TakeTerminationRequest() { return false; }
// Never called: no request arrives (TakeTerminationRequest is always false).
[[noreturn]] void EndAsRequested() { throw dtaview::replay::RunEnded{-1}; }

uint32_t CodeOffset(const void*) { return 0; }

uint16_t FpuControl() { return state.control; }

// Recorded, not applied: the session holds the unit at the masked word, which computes
// as the run's does.
void SetFpuControl(uint16_t control) { state.control = control; }

void ClearFpuExceptions() { unit::ClearExceptions(); }

[[noreturn]] void Exit(int status) { throw dtaview::replay::RunEnded{status}; }

}  // namespace platform
