// GENDATA_CLOCK=HH:MM:SS.hh: a run at a chosen clock reading, so that any data set can be
// made again. The entry, when present, replaces the platform's local time of day as the
// seed's source; the time zone and the real clock then play no part. An entry that is not
// exactly that form ends the run at start-up: falling back to the clock would hand the
// user another data set than the one asked for.
#include "runtime/reading/clock_reading.h"
#include "runtime/runtime_state.h"

namespace {

constexpr char EntryName[] = "GENDATA_CLOCK=";
constexpr int EntryNameLength = sizeof EntryName - 1;

// The first entry of that exact name, or null.
const char* FindEntry() {
  for (const char* const* entry = platform::Environment(); *entry != nullptr; ++entry) {
    int n = 0;
    while (n < EntryNameLength && (*entry)[n] == EntryName[n]) ++n;
    if (n == EntryNameLength) return *entry + EntryNameLength;
  }
  return nullptr;
}

// Parses exactly HH:MM:SS.hh, nothing before or after it (`text` ends with a NUL).
bool ParseReading(const char* text, clock_reading::Reading& reading) {
  std::size_t length = 0;
  while (length <= clock_reading::Length && text[length] != '\0') ++length;
  return clock_reading::Parse(text, length, reading);
}

// The message, built in a fixed buffer: the lead, the value as clock_reading::ShowValue
// shows it, then the tail around the form expected.
constexpr char Lead[] = "gendata: GENDATA_CLOCK=\"";
constexpr char Tail[] = "\" is not a clock reading; expected ";
constexpr char LineEnd[] = "\r\n";
constexpr std::size_t MessageCapacity = (sizeof Lead - 1) + clock_reading::ShownCapacity + (sizeof Tail - 1) +
                                        (sizeof clock_reading::Expected - 1) + (sizeof LineEnd - 1);

std::size_t Append(char* message, std::size_t n, const char* text) {
  while (*text != '\0') message[n++] = *text++;
  return n;
}

std::size_t ComposeMessage(char (&message)[MessageCapacity], const char* value) {
  std::size_t n = Append(message, 0, Lead);
  // Enough of its length to tell whether it is cut.
  std::size_t length = 0;
  while (length <= clock_reading::ShownBytes && value[length] != '\0') ++length;
  n += clock_reading::ShowValue(value, length, message + n);
  n = Append(message, n, Tail);
  n = Append(message, n, clock_reading::Expected);
  return Append(message, n, LineEnd);
}

} // namespace

void ReadClockSetting() {
  const char* value = FindEntry();
  if (value == nullptr) return;
  if (ParseReading(value, RunTime.ClockOverride.reading)) {
    RunTime.ClockOverride.set = true;
    return;
  }
  char message[MessageCapacity];
  const std::size_t length = ComposeMessage(message, value);
  constexpr int ErrorHandle = 2;
  SystemWrite(ErrorHandle, message, static_cast<long>(length)); // its failure cannot be reported anywhere
  FinishRun(ClockSettingStatus, nullptr);
}
