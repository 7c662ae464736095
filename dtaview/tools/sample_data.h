// Deterministic data shaped like the generator's: x = -10, -9.5, ..., 10 and
// y = arctan(x / 0.1) * (1 + e), e uniform in [-0.075, 0.075) from a seeded sequence.
#pragma once

#include <cstdint>
#include <vector>

#include "src/records.h"

namespace dtaview {

struct Sample {
  std::vector<Record> records;
  std::vector<double> errors;  // the e behind each record
};

Sample make_sample(std::uint64_t seed);

}  // namespace dtaview
