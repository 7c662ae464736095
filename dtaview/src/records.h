// The data file: a bare sequence of 16-byte records, x then y, each a little-endian
// IEEE binary64. No header, no trailer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "synthesis/file_format/little_endian.h"

namespace dtaview {

inline constexpr std::size_t RecordSize = 16;

struct Record {
  double x;
  double y;
};

inline Record decode_record(const unsigned char* bytes) {
  return {FromLittleEndian(bytes), FromLittleEndian(bytes + 8)};
}

// Why a stream of that many bytes cannot be a data file (none, or a part of a record
// left over); empty when it can.
std::string size_error(std::uint64_t bytes);

// Cuts a stream arriving in pieces of any size into records, checking each: any number
// of records (at least one) whose values are all finite. Record numbers in messages
// count from 1, as the table does. Memory: one record.
class RecordReader {
 public:
  // Hands each record completed by bytes to each(record), in order. Stops before a
  // record holding a non-finite value: false, with error() saying which.
  template <class Each>
  bool feed(std::span<const unsigned char> bytes, Each&& each);
  // The stream has ended: false, with error(), if it held no record or ended inside one.
  bool finish();

  // The records accepted so far, which the error's "record N" counts from. The program
  // reads it only through that text; the tests read it here, to hold the count apart
  // from the message.
  std::uint64_t records() const { return records_; }
  const std::string& error() const { return error_; }

 private:
  bool accept(const Record& r) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y)) return reject(r);
    ++records_;
    return true;
  }
  bool reject(const Record& r);  // false, with error() saying why

  unsigned char partial_[RecordSize] = {};
  std::size_t partial_size_ = 0;
  std::uint64_t records_ = 0;
  std::uint64_t bytes_ = 0;
  std::string error_;
};

template <class Each>
bool RecordReader::feed(std::span<const unsigned char> bytes, Each&& each) {
  bytes_ += bytes.size();
  if (partial_size_ > 0) {
    const std::size_t take = std::min(RecordSize - partial_size_, bytes.size());
    std::memcpy(partial_ + partial_size_, bytes.data(), take);
    partial_size_ += take;
    bytes = bytes.subspan(take);
    if (partial_size_ < RecordSize) return true;
    partial_size_ = 0;
    const Record r = decode_record(partial_);
    if (!accept(r)) return false;
    each(r);
  }
  for (; bytes.size() >= RecordSize; bytes = bytes.subspan(RecordSize)) {
    const Record r = decode_record(bytes.data());
    if (!accept(r)) return false;
    each(r);
  }
  std::memcpy(partial_, bytes.data(), bytes.size());
  partial_size_ = bytes.size();
  return true;
}

// The file image of the records: what the sample tool (tools/) writes, and the tests'
// and benchmarks' files.
std::vector<unsigned char> encode_records(std::span<const Record> records);

}  // namespace dtaview
