// The library against the real program: the same report and TEST.DTA at each reading,
// every index and its text, the refusals and their messages, the reading of a file.
#include "gendata/gendata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "tests/support/gendata_at.h"

namespace {

// Edges of each field and of the day, and the readings the docs use.
const char* const Readings[] = {
    "00:00:00.00", "00:00:00.01", "00:00:00.99", "00:00:01.00", "00:00:59.99", "00:01:00.00",
    "00:59:59.99", "01:00:00.00", "09:59:59.99", "10:00:00.00", "12:00:00.00", "12:34:56.78",
    "19:59:59.99", "20:00:00.00", "23:00:00.00", "23:59:00.00", "23:59:59.98", "23:59:59.99",
};

// Each reading starts the real program once and builds the library's data set from the same text,
// then compares the two byte for byte. The ASSERT lines leave the whole test, so the readings
// after a failed run are not tried.
TEST(LibraryBytes, ReportAndFileAreWhatGendataWritesAtEachReading) {
  for (const char* reading : Readings) {
    const support::RunResult program = support::RunGendataAt(reading);
    ASSERT_TRUE(program.process.exited && program.process.status == 0)
        << reading << ": status " << program.process.status << "\n" << program.process.errors;
    // Has to come before the dereference of dataFile below, which needs a value.
    ASSERT_TRUE(program.dataFile) << reading << ": no TEST.DTA";
    const gendata::DataSet set = gendata::dataset(reading);
    EXPECT_EQ(set.report, program.process.output) << reading;
    EXPECT_EQ(set.file, *program.dataFile) << reading;
    EXPECT_EQ(set.file.size(), gendata::file_size) << reading;
    EXPECT_EQ(set.reading, reading);
  }
}

// The samples are the file's records, and the statistics the report's numbers.
TEST(LibraryBytes, SamplesAndStatisticsAreTheFilesAndTheReports) {
  for (const char* reading : {"00:00:00.00", "12:34:56.78", "23:59:59.99"}) {
    const gendata::DataSet set = gendata::dataset(reading);
    // Record i takes 16 bytes, x at 16 * i and y 8 bytes later, so the last sample, i = 40, has x
    // = 10.0 at byte 640 and y at byte 648. The steps of 0.5 are exact in a double, hence
    // EXPECT_EQ on x. Comparing the doubles' raw memory with the file relies on a host that stores
    // them in the file's byte order.
    for (std::size_t i = 0; i < gendata::sample_count; ++i) {
      EXPECT_EQ(set.x[i], -10.0 + 0.5 * static_cast<double>(i)) << reading << " sample " << i;
      EXPECT_EQ(set.file.compare(16 * i, 8, reinterpret_cast<const char*>(&set.x[i]), 8), 0);
      EXPECT_EQ(set.file.compare(16 * i + 8, 8, reinterpret_cast<const char*>(&set.y[i]), 8), 0);
    }
    // "Variance :  1.58328104583031E-0003" CR LF "Expectation :  8.08832403243996E-0003"
    // CR LF: 15 digits of each, so a relative difference well under 1e-14.
    const std::size_t second = set.report.find("Expectation :");
    ASSERT_NE(second, std::string::npos) << set.report;
    // The first colon in the report ends the Variance label; strtod skips the blanks after it and
    // stops at the CR.
    const double printed_variance = std::strtod(set.report.c_str() + set.report.find(':') + 1, nullptr);
    // 13 is the length of "Expectation :", so parsing starts just behind its colon.
    const double printed_expectation = std::strtod(set.report.c_str() + second + 13, nullptr);
    // The tolerance scales with the printed value. The variance needs no abs because it is checked
    // to be positive below; the expectation may be negative.
    EXPECT_NEAR(set.variance, printed_variance, 1e-14 * printed_variance) << reading;
    EXPECT_NEAR(set.expectation, printed_expectation, 1e-14 * std::abs(printed_expectation)) << reading;
    EXPECT_GT(set.variance, 0.0);
  }
}

// Index and text are one bijection in chronological order, each text the exact form; so
// the data set of an index is the data set of its text.
TEST(LibraryReadings, EveryIndexIsItsTextAndBack) {
  // The empty string sorts before every text, so index 0 passes the order check too.
  std::string previous;
  for (long index = 0; index < gendata::readings; ++index) {
    const std::string text = gendata::reading_text(index);
    ASSERT_EQ(gendata::reading_index(text), index) << text;
    // The fields have fixed width and leading zeros, so string order is time order; strict
    // less-than also rules out two indices sharing a text.
    ASSERT_LT(previous, text) << index;
    previous = text;
  }
  EXPECT_EQ(gendata::reading_text(0), "00:00:00.00");
  // 12 * 360000 + 34 * 6000 + 56 * 100 + 78 = 4529678 hundredths since midnight.
  EXPECT_EQ(gendata::reading_text(4529678), "12:34:56.78");
  EXPECT_EQ(gendata::reading_text(gendata::readings - 1), "23:59:59.99");
}

TEST(LibraryReadings, DataSetOfAnIndexIsThatOfItsText) {
  for (const char* reading : Readings) {
    const gendata::DataSet by_text = gendata::dataset(reading);
    const gendata::DataSet by_index = gendata::dataset(gendata::reading_index(reading));
    EXPECT_EQ(by_index.reading, reading);
    EXPECT_EQ(by_index.index, by_text.index);
    EXPECT_EQ(by_index.file, by_text.file) << reading;
    EXPECT_EQ(by_index.report, by_text.report) << reading;
  }
}

// The message dataset refuses the argument with, or "(accepted)". The argument keeps its type, so
// the caller picks the overload: a string_view for a text, a long for an index. An exception of
// another type passes through and fails the test.
template <typename Argument>
std::string refusal(const Argument& argument) {
  try {
    gendata::dataset(argument);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(LibraryReadings, MalformedReadingsAreRefusedSayingWhatWasExpected) {
  const std::string expected =
      "expected a clock reading HH:MM:SS.hh (hours 00-23, minutes 00-59, seconds 00-59, "
      "hundredths 00-99), got ";
  struct Case {
    std::string reading;
    std::string shown;
  };
  // The text is shown in quotes, with a quote, a backslash and control bytes as \xNN. 64
  // characters are shown whole; from 65 on the first 64 are followed by "...". The case with a NUL
  // gives its length, 11, because a plain literal would end at the NUL.
  const Case cases[] = {
      {"", "\"\""},
      {"24:00:00.00", "\"24:00:00.00\""},
      {"23:60:00.00", "\"23:60:00.00\""},
      {"23:59:60.00", "\"23:59:60.00\""},
      {"1:02:03.04", "\"1:02:03.04\""},
      {"01:02:03.045", "\"01:02:03.045\""},
      {"01:02:03,04", "\"01:02:03,04\""},
      {"01-02:03.04", "\"01-02:03.04\""},
      {" 01:02:03.04", "\" 01:02:03.04\""},
      {"01:02:03.4a", "\"01:02:03.4a\""},
      {"+1:02:03.04", "\"+1:02:03.04\""},
      {std::string("01:02:03.0\0", 11), "\"01:02:03.0\\x00\""},
      {"\"12:34\\\n", "\"\\x2212:34\\x5C\\x0A\""},
      {std::string(64, '9'), "\"" + std::string(64, '9') + "\""},
      {std::string(65, '9'), "\"" + std::string(64, '9') + "...\""},
      {std::string(70, '9'), "\"" + std::string(64, '9') + "...\""},
  };
  // The string_view carries the length, so the NUL inside a reading reaches the library.
  for (const Case& c : cases) EXPECT_EQ(refusal(std::string_view(c.reading)), expected + c.shown);
}

TEST(LibraryReadings, IndicesOutsideTheDayAreRefused) {
  // The first index past the end, its neighbour, negative values and both limits of long.
  for (const long index : {-1L, gendata::readings, gendata::readings + 1, -gendata::readings,
                           std::numeric_limits<long>::min(), std::numeric_limits<long>::max()}) {
    EXPECT_EQ(refusal(index), "expected a reading index from 0 to 8639999, got " + std::to_string(index));
    EXPECT_THROW(gendata::reading_text(index), std::invalid_argument);
  }
  EXPECT_EQ(refusal(0L), "(accepted)");
  EXPECT_EQ(refusal(gendata::readings - 1), "(accepted)");
}

TEST(LibrarySeed, TheReadingOfEachDataSetsFile) {
  for (const char* reading : Readings) {
    const gendata::DataSet set = gendata::dataset(reading);
    const gendata::Finding found = gendata::find_reading(set.file);
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(found.reading.has_value()) << reading << ": " << found.reason;
    EXPECT_EQ(*found.reading, reading);
    EXPECT_EQ(found.report, set.report);
    EXPECT_EQ(found.reason, "");
  }
}

TEST(LibrarySeed, AFileNoReadingGivesSaysWhichRecordDiffers) {
  const std::string file = gendata::dataset("12:34:56.78").file;
  std::string edited_y = file;
  // Byte 111, the last of record 7. Record 1 stays intact, so its y still leads to the run that
  // the rest is compared with.
  edited_y[16 * 6 + 15] ^= 1;  // record 7's y
  std::string edited_x = file;
  // Byte 640, the lowest byte of an x of 10.0: a change of one unit in the last place must be
  // noticed.
  edited_x[16 * 40] ^= 1;  // record 41's x
  struct Case {
    std::string bytes;
    std::string reason_starts;
  };
  // The cuts fall at different places in a record: 8 bytes hold only the x of record 1, 640 bytes
  // are exactly 40 records, and one byte after the full 656 already counts as record 42.
  const Case cases[] = {
      {"", "no clock reading gives this file: it is empty, gendata writes 656 bytes"},
      {file.substr(0, 8), "no clock reading gives this file: record 1 (counting from 1) is incomplete"},
      {file.substr(0, 640), "no clock reading gives this file: record 41 (counting from 1) is missing"},
      {file + "x", "no clock reading gives this file: record 42 (counting from 1) should not be there"},
      {edited_y, "no clock reading gives this file: record 7 (counting from 1): y differs"},
      {edited_x, "no clock reading gives this file: record 41 (counting from 1): x differs"},
  };
  for (const Case& c : cases) {
    const gendata::Finding found = gendata::find_reading(c.bytes);
    EXPECT_FALSE(found.reading.has_value()) << c.reason_starts;
    // Only the start is compared, so the details after it are left open; a reason shorter than the
    // expected start still fails.
    EXPECT_EQ(found.reason.substr(0, c.reason_starts.size()), c.reason_starts) << found.reason;
    EXPECT_EQ(found.report, "");
  }
}

}  // namespace
