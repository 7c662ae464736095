// GENDATA_CLOCK on the real binary. A clock reading in that entry gives exactly the bytes
// the real clock path gives at that local time of day, whatever TZ says and whatever the
// clock reads. Any other value ends the run with status 254 and one line on standard
// error, before standard output or TEST.DTA is touched.
#include <dirent.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

// The wall clock the entry runs see: far from every reading below, so a run that fell
// back to the clock would give other bytes.
constexpr char OtherInstant[] = "2021-01-15 07:08:09.10";

struct TimeZoneCase {
  const char* name;
  const char* value; // nullptr: TZ not set
};

class WellFormedEntry : public ::testing::TestWithParam<std::tuple<const char*, TimeZoneCase>> {};

TEST_P(WellFormedEntry, GivesTheBytesOfTheRealClockAtThatReading) {
  const auto& [reading, zone] = GetParam();
  Invocation realClock;
  realClock.clock = reading;
  realClock.clockSource = ClockSource::Interposer;
  realClock.timeZone = "UTC";
  const RunResult expected = Sandbox().Run(realClock);
  ASSERT_TRUE(expected.process.exited);
  ASSERT_EQ(expected.process.status, 0) << expected.process.errors;

  Invocation entry;
  entry.clock = reading;
  entry.environment = {"LD_PRELOAD=" + std::string(ClockPinPath), "PIN_CLOCK=" + std::string(OtherInstant),
                       "ASAN_OPTIONS=verify_asan_link_order=0"};
  if (zone.value != nullptr) entry.environment.push_back("TZ=" + std::string(zone.value));
  const RunResult run = Sandbox().Run(entry);
  ASSERT_TRUE(run.process.exited);
  EXPECT_EQ(run.process.status, 0);
  EXPECT_EQ(run.process.errors, "");
  EXPECT_EQ(run.process.output, expected.process.output);
  EXPECT_EQ(run.dataFile, expected.dataFile);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, WellFormedEntry,
    ::testing::Combine(::testing::Values("00:00:00.00", "00:00:00.01", "12:34:56.78", "09:05:07.03",
                                         "23:00:59.00", "23:59:59.99"),
                       ::testing::Values(TimeZoneCase{"Unset", nullptr}, TimeZoneCase{"UTC", "UTC"},
                                         TimeZoneCase{"Kolkata", "Asia/Kolkata"},
                                         TimeZoneCase{"StJohns", "America/St_Johns"},
                                         TimeZoneCase{"RightUTC", "right/UTC"},
                                         TimeZoneCase{"Unknown", "Nowhere/Bogus"})),
    [](const auto& info) {
      std::string name = std::get<0>(info.param);
      for (char& c : name) if (c == ':' || c == '.') c = '_';
      return "at_" + name + "_TZ_" + std::get<1>(info.param).name;
    });

struct MalformedCase {
  const char* name;
  std::string value;
  std::string shown;                     // the value as the message writes it
  std::vector<std::string> environment;  // more entries, after GENDATA_CLOCK
};

std::string ExpectedMessage(const std::string& shown) {
  return "gendata: GENDATA_CLOCK=\"" + shown +
         "\" is not a clock reading; expected HH:MM:SS.hh (hours 00-23, minutes 00-59, "
         "seconds 00-59, hundredths 00-99)\r\n";
}

std::set<std::string> DirectoryEntries(const std::string& path) {
  std::set<std::string> names;
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) {
    ADD_FAILURE() << "cannot list " << path;
    return names;
  }
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(directory);
  return names;
}

// Whether a TEST.DTA is there before the run.
enum class Before { NoFile, EarlierFile };

class MalformedEntry : public ::testing::TestWithParam<std::tuple<MalformedCase, Before>> {};

TEST_P(MalformedEntry, Ends254WithOneLineAndTouchesNothing) {
  const auto& [c, before] = GetParam();
  const Sandbox sandbox;
  // Not a data file of this program's: any rewrite would show.
  const std::string earlier = std::string("an earlier file\r\n\0\xff", 19);
  if (before == Before::EarlierFile) WriteFile(sandbox.dataFilePath(), earlier);

  Invocation invocation;
  invocation.clock = c.value;
  invocation.environment = c.environment;
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited);
  EXPECT_EQ(run.process.status, 254);
  EXPECT_EQ(run.process.errors, ExpectedMessage(c.shown));
  EXPECT_EQ(run.process.output, "");
  if (before == Before::EarlierFile) {
    EXPECT_EQ(run.dataFile, earlier);
    EXPECT_EQ(DirectoryEntries(sandbox.directory()), std::set<std::string>{"TEST.DTA"});
  } else {
    EXPECT_EQ(DirectoryEntries(sandbox.directory()), std::set<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, MalformedEntry,
    ::testing::Combine(
        ::testing::Values(MalformedCase{"Empty", "", "", {}},
                          MalformedCase{"NoHundredths", "12:34:56", "12:34:56", {}},
                          MalformedCase{"OneHundredthsDigit", "12:34:56.7", "12:34:56.7", {}},
                          MalformedCase{"ThreeFractionDigits", "12:34:56.789", "12:34:56.789", {}},
                          MalformedCase{"Hour24", "24:00:00.00", "24:00:00.00", {}},
                          MalformedCase{"Minute60", "12:60:00.00", "12:60:00.00", {}},
                          MalformedCase{"Second60", "12:34:60.00", "12:34:60.00", {}},
                          MalformedCase{"TrailingText", "12:34:56.78x", "12:34:56.78x", {}},
                          MalformedCase{"TrailingSpace", "12:34:56.78 ", "12:34:56.78 ", {}},
                          MalformedCase{"LeadingSpace", " 12:34:56.78", " 12:34:56.78", {}},
                          // Eleven characters each: only the digit test refuses them.
                          MalformedCase{"SpaceForADigit", " 2:34:56.78", " 2:34:56.78", {}},
                          MalformedCase{"PlusSign", "+2:34:56.78", "+2:34:56.78", {}},
                          MalformedCase{"MinusSign", "-2:34:56.78", "-2:34:56.78", {}},
                          MalformedCase{"CommaForPoint", "12:34:56,78", "12:34:56,78", {}},
                          MalformedCase{"ControlAndQuote", "\"12:34:56.78\t", "\\x2212:34:56.78\\x09", {}},
                          // Read before the floating-point check, which would end the run too.
                          MalformedCase{"BeforeTheUnitCheck", "12:34:56", "12:34:56", {"87=N"}}),
        ::testing::Values(Before::NoFile, Before::EarlierFile)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Before::NoFile ? "_NoFile" : "_EarlierFile");
    });

} // namespace
} // namespace e2e
