// --seed in process: the generator step undone, the round trip from a reading through
// gendata's own run to the file and back, a replay from whatever state, and the unit left
// as found.
#include "replay/seed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "runtime/unit/unit_control.h"
#include "runtime/runtime.h"
#include "runtime/runtime_state.h"
#include "runtime/x87/x87_format.h"
#include "synthesis/run_state.h"

namespace dtaview {
namespace {

std::span<const unsigned char> bytes_of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// The run-time's own generator step, from `seed`.
std::uint32_t advanced(std::uint32_t seed) {
  RunTime.GeneratorState = seed;
  NextUniform();
  return RunTime.GeneratorState;
}

TEST(Seed, StepBackUndoesTheGeneratorsStep) {
  for (const std::uint32_t state : {0u, 1u, 2u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u,
                                    0xFFFFFFFFu, 0x384E0C22u, 134775813u}) {
    EXPECT_EQ(advanced(GeneratorStateBefore(state)), state) << std::hex << state;
    EXPECT_EQ(GeneratorStateBefore(advanced(state)), state) << std::hex << state;
  }
}

// Every field at 0, 1, a middle value, its maximum - 1 and its maximum, in every
// combination (midnight and 23:59:59.99 among them), then a stride through the day.
std::vector<clock_reading::Reading> sample_readings() {
  std::vector<clock_reading::Reading> readings;
  const std::uint8_t hours[] = {0, 1, 12, 22, 23};
  const std::uint8_t sixty[] = {0, 1, 30, 58, 59};
  const std::uint8_t hundred[] = {0, 1, 50, 98, 99};
  for (std::uint8_t h : hours)
    for (std::uint8_t m : sixty)
      for (std::uint8_t s : sixty)
        for (std::uint8_t c : hundred) readings.push_back({h, m, s, c});
  constexpr std::uint32_t Day = 24u * 60u * 60u * 100u;
  constexpr std::uint32_t Stride = 86;  // prime to the field lengths' products
  for (std::uint32_t t = 13; t < Day; t += Stride) {
    readings.push_back({static_cast<std::uint8_t>(t / 360000), static_cast<std::uint8_t>(t / 6000 % 60),
                        static_cast<std::uint8_t>(t / 100 % 60), static_cast<std::uint8_t>(t % 100)});
  }
  return readings;
}

// The sample in shards, so that the test runner spreads them over its jobs; together
// they take every reading.
constexpr int RoundTripShards = 8;

class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, ThroughTheProgramsOwnRun) {
  const std::vector<clock_reading::Reading> readings = sample_readings();
  ASSERT_GE(readings.size(), 100000u);
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < readings.size(); i += RoundTripShards) {
    const clock_reading::Reading& r = readings[i];
    const ReplayedRun run = replay_run(r);
    ASSERT_EQ(run.status, 0) << clock_reading::TextOf(r).c_str();
    ASSERT_EQ(run.data_file.size(), GendataFileSize) << clock_reading::TextOf(r).c_str();
    const SeedFinding found = find_seed(bytes_of(run.data_file));
    ASSERT_EQ(found.error, "") << clock_reading::TextOf(r).c_str();
    ASSERT_TRUE(found.reading) << clock_reading::TextOf(r).c_str();
    ASSERT_EQ(*found.reading, r) << clock_reading::TextOf(found.reading.value()).c_str();
    ASSERT_EQ(found.seed, clock_reading::SeedOf(r)) << clock_reading::TextOf(r).c_str();
    ASSERT_EQ(found.report, run.report) << clock_reading::TextOf(r).c_str();
  }
}

INSTANTIATE_TEST_SUITE_P(Seed, RoundTrip, ::testing::Range(0, RoundTripShards));

