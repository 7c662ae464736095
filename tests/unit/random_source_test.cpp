/*
 * Checks the uniform generator and its clock seeding through the state word they share,
 * RunTime.GeneratorState. The table cases plant a state, call the function and compare the word
 * left behind, and draws are compared exactly with the expected fraction. Seeding reads the fake
 * platform's clock, so the reading is set there before the call.
 */
#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "runtime/runtime_state.h"
#include "tests/fake_platform.h"

// The states before are the run-time's GeneratorStateBefore; the last case, from 1, pins
// the multiplier and the increment themselves.
TEST(NextUniform, AdvancesBeforeConvertingWithTheTopBitInverted) {
  struct Case {
    uint32_t before;
    uint32_t after;
    Extended result;
  };
  // In the first case the new state 1 becomes 0x80000001 once its top bit is inverted, and
  // dividing by 2^32 gives 0.5 + 2^-32.
  const Case cases[] = {
      {0u, 1u, 0x1p-1L + 0x1p-32L},
      {GeneratorStateBefore(0x80000000u), 0x80000000u, 0.0L},
      {GeneratorStateBefore(0x7FFFFFFFu), 0x7FFFFFFFu, 1.0L - 0x1p-32L},
      {GeneratorStateBefore(0u), 0u, 0.5L},
      {GeneratorStateBefore(0xFFFFFFFFu), 0xFFFFFFFFu, 0.5L - 0x1p-32L},
      {1u, 134775814u, (134775814.0L + 0x1p31L) * 0x1p-32L},
  };
  for (const Case& c : cases) {
    RunTime.GeneratorState = c.before;
    const Extended u = NextUniform();
    EXPECT_EQ(RunTime.GeneratorState, c.after) << std::hex << c.before;
    EXPECT_EQ(u, c.result) << std::hex << c.before;
  }
}

TEST(NextUniform, StaysInTheHalfOpenUnitIntervalOnMultiplesOfTwoToTheMinus32) {
  RunTime.GeneratorState = 12345u;
  for (int i = 0; i < 100000; ++i) {
    const Extended u = NextUniform();
    ASSERT_GE(u, 0.0L);
    ASSERT_LT(u, 1.0L);
    const Extended scaled = u * 0x1p32L;
    // The integer cast drops any fraction, so equality holds only when the draw is a whole
    // multiple of 2^-32.
    ASSERT_EQ(scaled, static_cast<Extended>(static_cast<uint64_t>(static_cast<long double>(scaled))));
  }
}

TEST(SeedFromClock, PacksSecondsAndHundredthsHighAndHoursAndMinutesLow) {
  struct Case {
    clock_reading::Reading clock;
    uint32_t state;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0u},
      {{12, 34, 56, 78}, (56u * 256 + 78) << 16 | (12u * 256 + 34)},
      {{23, 59, 59, 99}, 0x3B63173Bu},
      {{0, 0, 0, 1}, 0x00010000u},
      {{1, 0, 0, 0}, 0x00000100u},
  };
  for (const Case& c : cases) {
    fake::Reset().clock = c.clock;
    // A non-zero old state shows that seeding replaces the whole word, even for the reading that
    // packs to 0.
    RunTime.GeneratorState = 0xDEADBEEFu;
    SeedFromClock();
    EXPECT_EQ(RunTime.GeneratorState, c.state) << std::hex << c.state;
  }
}
