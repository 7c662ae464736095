// A double as the sample file holds it: IEEE 754 binary64, least significant byte first,
// whatever the byte order of the host. On a little-endian host the conversion is a plain
// copy of the 8 bytes; on a big-endian host it reverses them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a host whose byte order is neither little- nor big-endian");

struct LittleEndianDouble {
  uint8_t bytes[8];
};
static_assert(sizeof(LittleEndianDouble) == 8);

inline LittleEndianDouble ToLittleEndian(double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
  LittleEndianDouble stored;
  std::memcpy(stored.bytes, &bits, sizeof stored.bytes);
  return stored;
}

// The same form at a place in a byte buffer, both ways: what the readers of the file use.
inline void StoreLittleEndian(double value, uint8_t* bytes) {
  std::memcpy(bytes, ToLittleEndian(value).bytes, sizeof(LittleEndianDouble));
}
inline double FromLittleEndian(const uint8_t* bytes) {
  uint64_t bits;
  std::memcpy(&bits, bytes, sizeof bits);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
  return std::bit_cast<double>(bits);
}