// The seed is not taken from the file: record 1 gives it, and it is verified against the
// whole run. The report is that run's, byte for byte.
TEST(Seed, AnswerAtAKnownReading) {
  const ReplayedRun run = replay_run(0x384E0C22u);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.report,
            "Variance :  2.04547468437432E-0003\r\n"
            "Expectation : -9.15241890967392E-0003\r\n");
  const SeedFinding found = find_seed(bytes_of(run.data_file));
  ASSERT_TRUE(found.reading) << found.error;
  const std::string lines =
      "clock reading: 12:34:56.78 (generator seed 0x384E0C22)\n"
      "Variance :  2.04547468437432E-0003\r\n"
      "Expectation : -9.15241890967392E-0003\r\n";
  EXPECT_EQ(format_seed_answer(found, ShellForm::posix),
            lines + "reproduce with: GENDATA_CLOCK=12:34:56.78 gendata\n");
  // No space between the value and &&: cmd would keep it as part of the value.
  EXPECT_EQ(format_seed_answer(found, ShellForm::cmd),
            lines + "reproduce with: cmd /c \"set GENDATA_CLOCK=12:34:56.78&& gendata\"\n");
  // The default on Linux, where this test runs, is the POSIX form.
  EXPECT_EQ(format_seed_answer(found), format_seed_answer(found, ShellForm::posix));
}

// A replayed run starts from zero whatever the run before it left: with every byte of the
// run-time's and the program's state set (to 1, a value each field may hold), the run
// gives the same bytes, so a field that a reset leaves out shows here (the clock
// setting's would seed from 01:01:01.01, the run's end would be taken as begun).
TEST(Seed, AReplayStartsFromZeroWhateverTheStateBefore) {
  const ReplayedRun clean = replay_run(0x384E0C22u);
  std::memset(static_cast<void*>(&RunTime), 0x01, sizeof RunTime);
  std::memset(static_cast<void*>(&Program), 0x01, sizeof Program);
  const ReplayedRun run = replay_run(0x384E0C22u);
  EXPECT_EQ(run.status, clean.status);
  EXPECT_EQ(run.report, clean.report);
  EXPECT_EQ(run.data_file, clean.data_file);
}

// Files that gendata's run sequence writes from a seed that is no clock reading: every
// record matches, and still no reading is printed.
TEST(Seed, ARunFromASeedThatIsNoClockReadingIsRefused) {
  struct Case {
    clock_reading::Reading fields;
    const char* message;
  };
  const Case cases[] = {
      {{24, 0, 0, 0}, "it is the run from generator seed 0x00001800, which is no clock reading (hours 24)"},
      {{12, 60, 0, 0}, "it is the run from generator seed 0x00000C3C, which is no clock reading (minutes 60)"},
      {{0, 0, 60, 0}, "it is the run from generator seed 0x3C000000, which is no clock reading (seconds 60)"},
      {{23, 59, 59, 100}, "it is the run from generator seed 0x3B64173B, which is no clock reading (hundredths 100)"},
  };
  for (const Case& c : cases) {
    const ReplayedRun run = replay_run(clock_reading::SeedOf(c.fields));
    ASSERT_EQ(run.status, 0);
    const SeedFinding found = find_seed(bytes_of(run.data_file));
    EXPECT_FALSE(found.reading);
    EXPECT_EQ(found.error, std::string("no clock reading gives this file: ") + c.message);
  }
}

// The replay computes as the run does whatever word the caller's unit has, and leaves the
// caller's word in place: never the run's trapping one.
TEST(Seed, TheUnitIsLeftAsFound) {
  const std::uint16_t before = unit::Control();
  const ReplayedRun reference = replay_run(0x3B63173Bu);
  EXPECT_EQ(unit::Control(), before);
  // Double precision, rounding down: a caller's word the run must not compute with.
  constexpr std::uint16_t Foreign = 0x067F;
  unit::SetControl(Foreign);
  const ReplayedRun other = replay_run(0x3B63173Bu);
  const SeedFinding found = find_seed(bytes_of(other.data_file));
  const std::uint16_t after = unit::Control();
  unit::SetControl(before);
  EXPECT_EQ(after, Foreign);
  EXPECT_EQ(other.data_file, reference.data_file);
  EXPECT_EQ(other.report, reference.report);
  EXPECT_TRUE(found.reading) << found.error;
}

}  // namespace
}  // namespace dtaview
