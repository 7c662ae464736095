// The plot: records as points over the model curve and its +-ErrorBound band.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/output_buffer.h"
#include "src/plot_points.h"
#include "src/records.h"

namespace dtaview {

struct Tick {
  double value;
  std::string label;  // UTF-8, minus as U+2212; reads as the value through the axis note
};

// One axis: the range drawn, lo < hi, both finite, and its ticks. The ticks are the
// multiples of step = 1, 2 or 5 times a power of ten within [lo, hi], each the double
// nearest its decimal value (the same on every processor), at least two. lo and hi are
// ticks too, except where rounding out would pass the largest double (that end is then
// the data's).
struct Axis {
  double lo;
  double hi;
  double step;
  std::vector<Tick> ticks;
  // Shown once at the axis end, when the labels alone would be long or repeat their
  // leading digits: "×10⁵" (value = label × 10⁵), "+1234560" (value = label +
  // 1234560), both ("×10⁻⁵ +1234567"), or empty (value = label).
  std::string note;
};

// Canvas size and, in pixels (y grows downwards, as in SVG), the rectangle that the axis
// ranges map onto: at most the plot's box (plot_box.h), with margins that fit the
// tick labels. The frame stands pad pixels outside it, so points at the ends of the
// ranges are drawn whole.
struct PlotFrame {
  double width = 0;
  double height = 0;
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  double pad = 0;
  Axis x{};
  Axis y{};
};

// The axes cover every record and the band over the records' x range; the tick labels
// fit without touching each other, the frame or the canvas edge.
PlotFrame plan_plot(const Extent& extent);

// Where v lies along the axis: 0 at lo, 1 at hi, in [0, 1] for every v in [lo, hi] and
// finite there whatever the magnitudes; beyond the axis it may be huge or infinite. The
// program's own code maps through the scale private to svg_plot.cpp; this is that
// scale's one outside window, kept here because the tests hold its guarantee at every
// magnitude and a copy elsewhere would test the copy.
double axis_fraction(double v, const Axis& a);

// The title: the name (any bytes; control characters and malformed UTF-8 shown as
// U+FFFD), the record count and the model; valid UTF-8, not yet escaped for XML. The
// document's title is the full one; the drawn one is set smaller, down to 13 pixels,
// when it would not fit the canvas, and then shortened in the middle of the name with
// an ellipsis, whole characters only.
struct PlotTitle {
  std::string full;
  std::string shown;
  double font_size;
};
PlotTitle plot_title(std::string_view title_name, std::uint64_t count);

// A self-contained SVG document; title_name (any bytes) names the data in the title.
// Every coordinate is finite, every point, line and area of the data and the model lies
// inside the frame, and no text overlaps other text, the frame or the canvas edge.
void render_svg(const PlotPoints& points, std::string_view title_name, OutputBuffer& out);

}  // namespace dtaview
