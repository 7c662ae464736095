// --strd: a data file as a reference problem for nonlinear least-squares fitters, in the
// layout of the statistical reference data sets for nonlinear regression, whose readers
// rely on its line numbers: starting and certified values on lines 41 to 47, the data
// from line 61 on, y first. ASCII, LF line ends, the same bytes on every host.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "replay/seed.h"
#include "runtime/reading/clock_reading.h"

namespace dtaview {

// The whole text, or in `error` one line (no newline) saying why no certified fit exists.
// `name` is the file's name as the header shows it (bytes outside printable ASCII are
// written as \xHH); `made_by` the gendata clock reading that writes these records
// (nullopt: no gendata run does). Pure: safe to call from several threads at once.
struct StrdText {
  std::string text;
  std::string error;
};
StrdText strd_text(std::span<const double> x, std::span<const double> y, std::string_view name,
                   const std::optional<clock_reading::Reading>& made_by);

// The clock reading of the gendata run that writes exactly `bytes` (a whole file), or
// nullopt. It replays gendata's run sequence, which lives in gendata's program-wide state:
// NOT safe to call from several threads at once; callers serialise it.
std::optional<clock_reading::Reading> gendata_reading(std::span<const unsigned char> bytes);

}  // namespace dtaview
