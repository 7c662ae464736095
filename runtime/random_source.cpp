// The 32-bit linear congruential generator, seeded once per run from the time of day.
#include "runtime/reading/clock_reading.h"
#include "runtime/runtime_state.h"

uint32_t GeneratorState;

// Low 16 bits: hours and minutes; high 16 bits: seconds and hundredths (SeedOf).
void SeedFromClock() {
  GeneratorState = clock_reading::SeedOf(ClockOverride.set ? ClockOverride.reading : platform::ReadClock());
}

Extended NextUniform() {
  GeneratorState = GeneratorState * GeneratorMultiplier + GeneratorIncrement; // mod 2^32
  // (s + 2^31) / 2^32 for the state read as signed s: exact, as every step is.
  const int32_t s = static_cast<int32_t>(GeneratorState);
  return (static_cast<Extended>(s) + MakeExtended(1, 31)) * MakeExtended(1, -32);
}
