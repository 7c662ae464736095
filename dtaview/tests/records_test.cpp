/*
 * Checks how raw bytes become records of two doubles, and how the bytes are read from a file. The
 * same 16-byte layout goes through two routes: decode_records takes a whole buffer and returns
 * either records or an error, while RecordReader takes pieces through feed, passes each record to
 * a callback, and judges the end in finish. Most inputs are built from 64-bit patterns, so NaNs,
 * infinities and signed zeros are exact, and results are compared as bits or re-encoded bytes. The
 * InputFile tests use real files in a temporary directory.
 */
#include "src/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "src/platform/platform.h"
#include "tests/test_files.h"
#include "tests/whole_file.h"

namespace dtaview {
namespace {

using Bytes = std::vector<unsigned char>;

// Little-endian bytes of the given bit patterns, one record per pair.
Bytes le(std::initializer_list<std::uint64_t> words) {
  Bytes out;
  for (std::uint64_t w : words) {
    // Shifting takes the lowest byte first whatever the host's own byte order: One becomes six
    // zero bytes, then F0, 3F.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(w >> (8 * i)));
  }
  return out;
}

constexpr std::uint64_t One = 0x3FF0000000000000, Two = 0x4000000000000000;
// Both have all exponent bits set; a nonzero fraction makes a NaN, a zero fraction an infinity.
// Setting the top bit as well gives the negative forms 0xFFF8... and 0xFFF0... used below.
constexpr std::uint64_t QuietNaN = 0x7FF8000000000000, PlusInf = 0x7FF0000000000000;

TEST(DecodeRecords, ReadsLittleEndianPairsBitForBit) {
  // x then y in each record; the byte order shows in the literal bytes of the first one.
  const Bytes bytes = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,   // 1.0
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0};  // -2.5
  const std::vector<std::uint64_t> more = {
      0x8000000000000000, 0x0000000000000001,  // -0.0, smallest subnormal
      0x3FB999999999999A, 0x7FEFFFFFFFFFFFFF,  // 0.1, largest finite
  };
  Bytes all = bytes;
  const Bytes tail = le({more[0], more[1], more[2], more[3]});
  all.insert(all.end(), tail.begin(), tail.end());

