// The 32-bit linear congruential generator, seeded once per run from the time of day.
#include "runtime/runtime_state.h"

// Low 16 bits: hours and minutes; high 16 bits: seconds and hundredths.
void SeedFromClock() {
  const platform::TimeOfDay now = RunTime.ClockOverride.set ? RunTime.ClockOverride.reading : platform::ReadClock();
  const uint32_t high = static_cast<uint32_t>(now.seconds) * 256u + now.hundredths;
  const uint32_t low = static_cast<uint32_t>(now.hours) * 256u + now.minutes;
  RunTime.GeneratorState = high * 65536u + low;
}

Extended NextUniform() {
  RunTime.GeneratorState = RunTime.GeneratorState * GeneratorMultiplier + GeneratorIncrement; // mod 2^32
  // (s + 2^31) / 2^32 for the state read as signed s: exact, as every step is.
  const int32_t s = static_cast<int32_t>(RunTime.GeneratorState);
  return (static_cast<Extended>(s) + MakeExtended(1, 31)) * MakeExtended(1, -32);
}
