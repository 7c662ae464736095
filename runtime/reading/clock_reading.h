// A clock reading: the local time of day in hundredths of a second, the one type the
// platform's clock, GENDATA_CLOCK, the generator's seed, the replay and the library
// share. Its text form HH:MM:SS.hh (hours 00-23, minutes 00-59, seconds 00-59,
// hundredths 00-99), the seed's text form 0x%08X, the index of a reading in the day,
// and how a value that is not a reading is shown in a one-line message.
// Header-only and allocation-free: the run-time uses it at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace clock_reading {

// The fields of a reading. One decoded from a generator seed (OfSeed) holds any byte in
// each field; InRange tells a reading of the clock from such a one.
struct Reading {
  uint8_t hours;      // 0-23
  uint8_t minutes;    // 0-59
  uint8_t seconds;    // 0-59
  uint8_t hundredths; // 0-99, truncated from the sub-second part
  bool operator==(const Reading&) const = default;
};

inline constexpr int HoursPerDay = 24;
inline constexpr int MinutesPerHour = 60;
inline constexpr int SecondsPerMinute = 60;
inline constexpr int HundredthsPerSecond = 100;
// Readings in a day, 00:00:00.00 to 23:59:59.99.
inline constexpr long ReadingsPerDay =
    long{HoursPerDay} * MinutesPerHour * SecondsPerMinute * HundredthsPerSecond;
static_assert(ReadingsPerDay == 8'640'000);

// Each field with its name and the largest value a reading has in it, in the order the
// text form writes them.
struct Field {
  const char* name;
  unsigned value;
  unsigned limit;
};
inline constexpr std::size_t FieldCount = 4;
struct FieldList {
  Field fields[FieldCount];
};
constexpr FieldList FieldsOf(Reading r) {
  return {{{"hours", r.hours, HoursPerDay - 1},
           {"minutes", r.minutes, MinutesPerHour - 1},
           {"seconds", r.seconds, SecondsPerMinute - 1},
           {"hundredths", r.hundredths, HundredthsPerSecond - 1}}};
}

// The first field out of its range, or null when every field is in it.
constexpr const Field* FirstOutOfRange(const FieldList& list) {
  for (const Field& field : list.fields) {
    if (field.value > field.limit) return &field;
  }
  return nullptr;
}
constexpr bool InRange(Reading r) { return FirstOutOfRange(FieldsOf(r)) == nullptr; }

// The index of a reading in the day, 0 .. ReadingsPerDay - 1, and back. IndexOf takes a
// reading in range; AtIndex an index in that range.
constexpr long IndexOf(Reading r) {
  return ((long{r.hours} * MinutesPerHour + r.minutes) * SecondsPerMinute + r.seconds) * HundredthsPerSecond +
         r.hundredths;
}
constexpr Reading AtIndex(long index) {
  const auto hundredths = static_cast<uint8_t>(index % HundredthsPerSecond);
  index /= HundredthsPerSecond;
  const auto seconds = static_cast<uint8_t>(index % SecondsPerMinute);
  index /= SecondsPerMinute;
  const auto minutes = static_cast<uint8_t>(index % MinutesPerHour);
  const auto hours = static_cast<uint8_t>(index / MinutesPerHour);
  return {hours, minutes, seconds, hundredths};
}

// The generator's seed: seconds and hundredths in the high 16 bits, hours and minutes in
// the low 16, each pair as high byte and low byte. Every 32-bit value is the seed of
// exactly one set of fields (OfSeed), in range or not.
constexpr uint32_t SeedOf(Reading r) {
  const uint32_t high = static_cast<uint32_t>(r.seconds) * 256u + r.hundredths;
  const uint32_t low = static_cast<uint32_t>(r.hours) * 256u + r.minutes;
  return high * 65536u + low;
}
constexpr Reading OfSeed(uint32_t seed) {
  return {static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 24),
          static_cast<uint8_t>(seed >> 16)};
}

// A short text held in place, NUL-terminated.
inline constexpr std::size_t FieldDigits = 3;                  // a byte in decimal, at most
inline constexpr std::size_t TextCapacity = FieldCount * FieldDigits + (FieldCount - 1); // 255:255:255.255
struct Text {
  char chars[TextCapacity + 1];
  std::size_t length;
  constexpr std::string_view view() const { return {chars, length}; }
  constexpr const char* c_str() const { return chars; }
};

