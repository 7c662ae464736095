// The clock reading: its seed and back, its text, the first field out of range, the seed's
// text, and the index of a reading in the day; every index of the day through the text
// and the parse and back.
#include "runtime/reading/clock_reading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using clock_reading::Reading;

TEST(ClockReading, SeedTextAndIndexOfEachReading) {
  struct Case {
    Reading fields;
    uint32_t seed;
    const char* text;
    const char* outOfRange; // the first field out of range, as "name value"
    long index;             // -1: no reading
  };
  // The seed's bytes from the top are seconds, hundredths, hours, minutes: 56, 78, 12, 34 are
  // 0x38, 0x4E, 0x0C, 0x22. The index counts hundredths since midnight: 12 * 360000 + 34 * 6000 +
  // 56 * 100 + 78 = 4529678. Rows out of range still have a seed and a text, where 100 takes three
  // digits; with several bad fields the earliest in the text's order is expected, so 255
  // throughout gives "hours 255".
  const Case cases[] = {
      {{12, 34, 56, 78}, 0x384E0C22u, "12:34:56.78", "", 4'529'678},
      {{0, 0, 0, 0}, 0x00000000u, "00:00:00.00", "", 0},
      {{0, 0, 0, 1}, 0x00010000u, "00:00:00.01", "", 1},
      {{0, 0, 1, 0}, 0x01000000u, "00:00:01.00", "", 100},
      {{0, 1, 0, 0}, 0x00000001u, "00:01:00.00", "", 6'000},
      {{1, 0, 0, 0}, 0x00000100u, "01:00:00.00", "", 360'000},
      {{23, 59, 59, 99}, 0x3B63173Bu, "23:59:59.99", "", 8'639'999},
      {{0, 59, 0, 99}, 0x0063003Bu, "00:59:00.99", "", 354'099},
      {{24, 0, 0, 0}, 0x00001800u, "24:00:00.00", "hours 24", -1},
      {{23, 60, 0, 0}, 0x0000173Cu, "23:60:00.00", "minutes 60", -1},
      {{0, 0, 60, 0}, 0x3C000000u, "00:00:60.00", "seconds 60", -1},
      {{0, 0, 0, 100}, 0x00640000u, "00:00:00.100", "hundredths 100", -1},
      {{255, 255, 255, 255}, 0xFFFFFFFFu, "255:255:255.255", "hours 255", -1},
      {{12, 99, 0, 0}, 0x00000C63u, "12:99:00.00", "minutes 99", -1},
      {{0, 0, 199, 250}, 0xC7FA0000u, "00:00:199.250", "seconds 199", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clock_reading::SeedOf(c.fields), c.seed) << c.text;
    EXPECT_EQ(clock_reading::OfSeed(c.seed), c.fields) << c.text;
    EXPECT_EQ(clock_reading::TextOf(c.fields).view(), c.text);
    EXPECT_EQ(std::string(clock_reading::TextOf(c.fields).c_str()), c.text);
    const clock_reading::FieldList list = clock_reading::FieldsOf(c.fields);
    const clock_reading::Field* field = clock_reading::FirstOutOfRange(list);
    // A null field means that all are in range and compares as the empty string.
    EXPECT_EQ(field == nullptr ? "" : std::string(field->name) + " " + std::to_string(field->value), c.outOfRange)
        << c.text;
    EXPECT_EQ(clock_reading::InRange(c.fields), c.index >= 0) << c.text;
    // Rows with index -1 stop here, as a reading out of range has no place in the day.
    if (c.index >= 0) {
      EXPECT_EQ(clock_reading::IndexOf(c.fields), c.index) << c.text;
      EXPECT_EQ(clock_reading::AtIndex(c.index), c.fields) << c.text;
    }
  }
}

TEST(ClockReading, SeedText) {
  struct Case {
    uint32_t seed;
    const char* text;
  };
  // 0x0A0B0C0D has a leading zero in each byte, so lost padding or lower-case digits would show.
  const Case cases[] = {
      {0x00000000u, "0x00000000"}, {0xFFFFFFFFu, "0xFFFFFFFF"}, {0x384E0C22u, "0x384E0C22"},
      {0x0A0B0C0Du, "0x0A0B0C0D"}, {0x10000000u, "0x10000000"}, {0x00000001u, "0x00000001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clock_reading::SeedTextOf(c.seed).view(), c.text);
    EXPECT_EQ(std::string(clock_reading::SeedTextOf(c.seed).c_str()), c.text);
  }
}

// Each index of the day is one reading in range, in order, whose text parses back to it.
TEST(ClockReading, EveryIndexOfTheDayThroughTheTextAndBack) {
  long failures = 0;
  Reading previous{};
  // Stops after ten failures, so that one broken conversion does not print a message for each of
  // 8640000 readings.
  for (long index = 0; index < clock_reading::ReadingsPerDay && failures < 10; ++index) {
    const Reading reading = clock_reading::AtIndex(index);
    const clock_reading::Text text = clock_reading::TextOf(reading);
    Reading parsed{};
    // Fixed-width fields, largest unit first, make the order of the texts the order of time. Index
    // 0 is exempt because `previous` then holds 00:00:00.00 too, which is equal, not smaller.
    const bool ok = clock_reading::InRange(reading) && clock_reading::IndexOf(reading) == index &&
                    text.length == clock_reading::Length &&
                    clock_reading::Parse(text.chars, text.length, parsed) && parsed == reading &&
                    (index == 0 || text.view() > clock_reading::TextOf(previous).view());
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "index " << index << ": " << text.c_str();
    }
    previous = reading;
  }
  // Pins the loop's upper bound: with too small a ReadingsPerDay the loop would still pass, but
  // leave the end of the day untested.
  EXPECT_EQ(clock_reading::TextOf(clock_reading::AtIndex(clock_reading::ReadingsPerDay - 1)).view(), "23:59:59.99");
}

} // namespace
