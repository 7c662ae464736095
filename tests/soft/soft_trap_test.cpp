// The software unit's traps: with the run's control word, an invalid operation, a
// division by zero and an overflow end the run with the hardware's codes and message;
// the masked exceptions (denormal, underflow, precision) only raise their flags.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/runtime.h"
#include "runtime/soft/soft_extended.h"
#include "tests/fake_platform.h"

namespace {

constexpr uint16_t RunControl = 0x1332; // invalid, zero-divide and overflow unmasked

const SoftExtended Largest(0xFFFFFFFFFFFFFFFFu, 0x7FFE, 0);
const SoftExtended Smallest(0x8000000000000000u, 0x0001, 0);
const SoftExtended SignallingNaN(0xA000000000000000u, 0x7FFF, 0);
const SoftExtended Infinity(0x8000000000000000u, 0x7FFF, 0);
const SoftExtended Unnormal(0x4000000000000000u, 0x4000, 0);

class SoftTrap : public ::testing::Test {
protected:
  void SetUp() override {
    fake::Reset();
    Startup();
    SetSoftUnitTrap(SoftUnitTrapped); // start-up does so in the software form only
    SetSoftUnitControl(RunControl);
    ClearSoftUnitExceptions();
  }
  void TearDown() override { SetSoftUnitControl(0x037F); }
};

TEST_F(SoftTrap, UnmaskedExceptionsEndTheRunWithTheirCode) {
  struct Case {
    const char* name;
    std::function<void()> operation;
    int status;
    uint16_t control = RunControl;
  };
  volatile double sink = 0;
  const Case cases[] = {
      {"1 / 0", [] { (void)(SoftExtended(1) / SoftExtended(0)); }, 200},
      {"0 / 0", [] { (void)(SoftExtended(0) / SoftExtended(0)); }, 207},
      {"inf - inf", [] { (void)(Infinity - Infinity); }, 207},
      {"signalling NaN + 1", [] { (void)(SignallingNaN + SoftExtended(1)); }, 207},
      {"unnormal * 1", [] { (void)(Unnormal * SoftExtended(1)); }, 207},
      {"largest * 2", [] { (void)(Largest * SoftExtended(2)); }, 205},
      {"largest to double", [&sink] { sink = static_cast<double>(Largest); }, 205},
      {"NaN < 1", [] { (void)(SignallingNaN < SoftExtended(1)); }, 207},
      {"2^63 to integer", [] { (void)SoftToInteger(SoftExtended(1u) * SoftExtended(1LL << 62) * SoftExtended(2)); }, 207},
      // Denormal, underflow and precision alone, where a caller unmasked them: invalid.
      {"1 / 3, precision unmasked", [] { (void)(SoftExtended(1) / SoftExtended(3)); }, 207, RunControl & ~0x20},
      {"smallest / 3, underflow unmasked", [] { (void)(Smallest / SoftExtended(3)); }, 207, RunControl & ~0x10},
      {"denormal + 0, denormal unmasked", [] { (void)(SoftExtended(0x0000000000000001u, 0, 0) + SoftExtended(0)); }, 207,
       RunControl & ~0x02},
  };
  for (const Case& c : cases) {
    fake::Reset();
    Startup();
    SetSoftUnitTrap(SoftUnitTrapped); // start-up does so in the software form only
    SetSoftUnitControl(c.control);
    int status = -1;
    try {
      c.operation();
    } catch (const fake::ProcessExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(status, c.status) << c.name;
    const std::string expected = "Runtime error " + std::to_string(c.status) + " at 0000:0000.\r\n";
    EXPECT_EQ(fake::Current().output[1], expected) << c.name;
  }
}

TEST_F(SoftTrap, MaskedExceptionsOnlyRaiseTheirFlags) {
  const SoftExtended third = SoftExtended(1) / SoftExtended(3);                 // precision
  const SoftExtended tiny = Smallest / SoftExtended(3);                          // underflow
  const SoftExtended sum = SoftExtended(0x0000000000000001u, 0, 0) + SoftExtended(0); // denormal
  EXPECT_EQ(SoftUnitStatus() & 0x3F, 0x20 | 0x10 | 0x02);
  EXPECT_EQ(third.signExponent, 0x3FFD);
  EXPECT_EQ(tiny.signExponent, 0x0000);
  EXPECT_EQ(sum.significand, 1u);
  EXPECT_TRUE(fake::Current().output[1].empty());
}

} // namespace
