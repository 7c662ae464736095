// The 32-bit linear congruential generator, seeded once per run from the time of day.
#include "runtime/reading/clock_reading.h"
#include "runtime/runtime_state.h"

// Low 16 bits: hours and minutes; high 16 bits: seconds and hundredths (SeedOf).
void SeedFromClock() {
  RunTime.GeneratorState =
      clock_reading::SeedOf(RunTime.ClockOverride.set ? RunTime.ClockOverride.reading : platform::ReadClock());
}

Extended NextUniform() {
  RunTime.GeneratorState = RunTime.GeneratorState * GeneratorMultiplier + GeneratorIncrement; // mod 2^32
  // (s + 2^31) / 2^32 for the state read as signed s: exact, as every step is.
  const int32_t s = static_cast<int32_t>(RunTime.GeneratorState);
  return (static_cast<Extended>(s) + MakeExtended(1, 31)) * MakeExtended(1, -32);
}
