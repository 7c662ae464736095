// The model the data was drawn around, and the relative errors recovered from it.
#pragma once

#include <cstdint>
#include <optional>

#include "model/gendata_model.h"
#include "src/records.h"

namespace dtaview {

// arctan(x / ModelScale), the same bits on every processor: software_model(x), from
// the x87 unit where it is sure to give the same bits.
double model(double x);
double software_model(double x);

// y / model(x) - 1; none where the model is 0 (x = 0), since no error survives there.
std::optional<double> relative_error(const Record& r);
std::optional<double> relative_error(const Record& r, double model_at_x);

struct Summary {
  std::uint64_t records = 0;
  std::uint64_t with_error = 0;  // records whose relative error is defined
  // Meaningful only when with_error > 0.
  double mean = 0;
  double variance = 0;  // population: divided by with_error, not with_error - 1
};

// The mean and population variance in one pass, in constant memory: Welford's update,
// which never subtracts a squared mean from a mean square (the spread is small against
// the values, so that would throw away digits), with the running mean and the sum of
// squared deviations each carried as a pair of doubles (compensated sums), so rounding
// does not pile up over millions of records. Plain double arithmetic, so the figures are
// the same on every machine. An infinite error (y / model overflows where the model is
// subnormal) makes the mean infinite with its sign, or NaN when both signs occur, and
// the variance NaN, as summing the errors would.
class ErrorStatistics {
 public:
  void add_error(double e);
  // The figures over a file of `records` records.
  Summary summary(std::uint64_t records) const;

 private:
  std::uint64_t count_ = 0;         // every error
  std::uint64_t finite_count_ = 0;  // the finite ones, which the running figures hold
  bool plus_infinite_ = false, minus_infinite_ = false;
  double mean_ = 0, mean_low_ = 0;        // the running mean is mean_ + mean_low_
  double squares_ = 0, squares_low_ = 0;  // sum of squared deviations, likewise
};

}  // namespace dtaview
