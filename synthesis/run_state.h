// The program-wide run state. All zero until the run sequence fills it; read-only from
// the report on.
#pragma once

#include <cstdint>

#include "runtime/runtime.h"
#include "runtime/state/program_wide.h"
#include "synthesis/file_format/little_endian.h"

inline constexpr int16_t SampleCapacity = 100;
// The samples of a run (the grid -10 to 10 in steps of 0.5), and so the data file's
// records; what the run sequence sets SampleCount to.
inline constexpr int16_t SamplesPerRun = 41;
static_assert(SamplesPerRun <= SampleCapacity);

// An array indexed First..Last, as the run sequence counts.
template <typename T, int First, int Last>
struct IndexedArray {
  static_assert(First <= Last);
  T cell[Last - First + 1];
  T& operator[](int index) { return cell[index - First]; }
  const T& operator[](int index) const { return cell[index - First]; }
};

using SampleArray = IndexedArray<double, 1, SampleCapacity>;

// The sample file's record: two little-endian doubles, 16 bytes.
struct SamplePoint {
  LittleEndianDouble x;
  LittleEndianDouble y;
};
static_assert(sizeof(SamplePoint) == 16);

// The program's program-wide state, all of it: the run state, then the file state.
struct RunState {
  int16_t SampleCount; // SamplesPerRun once set; never above SampleCapacity
  double XMin;
  double XMax;
  SampleArray X; // entries 1..SampleCount filled, the rest stay 0.0
  SampleArray Y;
  int16_t SampleIndex; // shared by both loops of the run sequence
  double Noise;
  double Variance;    // sum of Noise^2 during the noise loop, then the variance
  double Expectation; // sum of Noise during the noise loop, then the mean

  ShortString DataFileName;
  FileVariable DataFile;
  SamplePoint PointBuffer;
};

extern GENDATA_PROGRAM_WIDE RunState Program;

// Runs `body` with `index` = 1..SampleCount in turn; the bound is taken once, and the
// body is skipped when it is below 1. The index never steps past the bound, so it cannot
// overflow whatever the bound.
template <typename Body>
void ForEachSample(int16_t& index, Body body) {
  const int16_t last = Program.SampleCount;
  if (last < 1) return;
  for (index = 1;; ++index) {
    body();
    if (index == last) break;
  }
}

// The extended constants nearest to 0.1 and 0.075.
inline constexpr Extended ModelScale = MakeExtended(0xCCCCCCCCCCCCCCCDu, -67);
inline constexpr Extended NoiseAmplitude = MakeExtended(0x999999999999999Au, -67);

// Zeroes the run state and the file state, as a whole.
void ClearRunState();
