// GENDATA_CLOCK=HH:MM:SS.hh: a run at a chosen clock reading, so that any data set can be
// made again. The entry, when present, replaces the platform's local time of day as the
// seed's source; the time zone and the real clock then play no part. An entry that is not
// exactly that form ends the run at start-up: falling back to the clock would hand the
// user another data set than the one asked for.
#include "runtime/runtime_state.h"

ClockSetting ClockOverride;

namespace {

constexpr char EntryName[] = "GENDATA_CLOCK=";
constexpr int EntryNameLength = sizeof EntryName - 1;
constexpr int ReadingLength = 11; // HH:MM:SS.hh

// The first entry of that exact name, or null.
const char* FindEntry() {
  for (const char* const* entry = platform::Environment(); *entry != nullptr; ++entry) {
    int n = 0;
    while (n < EntryNameLength && (*entry)[n] == EntryName[n]) ++n;
    if (n == EntryNameLength) return *entry + EntryNameLength;
  }
  return nullptr;
}

// Two decimal digits at `text` no greater than `limit`; -1 otherwise.
int TwoDigits(const char* text, int limit) {
  if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return -1;
  const int value = (text[0] - '0') * 10 + (text[1] - '0');
  return value <= limit ? value : -1;
}

// Parses exactly HH:MM:SS.hh, nothing before or after it.
bool ParseReading(const char* text, platform::TimeOfDay& reading) {
  for (int i = 0; i < ReadingLength; ++i) {
    if (text[i] == '\0') return false;
  }
  if (text[ReadingLength] != '\0' || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
  const int hours = TwoDigits(text, 23);
  const int minutes = TwoDigits(text + 3, 59);
  const int seconds = TwoDigits(text + 6, 59);
  const int hundredths = TwoDigits(text + 9, 99);
  if (hours < 0 || minutes < 0 || seconds < 0 || hundredths < 0) return false;
  reading = platform::TimeOfDay{static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes),
                                static_cast<uint8_t>(seconds), static_cast<uint8_t>(hundredths)};
  return true;
}

// The message, built in a fixed buffer: the lead, the value quoted (printable ASCII as it
// is; quote, backslash and every other byte as \xHH, so no control character reaches
// the terminal and the line stays one line), cut after ShownBytes bytes, then the tail.
constexpr char Lead[] = "gendata: GENDATA_CLOCK=\"";
constexpr char Cut[] = "...";
constexpr char Tail[] = "\" is not a clock reading; expected HH:MM:SS.hh (hours 00-23, "
                        "minutes 00-59, seconds 00-59, hundredths 00-99)\r\n";
constexpr int ShownBytes = 64;
constexpr int EscapedByteLength = 4; // \xHH
constexpr int MessageCapacity =
    (sizeof Lead - 1) + ShownBytes * EscapedByteLength + (sizeof Cut - 1) + (sizeof Tail - 1);

int Append(char* message, int n, const char* text) {
  while (*text != '\0') message[n++] = *text++;
  return n;
}

int ComposeMessage(char (&message)[MessageCapacity], const char* value) {
  constexpr char Hex[] = "0123456789ABCDEF";
  int n = Append(message, 0, Lead);
  int shown = 0;
  for (; value[shown] != '\0' && shown < ShownBytes; ++shown) {
    const auto byte = static_cast<unsigned char>(value[shown]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      message[n++] = static_cast<char>(byte);
    } else {
      message[n++] = '\\';
      message[n++] = 'x';
      message[n++] = Hex[byte >> 4];
      message[n++] = Hex[byte & 0xF];
    }
  }
  if (value[shown] != '\0') n = Append(message, n, Cut);
  return Append(message, n, Tail);
}

} // namespace

void ReadClockSetting() {
  const char* value = FindEntry();
  if (value == nullptr) return;
  if (ParseReading(value, ClockOverride.reading)) {
    ClockOverride.set = true;
    return;
  }
  char message[MessageCapacity];
  const int length = ComposeMessage(message, value);
  constexpr int ErrorHandle = 2;
  SystemWrite(ErrorHandle, message, length); // its failure cannot be reported anywhere
  FinishRun(ClockSettingStatus, nullptr);
}
