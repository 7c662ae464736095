/*
 * Turns 16-byte little-endian records into Record values and back, and words the errors for bad
 * input. decode_records settles the size first, then feeds a RecordReader, which stops through
 * reject at a non-finite value. encode_records writes any value as it is, finite or not.
 */
#include "src/records.h"

#include <bit>
#include <cmath>
#include <limits>

namespace dtaview {

static_assert(std::numeric_limits<double>::is_iec559, "records are IEEE binary64");

namespace {

void store_le(double value, unsigned char* p) {
  auto bits = std::bit_cast<std::uint64_t>(value);
  // Shifting makes the order independent of the host's: 1.0 (0x3FF0000000000000) gives six zero
  // bytes, then F0, 3F.
  for (int i = 0; i < 8; ++i, bits >>= 8) p[i] = static_cast<unsigned char>(bits & 0xFF);
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Empty when the value is usable.
const char* non_finite(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+infinity" : "-infinity";
  return "";
}

}  // namespace

std::string size_error(std::uint64_t bytes) {
  if (bytes == 0) return "file is empty (0 bytes); expected 16-byte records";
  // 40 bytes give 2 whole records and 8 bytes left over.
  if (const std::uint64_t extra = bytes % RecordSize; extra != 0) {
    return "size " + plural(bytes, "byte", "bytes") +
           " is not a whole number of 16-byte records (" +
           plural(bytes / RecordSize, "whole record", "whole records") + " and " +
           plural(extra, "byte", "bytes") + " left over)";
  }
  return {};
}

bool RecordReader::reject(const Record& r) {
  const std::string bad_x = non_finite(r.x);
  // records_ counts accepted records only, so the rejected one is the next number. When both
  // values are bad, only x is named.
  error_ = "record " + std::to_string(records_ + 1) + " (counting from 1): " +
           (bad_x.empty() ? std::string("y is ") + non_finite(r.y) : "x is " + bad_x);
  return false;
}

bool RecordReader::finish() {
  error_ = size_error(bytes_);
  return error_.empty();
}

Decoded decode_records(std::span<const unsigned char> bytes) {
  Decoded out;
  // A wrong size is therefore reported ahead of any non-finite value.
  if (std::string early = size_error(bytes.size()); !early.empty()) {
    out.error = std::move(early);
    return out;
  }
  RecordReader reader;
  out.records.reserve(bytes.size() / RecordSize);
  if (!reader.feed(bytes, [&](const Record& r) { out.records.push_back(r); }) || !reader.finish()) {
    // Records before the rejected one were already pushed; an error must come with none.
    out.records.clear();
    out.error = reader.error();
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

}  // namespace dtaview
