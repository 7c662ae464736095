// The bytes a run writes, rendered from the model's numbers alone: the two report lines
// (the statistics in the model's number text) and the records of TEST.DTA.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tests/model/run_model.h"

namespace model {

using SampleBits = std::array<uint64_t, ModelSampleCount>; // double bits, in grid order

// "Variance : " and "Expectation : ", each value right-aligned in 23 characters with 15
// significant digits, each line ended by CR LF.
std::string ModelReport(uint64_t varianceBits, uint64_t expectationBits);
// 41 records of x then y, each a little-endian binary64.
std::string ModelDataFile(const SampleBits& x, const SampleBits& y);

struct ModelOutput {
  std::string report;
  std::string dataFile;
};
// What a run seeded with `seededState` writes.
ModelOutput ModelRunOutput(uint32_t seededState);

} // namespace model
