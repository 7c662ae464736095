// The real clock path of the dynamically linked binary, its wall clock pinned by the
// interposer: the sub-second part truncated to hundredths, the local time of day in the
// zone TZ names, and a leap second read as the 59th second. Each run must write what the
// exact model writes for the seed of the expected local reading, and what a
// GENDATA_CLOCK run of that reading writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/e2e/gendata_run.h"
#include "tests/model/model_output.h"

namespace e2e {
namespace {

struct ClockCase {
  const char* name;
  const char* timeZone;
  const char* wallClock; // PIN_CLOCK: UTC date and time, or @clock value
  const char* local;     // the local reading the run must take, HH:MM:SS.hh
};

// (seconds × 256 + hundredths) × 65536 + (hours × 256 + minutes) of "HH:MM:SS.hh".
uint32_t SeedOf(const std::string& reading) {
  const auto field = [&](size_t at) { return static_cast<uint32_t>(std::stoul(reading.substr(at, 2))); };
  return (field(6) * 256 + field(9)) * 65536 + (field(0) * 256 + field(3));
}

class RealClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(RealClock, TakesTheExpectedLocalReading) {
  const ClockCase& c = GetParam();
  Invocation invocation;
  invocation.clockSource = ClockSource::Interposer;
  invocation.timeZone = c.timeZone;
  invocation.clock = c.wallClock;
  const RunResult run = Sandbox().Run(invocation);
  ASSERT_TRUE(run.process.exited);
  ASSERT_EQ(run.process.status, 0) << run.process.errors;
  ASSERT_TRUE(run.dataFile.has_value());

  SCOPED_TRACE(std::string("TZ=") + c.timeZone + " at " + c.wallClock + ": expected local " + c.local);
  const model::ModelOutput model = model::ModelRunOutput(SeedOf(c.local));
  EXPECT_EQ(run.process.output, model.report);
  EXPECT_EQ(*run.dataFile, model.dataFile);

  const RunResult& entry = ReferenceRun(c.local);
  EXPECT_EQ(run.process.output, entry.process.output);
  EXPECT_EQ(run.dataFile, entry.dataFile);
}

std::string CaseName(const ::testing::TestParamInfo<ClockCase>& info) { return info.param.name; }

// The clock's nanoseconds are cut, never rounded, to hundredths: one nanosecond below
// the next hundredth still reads as the lower one.
INSTANTIATE_TEST_SUITE_P(
    SubSecondTruncated, RealClock,
    ::testing::Values(ClockCase{"JustBelowTheNext", "UTC", "12:34:56.789999999", "12:34:56.78"},
                      ClockCase{"HalfWay", "UTC", "12:34:56.775", "12:34:56.77"},
                      ClockCase{"Exact", "UTC", "12:34:56.780000000", "12:34:56.78"},
                      ClockCase{"JustBelowTheFirst", "UTC", "00:00:00.009999999", "00:00:00.00"},
                      ClockCase{"LastNanosecondOfTheDay", "UTC", "23:59:59.999999999", "23:59:59.99"}),
    CaseName);

// Local time, not UTC: offsets of whole hours, half and three-quarter hours, either side
// of UTC, across midnight both ways, with and without summer time, and an offset the zone
// has since changed.
INSTANTIATE_TEST_SUITE_P(
    LocalTimeOfTheZone, RealClock,
    ::testing::Values(
        // +1:00 (the POSIX sign of Etc/ names is inverted), into the next day.
        ClockCase{"OneHourEast", "Etc/GMT-1", "2021-01-15 23:10:20.30", "00:10:20.30"},
        // +5:30.
        ClockCase{"Kolkata", "Asia/Kolkata", "2021-01-15 20:45:07.05", "02:15:07.05"},
        // -3:30 in winter, into the previous day; -2:30 in summer.
        ClockCase{"StJohnsWinter", "America/St_Johns", "2021-01-15 02:10:20.30", "22:40:20.30"},
        ClockCase{"StJohnsSummer", "America/St_Johns", "2021-07-15 12:00:00.99", "09:30:00.99"},
        // +5:45 today; +5:30 until 1986.
        ClockCase{"Kathmandu", "Asia/Kathmandu", "2021-01-15 18:20:33.47", "00:05:33.47"},
        ClockCase{"Kathmandu1970", "Asia/Kathmandu", "1970-01-01 12:00:00.00", "17:30:00.00"},
        // +13:45 in the southern summer.
        ClockCase{"ChathamSummer", "Pacific/Chatham", "2021-01-15 10:30:00.01", "00:15:00.01"}),
    CaseName);

// Where the zone's clock value counts leap seconds (right/), the inserted second
// 23:59:60 UTC of 2016-12-31 is clock value 1483228826, after 26 earlier insertions.
constexpr time_t LeapSecond = 1483228826;

INSTANTIATE_TEST_SUITE_P(
    LeapSecondReadAs59, RealClock,
    ::testing::Values(ClockCase{"SecondBefore", "right/UTC", "@1483228825.99", "23:59:59.99"},
                      ClockCase{"Inserted", "right/UTC", "@1483228826.50", "23:59:59.50"},
                      ClockCase{"SecondAfter", "right/UTC", "@1483228827.00", "00:00:00.00"},
                      ClockCase{"InsertedInKolkata", "right/Asia/Kolkata", "@1483228826.25", "05:29:59.25"}),
    CaseName);

// The table above is only a test of the clamp if this system's zone data does show the
// inserted second there.
TEST(LeapSecondZoneData, ShowsTheInsertedSecondAs60) {
  const char* saved = std::getenv("TZ");
  const std::string previous = saved != nullptr ? saved : "";
  setenv("TZ", "right/UTC", 1);
  tzset();
  tm local{};
  const time_t clock = LeapSecond;
  ASSERT_NE(localtime_r(&clock, &local), nullptr);
  if (saved != nullptr) setenv("TZ", previous.c_str(), 1); else unsetenv("TZ");
  tzset();
  EXPECT_EQ(local.tm_year + 1900, 2016);
  EXPECT_EQ(local.tm_hour, 23);
  EXPECT_EQ(local.tm_min, 59);
  EXPECT_EQ(local.tm_sec, 60) << "install tzdata with the right/ zones";
}

} // namespace
} // namespace e2e
