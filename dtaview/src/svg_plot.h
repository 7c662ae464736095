// The plot: records as points over the model curve and its +-ErrorBound band.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "src/output_buffer.h"
#include "src/plot_points.h"
#include "src/records.h"

namespace dtaview {

// Ticks run from lo to hi (lo < hi, both finite) in about steps of step; lo and hi are
// multiples of step unless the data is too narrow or too wide for decimal ticks.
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
PlotFrame plan_plot(const Extent& extent);
PlotFrame plan_plot(std::span<const Record> records);

// Where v lies along the axis: 0 at lo, 1 at hi, in [0, 1] for every v in [lo, hi] and
// finite there whatever the magnitudes; beyond the axis it may be huge or infinite.
double axis_fraction(double v, const Axis& a);

// A self-contained SVG document; title_name (any bytes) names the data in the title.
// Every coordinate is finite, and every point, line and area of the data and the model
// lies inside the frame.
void render_svg(const PlotPoints& points, std::string_view title_name, OutputBuffer& out);
std::string render_svg(std::span<const Record> records, std::string_view title_name);

}  // namespace dtaview
