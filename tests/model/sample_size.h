// Sample sizes of the model tests. Sanitizer builds compile in a divisor; the environment
// entry GENDATA_MODEL_SAMPLE_DIVISOR (a positive integer) overrides it for a run.
#pragma once

#include <cstdlib>

#ifndef MODEL_SAMPLE_DIVISOR
#define MODEL_SAMPLE_DIVISOR 1
#endif

namespace model {

inline long SampleDivisor() {
  if (const char* text = std::getenv("GENDATA_MODEL_SAMPLE_DIVISOR")) {
    long divisor = std::strtol(text, nullptr, 10);
    if (divisor > 0) return divisor;
  }
  return MODEL_SAMPLE_DIVISOR;
}

// `full` reduced by the divisor, never below `floor`.
inline long Samples(long full, long floor = 1) {
  long reduced = full / SampleDivisor();
  return reduced < floor ? floor : reduced;
}

} // namespace model
