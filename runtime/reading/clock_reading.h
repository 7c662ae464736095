// A clock reading as text, HH:MM:SS.hh (hours 00-23, minutes 00-59, seconds 00-59,
// hundredths 00-99): the form GENDATA_CLOCK takes and the library reads, and how a
// value that is not one is shown in a one-line message. Header-only and allocation-free:
// the run-time uses it at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace clock_reading {

inline constexpr std::size_t Length = 11; // HH:MM:SS.hh

struct Fields {
  uint8_t hours, minutes, seconds, hundredths;
};

// Two decimal digits at `text` no greater than `limit`; -1 otherwise.
constexpr int TwoDigits(const char* text, int limit) {
  if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return -1;
  const int value = (text[0] - '0') * 10 + (text[1] - '0');
  return value <= limit ? value : -1;
}

// Parses the `length` bytes at `text` as exactly HH:MM:SS.hh, nothing before or after.
constexpr bool Parse(const char* text, std::size_t length, Fields& fields) {
  if (length != Length || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
  const int hours = TwoDigits(text, 23);
  const int minutes = TwoDigits(text + 3, 59);
  const int seconds = TwoDigits(text + 6, 59);
  const int hundredths = TwoDigits(text + 9, 99);
  if (hours < 0 || minutes < 0 || seconds < 0 || hundredths < 0) return false;
  fields = Fields{static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes), static_cast<uint8_t>(seconds),
                  static_cast<uint8_t>(hundredths)};
  return true;
}

// A rejected value is shown up to ShownBytes bytes (then "..."), each byte in at most
// EscapedByteLength characters.
inline constexpr std::size_t ShownBytes = 64;
inline constexpr std::size_t EscapedByteLength = 4; // \xHH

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

} // namespace clock_reading