// HH:MM:SS.hh; a field out of range takes the digits it needs (24:00:00.00, 00:00:00.100).
inline constexpr std::size_t Length = 11;
constexpr Text TextOf(Reading r) {
  Text text{};
  constexpr char Separators[FieldCount] = {':', ':', '.', '\0'};
  const FieldList list = FieldsOf(r);
  for (std::size_t i = 0; i < FieldCount; ++i) {
    const unsigned value = list.fields[i].value;
    if (value >= 100) text.chars[text.length++] = static_cast<char>('0' + value / 100);
    text.chars[text.length++] = static_cast<char>('0' + value / 10 % 10);
    text.chars[text.length++] = static_cast<char>('0' + value % 10);
    if (Separators[i] != '\0') text.chars[text.length++] = Separators[i];
  }
  text.chars[text.length] = '\0';
  return text;
}

// A seed as 0x and eight upper-case hexadecimal digits.
inline constexpr std::size_t SeedTextLength = 10;
static_assert(SeedTextLength <= TextCapacity);
constexpr Text SeedTextOf(uint32_t seed) {
  constexpr char Hex[] = "0123456789ABCDEF";
  Text text{};
  text.chars[0] = '0';
  text.chars[1] = 'x';
  for (std::size_t i = 0; i < 8; ++i) text.chars[2 + i] = Hex[(seed >> (28 - 4 * i)) & 0xF];
  text.length = SeedTextLength;
  text.chars[text.length] = '\0';
  return text;
}

// What a message expects in place of a value that is not a reading.
inline constexpr char Expected[] =
    "HH:MM:SS.hh (hours 00-23, minutes 00-59, seconds 00-59, hundredths 00-99)";

// Two decimal digits at `text` no greater than `limit`; -1 otherwise.
constexpr int TwoDigits(const char* text, unsigned limit) {
  if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return -1;
  const int value = (text[0] - '0') * 10 + (text[1] - '0');
  return static_cast<unsigned>(value) <= limit ? value : -1;
}

// Parses the `length` bytes at `text` as exactly HH:MM:SS.hh, nothing before or after; a
// reading parsed is in range.
constexpr bool Parse(const char* text, std::size_t length, Reading& reading) {
  if (length != Length || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
  const FieldList limits = FieldsOf({});
  int values[FieldCount] = {};
  for (std::size_t i = 0; i < FieldCount; ++i) {
    values[i] = TwoDigits(text + 3 * i, limits.fields[i].limit);
    if (values[i] < 0) return false;
  }
  reading = Reading{static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]),
                    static_cast<uint8_t>(values[2]), static_cast<uint8_t>(values[3])};
  return true;
}

// A rejected value is shown up to ShownBytes bytes, each byte in at most
// EscapedByteLength characters, then Cut when there are more.
inline constexpr std::size_t ShownBytes = 64;
inline constexpr std::size_t EscapedByteLength = 4; // \xHH
inline constexpr char Cut[] = "...";
inline constexpr std::size_t ShownCapacity = ShownBytes * EscapedByteLength + (sizeof Cut - 1);

// Writes `byte` at `out` as a message shows it and returns how many characters that
// took: printable ASCII as it is; quote, backslash and every other byte as \xHH, so that
// no control character reaches the terminal and the line stays one line.
constexpr std::size_t ShowByte(unsigned char byte, char* out) {
  constexpr char Hex[] = "0123456789ABCDEF";
  if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  out[0] = '\\';
  out[1] = 'x';
  out[2] = Hex[byte >> 4];
  out[3] = Hex[byte & 0xF];
  return EscapedByteLength;
}

// Writes at `out` (room for ShownCapacity characters) the value of `length` bytes at
// `text` as a message shows it: its first ShownBytes bytes, each as ShowByte shows it,
// then Cut when it has more. Returns how many characters that took. A caller that does
// not know the whole length may pass any length above ShownBytes for a longer value.
constexpr std::size_t ShowValue(const char* text, std::size_t length, char* out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < length && i < ShownBytes; ++i) n += ShowByte(static_cast<unsigned char>(text[i]), out + n);
  if (length > ShownBytes) {
    for (const char* c = Cut; *c != '\0'; ++c) out[n++] = *c;
  }
  return n;
}

} // namespace clock_reading
