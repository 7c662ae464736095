// A data file is a bare sequence of 16-byte records: x then y, each a little-endian
// IEEE binary64. No header, no trailer.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace dtaview {

inline constexpr std::size_t RecordSize = 16;

struct Record {
  double x;
  double y;
};

// Either records or a one-line description of what is wrong (never both). Record numbers
// in messages count from 1, as the table does.
struct Decoded {
  std::vector<Record> records;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Accepts any non-zero whole number of records whose values are all finite.
Decoded decode_records(std::span<const unsigned char> bytes);

std::vector<unsigned char> encode_records(std::span<const Record> records);

struct FileImage {
  std::vector<unsigned char> bytes;
  std::string error;  // "cannot open: ..." or "read error: ...", without the path
  bool ok() const { return error.empty(); }
};

FileImage read_file(const std::string& path);

}  // namespace dtaview
