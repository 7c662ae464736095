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
bool ParseReading(const char* text, platform::TimeOfDay& reading) {
  std::size_t length = 0;
  while (length <= clock_reading::Length && text[length] != '\0') ++length;
  clock_reading::Fields fields{};
  if (!clock_reading::Parse(text, length, fields)) return false;
  reading = platform::TimeOfDay{fields.hours, fields.minutes, fields.seconds, fields.hundredths};
  return true;
}

// The message, built in a fixed buffer: the lead, the value as clock_reading::ShowByte
// shows it, cut after ShownBytes bytes, then the tail.
constexpr char Lead[] = "gendata: GENDATA_CLOCK=\"";
constexpr char Cut[] = "...";
constexpr char Tail[] = "\" is not a clock reading; expected HH:MM:SS.hh (hours 00-23, "
                        "minutes 00-59, seconds 00-59, hundredths 00-99)\r\n";
constexpr int ShownBytes = static_cast<int>(clock_reading::ShownBytes);
constexpr int EscapedByteLength = static_cast<int>(clock_reading::EscapedByteLength);
constexpr int MessageCapacity =
    (sizeof Lead - 1) + ShownBytes * EscapedByteLength + (sizeof Cut - 1) + (sizeof Tail - 1);

int Append(char* message, int n, const char* text) {
  while (*text != '\0') message[n++] = *text++;
  return n;
}

int ComposeMessage(char (&message)[MessageCapacity], const char* value) {
  int n = Append(message, 0, Lead);
  int shown = 0;
  for (; value[shown] != '\0' && shown < ShownBytes; ++shown) {
    n += static_cast<int>(clock_reading::ShowByte(static_cast<unsigned char>(value[shown]), message + n));
  }
  if (value[shown] != '\0') n = Append(message, n, Cut);
  return Append(message, n, Tail);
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
  const int length = ComposeMessage(message, value);
  constexpr int ErrorHandle = 2;
  SystemWrite(ErrorHandle, message, length); // its failure cannot be reported anywhere
  FinishRun(ClockSettingStatus, nullptr);
}
