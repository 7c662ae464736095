// The model the data was drawn around, and the relative errors recovered from it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "src/records.h"

namespace dtaview {

inline constexpr double ModelScale = 0.1;
// The generator's relative error is uniform in [-ErrorBound, ErrorBound).
inline constexpr double ErrorBound = 0.075;

double model(double x);

// y / model(x) - 1; none where the model is 0 (x = 0), since no error survives there.
std::optional<double> relative_error(const Record& r);

struct Summary {
  std::size_t records = 0;
  std::size_t with_error = 0;  // records whose relative error is defined
  // Meaningful only when with_error > 0.
  double mean = 0;
  double variance = 0;  // population: divided by with_error, not with_error - 1
};

Summary summarize(std::span<const Record> records);

}  // namespace dtaview
