#include "src/records.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace dtaview {

static_assert(std::numeric_limits<double>::is_iec559, "records are IEEE binary64");

namespace {

double load_le(const unsigned char* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  return std::bit_cast<double>(bits);
}

void store_le(double value, unsigned char* p) {
  auto bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i, bits >>= 8) p[i] = static_cast<unsigned char>(bits & 0xFF);
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Empty when the value is usable.
std::string non_finite(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+infinity" : "-infinity";
  return {};
}

}  // namespace

Decoded decode_records(std::span<const unsigned char> bytes) {
  Decoded out;
  if (bytes.empty()) {
    out.error = "file is empty (0 bytes); expected 16-byte records";
    return out;
  }
  if (const std::size_t extra = bytes.size() % RecordSize; extra != 0) {
    out.error = "size " + plural(bytes.size(), "byte", "bytes") +
                " is not a whole number of 16-byte records (" +
                plural(bytes.size() / RecordSize, "whole record", "whole records") + " and " +
                plural(extra, "byte", "bytes") + " left over)";
    return out;
  }
  out.records.reserve(bytes.size() / RecordSize);
  for (std::size_t at = 0; at < bytes.size(); at += RecordSize) {
    const Record r{load_le(&bytes[at]), load_le(&bytes[at + 8])};
    const std::string bad_x = non_finite(r.x);
    const std::string bad_y = non_finite(r.y);
    if (!bad_x.empty() || !bad_y.empty()) {
      out.records.clear();
      out.error = "record " + std::to_string(at / RecordSize + 1) + " (counting from 1): " +
                  (bad_x.empty() ? "y is " + bad_y : "x is " + bad_x);
      return out;
    }
    out.records.push_back(r);
  }
  return out;
}

std::vector<unsigned char> encode_records(std::span<const Record> records) {
  std::vector<unsigned char> bytes(records.size() * RecordSize);
  for (std::size_t i = 0; i < records.size(); ++i) {
    store_le(records[i].x, &bytes[i * RecordSize]);
    store_le(records[i].y, &bytes[i * RecordSize + 8]);
  }
  return bytes;
}

FileImage read_file(const std::string& path) {
  FileImage out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    out.error = std::string("cannot open: ") + std::strerror(errno);
    return out;
  }
  unsigned char buffer[65536];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    out.bytes.insert(out.bytes.end(), buffer, buffer + n);
    if (n < sizeof buffer) break;
  }
  // A directory opens fine and fails here, with EISDIR.
  if (std::ferror(f)) {
    out.error = std::string("read error: ") + std::strerror(errno);
    out.bytes.clear();
  }
  std::fclose(f);
  return out;
}

}  // namespace dtaview
