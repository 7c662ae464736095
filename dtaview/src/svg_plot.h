// The plot: records as points over the model curve and its +-ErrorBound band.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "src/records.h"

namespace dtaview {

// Ticks run from lo to hi in steps of step; lo and hi are multiples of step.
struct Axis {
  double lo;
  double hi;
  double step;
};

// Canvas size and, in pixels (y grows downwards, as in SVG), the rectangle that the axis
// ranges map onto. The frame stands pad pixels outside it, so points at the ends of the
// ranges are drawn whole.
struct PlotFrame {
  double width = 800;
  double height = 600;
  double left = 90;
  double right = 760;
  double top = 90;
  double bottom = 530;
  double pad = 10;
  Axis x{};
  Axis y{};
};

// The axes cover every record and the band over the records' x range.
PlotFrame plan_plot(std::span<const Record> records);

// A self-contained SVG document; title_name (any bytes) names the data in the title.
std::string render_svg(std::span<const Record> records, std::string_view title_name);

}  // namespace dtaview
