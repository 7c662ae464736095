// GENDATA_CLOCK: a well-formed entry replaces the clock as the seed's source; any other
// value ends the run at start-up with status 254, one line on standard error and nothing
// on standard output; without the entry the clock is read as before.
#include <string>
#include <vector>

#include "runtime/runtime_state.h"
#include "tests/unit/harness.h"

namespace {

constexpr clock_reading::Reading RealClock{7, 8, 9, 10};

uint32_t ExpectedSeed(clock_reading::Reading t) {
  return (static_cast<uint32_t>(t.seconds) * 256u + t.hundredths) * 65536u +
         (static_cast<uint32_t>(t.hours) * 256u + t.minutes);
}

std::string Rejection(const std::string& shown) {
  return "gendata: GENDATA_CLOCK=\"" + shown +
         "\" is not a clock reading; expected HH:MM:SS.hh (hours 00-23, minutes 00-59, "
         "seconds 00-59, hundredths 00-99)\r\n";
}

} // namespace

TEST(ClockSetting, AWellFormedReadingSeedsTheGenerator) {
  struct Case {
    std::vector<std::string> environment;
    clock_reading::Reading seededFrom;
  };
  const Case cases[] = {
      {{}, RealClock},
      {{"GENDATA_CLOCK=00:00:00.00"}, {0, 0, 0, 0}},
      {{"GENDATA_CLOCK=23:59:59.99"}, {23, 59, 59, 99}},
      {{"GENDATA_CLOCK=12:34:56.78"}, {12, 34, 56, 78}},
      {{"GENDATA_CLOCK=09:05:01.02"}, {9, 5, 1, 2}},
      {{"PATH=/bin", "GENDATA_CLOCK=01:02:03.04", "GENDATA_CLOCK=junk"}, {1, 2, 3, 4}}, // the first decides
      // Only the exact name counts.
      {{"GENDATA_CLOCKS=01:02:03.04"}, RealClock},
      {{"XGENDATA_CLOCK=01:02:03.04"}, RealClock},
      {{"gendata_clock=01:02:03.04"}, RealClock},
      {{"GENDATA_CLOCK"}, RealClock},
  };
  for (const Case& c : cases) {
    fake::Platform& platform = fake::Reset();
    platform.clock = RealClock;
    platform.environment = c.environment;
    std::string context;
    for (const std::string& entry : c.environment) context += entry + " ";
    Startup();
    SeedFromClock();
    EXPECT_EQ(RunTime.GeneratorState, ExpectedSeed(c.seededFrom)) << context;
    EXPECT_TRUE(platform.writes.empty()) << context;
  }
}

TEST(ClockSetting, AnyOtherValueEndsTheRunBeforeAnyOutput) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"12:34:56", "12:34:56"},
      {"12:34:56.7", "12:34:56.7"},
      {"12:34:56.789", "12:34:56.789"},
      {"24:00:00.00", "24:00:00.00"},
      {"12:60:00.00", "12:60:00.00"},
      {"12:00:60.00", "12:00:60.00"},
      {"1:02:03.04", "1:02:03.04"},
      {"12:34:56.78 ", "12:34:56.78 "},
      {" 12:34:56.78", " 12:34:56.78"},
      {"+1:34:56.78", "+1:34:56.78"},
      {"-1:34:56.78", "-1:34:56.78"},
      {"12.34.56.78", "12.34.56.78"},
      {"12:34:56,78", "12:34:56,78"},
      {"1a:34:56.78", "1a:34:56.78"},
      // The bytes just past '9' and just before '0' as a second digit (hours 20 and
      // hundredths 20 or 09 if taken for digits).
      {"1::34:56.78", "1::34:56.78"},
      {"12:34:56.1:", "12:34:56.1:"},
      {"12:34:56.1/", "12:34:56.1/"},
      {"12:34:56.78x", "12:34:56.78x"},
      // Shown safely: a quote, a backslash and control bytes as \xHH, on one line.
      {"\"\\\n\x1b[2J\xff", "\\x22\\x5C\\x0A\\x1B[2J\\xFF"},
      // A long value is cut.
      {std::string(70, '9'), std::string(64, '9') + "..."},
  };
  for (const Case& c : cases) {
    fake::Platform& platform = fake::Reset();
    platform.environment = {"87=N", "GENDATA_CLOCK=" + c.value};
    EXPECT_EQ(ExitStatusOf([] { Startup(); }), 254) << c.value; // documented; no other end gives it
    EXPECT_EQ(platform.output[2], Rejection(c.shown)) << c.value;
    EXPECT_EQ(platform.output[1], "") << c.value; // not even the 87 entry's message
    EXPECT_TRUE(platform.opened.empty()) << c.value;
  }
}
