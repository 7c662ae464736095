// The floating-point unit: the check that decides whether it is present and sets it up
// for the run, and sections of arithmetic that must not trap.
// An environment entry "87=" overrides the probe: a value starting with Y or y means
// present, anything else absent.
#include "runtime/runtime_state.h"

namespace {

// Where extended precision is always there, the probe always succeeds.
bool ProbeHardware() { return true; }

bool HardwarePresent() {
  for (const char* const* entry = platform::Environment(); *entry != nullptr; ++entry) {
    const char* text = *entry;
    if (text[0] == '8' && text[1] == '7' && text[2] == '=') {
      return text[3] == 'Y' || text[3] == 'y';
    }
  }
  return ProbeHardware();
}

} // namespace

void FloatingPointCheck() {
  if (!HardwarePresent()) {
    static constexpr char Message[] = "Numeric co-processor required\r\n";
    SystemWrite(1, Message, sizeof Message - 1);  // directly, not through the buffer
    FinishRun(UserBreakStatus, nullptr);
  }
  platform::SetFpuControl(x87::RunControl);
}

MaskedSection EnterMaskedArithmetic(uint16_t raisable) {
  const uint16_t saved = platform::FpuControl();
  const bool suitable = (saved & x87::PrecisionAndRounding) == (x87::MaskedControl & x87::PrecisionAndRounding) &&
                        (saved & raisable) == raisable;
  if (!suitable) platform::SetFpuControl(x87::MaskedControl);
  return MaskedSection{saved, !suitable};
}

void LeaveMaskedArithmetic(MaskedSection section) {
  if (!section.changed) return;
  // Flags first: restoring a control word that unmasks a raised flag would trap.
  platform::ClearFpuExceptions();
  platform::SetFpuControl(section.saved);
}