  const Decoded d = decode_records(all);
  ASSERT_TRUE(d.ok()) << d.error;
  ASSERT_EQ(d.records.size(), 3u);
  // The first two patterns are written out instead of computed from the bytes, so a mistake in
  // byte order cannot cancel itself out.
  const std::vector<std::uint64_t> expected = {0x3FF0000000000000, 0xC004000000000000,
                                               more[0], more[1], more[2], more[3]};
  for (std::size_t i = 0; i < 3; ++i) {
    // Compared as bits because == on doubles would accept 0.0 for -0.0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(d.records[i].x), expected[2 * i]) << "record " << i + 1;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(d.records[i].y), expected[2 * i + 1]) << "record " << i + 1;
  }
  EXPECT_EQ(encode_records(d.records), all);
}

// One rejected input. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
struct BadFile {
  const char* name;
  Bytes bytes;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadFile's namespace; a
// failure then prints the case's name, not a dump of its bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class DecodeRejects : public ::testing::TestWithParam<BadFile> {};

TEST_P(DecodeRejects, WithAMessageSayingWhy) {
  const Decoded d = decode_records(GetParam().bytes);
  EXPECT_EQ(d.error, GetParam().message);
  // No partial result: in NaNY the first record is good, yet none is returned.
  EXPECT_TRUE(d.records.empty());
}

// The sizes also exercise singular and plural wording: 17 bytes is 1 whole record and 1 byte, 47
// is 2 * 16 + 15. The NaN cases cover quiet, signalling (top fraction bit clear) and negative
// patterns, and BothBadNamesX fixes that x is judged before y.
INSTANTIATE_TEST_SUITE_P(
    Files, DecodeRejects,
    ::testing::Values(
        BadFile{"Empty", {}, "file is empty (0 bytes); expected 16-byte records"},
        BadFile{"OneByte", Bytes(1, 0),
                "size 1 byte is not a whole number of 16-byte records "
                "(0 whole records and 1 byte left over)"},
        BadFile{"OneRecordAndAByte", Bytes(17, 0),
                "size 17 bytes is not a whole number of 16-byte records "
                "(1 whole record and 1 byte left over)"},
        BadFile{"ShortOfThree", Bytes(47, 0),
                "size 47 bytes is not a whole number of 16-byte records "
                "(2 whole records and 15 bytes left over)"},
        BadFile{"NaNY", le({One, Two, One, QuietNaN, One, Two}),
                "record 2 (counting from 1): y is NaN"},
        BadFile{"SignallingNaNX", le({0x7FF0000000000001, One}),
                "record 1 (counting from 1): x is NaN"},
        BadFile{"NegativeNaNX", le({One, One, 0xFFF8000000000000, One}),
                "record 2 (counting from 1): x is NaN"},
        BadFile{"PlusInfinityX", le({PlusInf, One}),
                "record 1 (counting from 1): x is +infinity"},
        BadFile{"MinusInfinityLastY", le({One, One, One, One, One, 0xFFF0000000000000}),
                "record 3 (counting from 1): y is -infinity"},
        BadFile{"BothBadNamesX", le({QuietNaN, PlusInf}),
                "record 1 (counting from 1): x is NaN"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pipes deliver a stream in pieces of any size: the records must not depend on where
// the cuts fall, and a record split across pieces is whole again.
TEST(RecordReader, GivesTheSameRecordsWhereverTheStreamIsCut) {
  const Bytes all = le({One, Two, 0x8000000000000000, 0x0000000000000001,
                        0x3FB999999999999A, 0x7FEFFFFFFFFFFFFF, Two, One});
  const Decoded whole = decode_records(all);
  ASSERT_TRUE(whole.ok());
  // Pieces shorter than a record, exactly one, and longer. With 40, the first piece holds two
  // records and 8 bytes of the third; the remaining 24 bytes complete it and bring the fourth.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{15},
                                  std::size_t{16}, std::size_t{17}, std::size_t{40}}) {
    // A new reader for each size, since it carries the bytes of an unfinished record from one feed
    // to the next.
    RecordReader reader;
    std::vector<Record> got;
    for (std::size_t at = 0; at < all.size(); at += piece) {
      const std::size_t n = std::min(piece, all.size() - at);
      ASSERT_TRUE(reader.feed(std::span(all.data() + at, n), [&](const Record& r) { got.push_back(r); }));
    }
    ASSERT_TRUE(reader.finish()) << reader.error();
    EXPECT_EQ(encode_records(got), all) << "pieces of " << piece;
    EXPECT_EQ(reader.records(), 4u);
  }
}

// The messages a stream gets when it is not known to be a file of a given size: found
// where they happen, the records before them already handed on.
TEST(RecordReader, StopsAtTheFirstBadRecordAndJudgesTheEnd) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t handed_on;
    const char* message;  // from feed, or else from finish
  };
  // NaNInThird has a good fourth record, which must not reach the callback once the third has
  // failed.
  const Case cases[] = {
      {"Empty", {}, 0, "file is empty (0 bytes); expected 16-byte records"},
      {"NaNInThird", le({One, One, Two, Two, One, QuietNaN, One, One}), 2,
       "record 3 (counting from 1): y is NaN"},
      {"RaggedEnd", [] { Bytes b = le({One, Two}); b.push_back(7); return b; }(), 1,
       "size 17 bytes is not a whole number of 16-byte records "
       "(1 whole record and 1 byte left over)"},
  };
  for (const Case& c : cases) {
    RecordReader reader;
    std::size_t handed_on = 0;
    const auto count = [&](const Record&) { ++handed_on; };
    bool fed = true;
    // Pieces of 5 never line up with a 16-byte record here: the bad third one ends at byte 48,
    // inside the piece that starts at 45. Feeding stops at the first failure.
    for (std::size_t at = 0; fed && at < c.bytes.size(); at += 5) {
      fed = reader.feed(std::span(c.bytes.data() + at, std::min<std::size_t>(5, c.bytes.size() - at)), count);
    }
    // Only a stream accepted to its last byte is judged by finish. The empty one never enters the
    // loop, so its message has to come from there.
    if (fed) {
      EXPECT_FALSE(reader.finish()) << c.name;
    }
    EXPECT_EQ(reader.error(), c.message) << c.name;
    EXPECT_EQ(handed_on, c.handed_on) << c.name;
  }
}

TEST(InputFile, ReadsEveryByteOfAFileLongerThanOneRead) {
  support::TempDirectory dir;
  Bytes big(200'003);
  // i * 7 alone repeats every 256 bytes, which would make all full 65536-byte blocks identical.
  // The i / 251 term shifts them (byte 0 is 0, byte 65536 is 5), so a repeated or swapped block
  // shows.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7 + i / 251);
  fixture::write_bytes(dir.file("big"), big);
  platform::InputFile file;
  ASSERT_EQ(file.open(dir.file("big")), "");
  EXPECT_EQ(file.info().kind, platform::FileKind::regular);
  EXPECT_EQ(file.info().size, big.size());
  Bytes got, buffer(65536);
  for (;;) {
    const platform::InputFile::Read r = file.read(buffer);
    ASSERT_EQ(r.error, "");
    // A count of zero without an error marks the end of the file. The error is tested first, so a
    // failed read is not taken for the end.
    if (r.count == 0) break;
    // A read may fill only part of the buffer, as the last one must here; bytes past r.count are
    // left from earlier reads.
    got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.count));
  }
  EXPECT_EQ(got, big);
}

TEST(InputFile, ReportsWhyAFileCannotBeRead) {
  support::TempDirectory dir;
  platform::InputFile absent, directory;
  EXPECT_EQ(absent.open(dir.file("absent")), "No such file or directory");
  // A directory opens, and fails at the first read.
  ASSERT_EQ(directory.open(dir.path()), "");
  EXPECT_EQ(directory.info().kind, platform::FileKind::directory);
  Bytes buffer(16);
  EXPECT_EQ(directory.read(buffer).error, "Is a directory");
}

}  // namespace
}  // namespace dtaview
