#include "src/svg_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

#include "src/analysis.h"
#include "src/slab_clip.h"
#include "src/text_output.h"
#include "src/utf8.h"

namespace dtaview {

namespace {

constexpr int CurveSamples = 800;  // about one per pixel column
constexpr const char* PointColour = "#d62728";
constexpr const char* CurveColour = "#1f77b4";
constexpr const char* BandColour = "#aec7e8";
constexpr double Largest = std::numeric_limits<double>::max();

// The nearest double to 10^k, from its decimal text: correctly rounded on every
// processor, where the C library's pow and log10 differ in the last bit between them.
double power_of_ten(int k) {
  char text[16];
  std::snprintf(text, sizeof text, "1e%d", k);
  return std::strtod(text, nullptr);
}

// floor(log10(v)) for finite v >= 1e-323: the exponent of the largest power of ten at
// most v, found against correctly rounded powers, so the same on every processor.
int decade_exponent(double v) {
  constexpr double Log10Of2 = 0.30102999566398120;
  // Within one of the answer.
  int k = std::clamp(static_cast<int>(std::floor(std::ilogb(v) * Log10Of2)), -323, 308);
  while (k > -323 && power_of_ten(k) > v) --k;
  while (k < 308 && power_of_ten(k + 1) <= v) ++k;
  return k;
}

// 10^floor(log10(v)) for finite v >= 0; 0 below 1e-323.
double decade(double v) { return v >= 1e-323 ? power_of_ten(decade_exponent(v)) : 0; }

// hi - lo, or half of it where the whole would overflow; true when halved.
struct Width {
  double value;
  bool halved;
};
Width width_of(double lo, double hi) {
  const double whole = hi - lo;
  if (std::isfinite(whole)) return {whole, false};
  return {hi / 2 - lo / 2, true};
}

// Rounds the range out to a step of 1, 2, 2.5 or 5 times a power of ten giving about
// ten intervals, never finer than a few units in the last place of the ends (finer
// ticks would not be distinct doubles). Where that rounding fails to cover the range
// (no decimal step for subnormal ranges, overflow at the ends of the doubles) the bare
// range is the axis.
Axis nice_axis(double lo, double hi) {
  if (lo == hi) {
    const double pad = std::abs(lo) / 10;
    lo = std::max(lo - pad, -Largest);
    hi = std::min(hi + pad, Largest);
  }
  if (!(lo < hi)) lo -= 1, hi += 1;  // zero, or too small to pad proportionally
  const Width w = width_of(lo, hi);
  const double tenth = w.halved ? w.value / 5 : w.value / 10;
  const Axis bare{lo, hi, tenth > 0 ? tenth : w.value};
  const double end = std::max(std::abs(lo), std::abs(hi));
  const double ulp = std::nextafter(end, Largest) - end;
  const double raw = std::max(tenth, 4 * ulp);
  const double magnitude = decade(raw);
  if (!std::isnormal(magnitude)) return bare;
  const double norm = raw / magnitude;
  const double step =
      magnitude * (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 2.5 ? 2.5 : norm <= 5 ? 5 : 10);
  Axis a{std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
  // Rounding of the quotient or the product can land just inside the range.
  if (a.lo > lo) a.lo -= step;
  if (a.hi < hi) a.hi += step;
  if (!std::isfinite(a.lo) || !std::isfinite(a.hi) || !std::isfinite(step) || !(a.lo <= lo) ||
      !(a.hi >= hi)) {
    return bare;
  }
  return a;
}

// How many steps the axis spans, counted without forming hi - lo.
int intervals(const Axis& a) {
  const double n = (a.hi / 2 - a.lo / 2) / a.step * 2;
  return n >= 1 && n <= 100 ? static_cast<int>(std::lround(n)) : 1;
}

// Positions along one axis. The ends are scaled by a power of two (exactly, but for
// values far below both ends, whose loss is far below a pixel) so that the larger is in
// [1, 2): the differences can then neither overflow nor vanish into subnormals.
class AxisScale {
 public:
  explicit AxisScale(const Axis& a)
      : shift_(-std::ilogb(std::max(std::abs(a.lo), std::abs(a.hi)))),
        lo_(std::ldexp(a.lo, shift_)),
        width_(std::ldexp(a.hi, shift_) - lo_) {}
  double fraction(double v) const { return (std::ldexp(v, shift_) - lo_) / width_; }

 private:
  int shift_;
  double lo_;
  double width_;
};

// Far enough outside the frame for any line to leave it at the right angle; finite.
constexpr double FractionLimit = 1e6;

struct Mapper {
  const PlotFrame& f;
  AxisScale xs{f.x}, ys{f.y};
  double px(double x) const { return f.left + xs.fraction(x) * (f.right - f.left); }
  double py(double y) const { return f.bottom - ys.fraction(y) * (f.bottom - f.top); }
  // For values that may lie beyond the axis: kept finite, to be clipped afterwards.
  double py_beyond(double y) const {
    const double t = std::clamp(ys.fraction(y), -FractionLimit, FractionLimit);
    return f.bottom - t * (f.bottom - f.top);
  }
};

// Pixel coordinates to two decimals. The callers pass values on or near the canvas; a
// value far from it would be a fault in the plan, never printed.
constexpr double CoordinateLimit = 1e5;
constexpr std::size_t CoordinateRoom = 16;  // "-99999.99" and more
std::string num(double v) {
  if (!(std::abs(v) < CoordinateLimit)) throw std::logic_error("plot coordinate off the canvas");
  char buffer[CoordinateRoom];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
  if (ec != std::errc()) throw std::logic_error("plot coordinate does not fit");
  return std::string(buffer, end);
}

// Enough significant digits to tell ticks a step apart (at least %g's six).
std::string tick_label(double v, const Axis& a) {
  if (std::abs(v) < a.step * 1e-9) v = 0;  // no "-0" or "1e-17" at the origin
  const double end = std::max(std::abs(a.lo), std::abs(a.hi));
  const int digits = end >= 1e-323 && a.step >= 1e-323 ? decade_exponent(end) - decade_exponent(a.step) + 1 : 17;
  const int precision = std::clamp(digits, 6, 17);
  char buffer[NumberRoom];
  const auto [out, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, precision);
  (void)ec;  // NumberRoom holds 17 digits, sign, point and exponent
  return std::string(buffer, out);
}

// Text content for XML: markup characters escaped, control characters and malformed
// UTF-8 (a file name can hold any bytes) replaced by U+FFFD.
std::string xml_text(std::string_view s) {
  static const std::string Replacement = "\xEF\xBF\xBD";
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decode_utf8(s, i);
    const char32_t cp = c.code_point;
    if (c.length == 0 || cp < 0x20 || cp == 0x7F || cp == 0xFFFE || cp == 0xFFFF) {
      out += Replacement;
      ++i;
      continue;
    }
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.append(s.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

std::string points_text(std::span<const Point> points) {
  std::string text;
  for (const Point& p : points) text += num(p.x) + "," + num(p.y) + " ";
  return text;
}

}  // namespace

PlotFrame plan_plot(const Extent& e) {
  PlotFrame f;
  if (e.count == 0) {
    f.x = nice_axis(-1, 1);
    f.y = nice_axis(-1, 1);
    return f;
  }
  // The band reaches furthest at the outermost records: arctan is increasing, and the
  // axis past the outermost records is only rounding.
  double y_lo = e.y_lo, y_hi = e.y_hi;
  for (const double x : {e.x_lo, e.x_hi}) {
    for (const double band : {model(x) * (1 - ErrorBound), model(x) * (1 + ErrorBound)}) {
      y_lo = std::min(y_lo, band);
      y_hi = std::max(y_hi, band);
    }
  }
  f.x = nice_axis(e.x_lo, e.x_hi);
  f.y = nice_axis(y_lo, y_hi);
  return f;
}

PlotFrame plan_plot(std::span<const Record> records) {
  PlotPoints points;
  for (const Record& r : records) points.add(r);
  return plan_plot(points.extent());
}

double axis_fraction(double v, const Axis& a) { return AxisScale(a).fraction(v); }

void render_svg(const PlotPoints& points, std::string_view title_name, OutputBuffer& out) {
  const PlotFrame f = plan_plot(points.extent());
  const Mapper m{f};
  const std::uint64_t count = points.extent().count;
  const std::string title = xml_text(title_name) + " \xE2\x80\x94 " + std::to_string(count) +
                            (count == 1 ? " record" : " records") +
                            " against the model arctan(x / 0.1)";
  const double frame_left = f.left - f.pad, frame_right = f.right + f.pad;
  const double frame_top = f.top - f.pad, frame_bottom = f.bottom + f.pad;
  const std::string frame_rect = "x=\"" + num(frame_left) + "\" y=\"" + num(frame_top) +
                                 "\" width=\"" + num(frame_right - frame_left) +
                                 "\" height=\"" + num(frame_bottom - frame_top) + "\"";
  out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  out.append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(f.width) +
             "\" height=\"" + num(f.height) + "\" viewBox=\"0 0 " + num(f.width) + " " +
             num(f.height) +
             "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"13\">\n");
  out.append("<title>" + title + "</title>\n");
  out.append("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  out.append("<defs><clipPath id=\"plot\"><rect " + frame_rect + "/></clipPath></defs>\n");

  // Grid and tick labels. Tick values are interpolated, never lo + k * step, which can
  // overflow on a range wider than the largest double.
  out.append("<g stroke=\"#e4e4e4\" stroke-width=\"1\">\n");
  std::string labels;
  const int xticks = intervals(f.x);
  for (int k = 0; k <= xticks; ++k) {
    const double v = std::lerp(f.x.lo, f.x.hi, static_cast<double>(k) / xticks);
    const std::string px = num(m.px(v));
    out.append("<line x1=\"" + px + "\" y1=\"" + num(frame_top) + "\" x2=\"" + px + "\" y2=\"" +
               num(frame_bottom) + "\"/>\n");
    labels += "<text x=\"" + px + "\" y=\"" + num(frame_bottom + 18) +
              "\" text-anchor=\"middle\">" + tick_label(v, f.x) + "</text>\n";
  }
  const int yticks = intervals(f.y);
  for (int k = 0; k <= yticks; ++k) {
    const double v = std::lerp(f.y.lo, f.y.hi, static_cast<double>(k) / yticks);
    const double py = m.py(v);
    out.append("<line x1=\"" + num(frame_left) + "\" y1=\"" + num(py) + "\" x2=\"" +
               num(frame_right) + "\" y2=\"" + num(py) + "\"/>\n");
    labels += "<text x=\"" + num(frame_left - 8) + "\" y=\"" + num(py + 4.5) +
              "\" text-anchor=\"end\">" + tick_label(v, f.y) + "</text>\n";
  }
  out.append("</g>\n<g fill=\"#333333\">\n" + labels + "</g>\n");
  out.append("<rect " + frame_rect + " fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n");

  // Band and curve, sampled across the whole x axis and cut to the frame.
  std::vector<Point> band, curve;
  std::vector<Point> lower;
  for (int k = 0; k <= CurveSamples; ++k) {
    const double x = std::lerp(f.x.lo, f.x.hi, static_cast<double>(k) / CurveSamples);
    const double y = model(x);
    const double px = m.px(x);
    curve.push_back({px, m.py_beyond(y)});
    band.push_back({px, m.py_beyond(y * (1 + ErrorBound))});
    lower.push_back({px, m.py_beyond(y * (1 - ErrorBound))});
  }
  band.insert(band.end(), lower.rbegin(), lower.rend());
  out.append("<g id=\"model\" clip-path=\"url(#plot)\">\n");
  if (const std::vector<Point> area = clip_polygon(band, frame_top, frame_bottom); !area.empty()) {
    out.append("<polygon fill=\"" + std::string(BandColour) + "\" fill-opacity=\"0.6\" points=\"" +
               points_text(area) + "\"/>\n");
  }
  for (const std::vector<Point>& part : clip_polyline(curve, frame_top, frame_bottom)) {
    out.append("<polyline fill=\"none\" stroke=\"" + std::string(CurveColour) +
               "\" stroke-width=\"2\" points=\"" + points_text(part) + "\"/>\n");
  }
  out.append("</g>\n");

  // Points last, on top of everything.
  out.append("<g id=\"records\" fill=\"" + std::string(PointColour) + "\">\n");
  const std::vector<Record> drawn = points.drawn();
  for (const Record& r : drawn) {
    out.append("<circle cx=\"" + num(m.px(r.x)) + "\" cy=\"" + num(m.py(r.y)) + "\" r=\"3.5\"/>\n");
  }
  out.append("</g>\n");

  // Axis titles, title, legend, and a word when not every record is drawn.
  const double mid_x = (f.left + f.right) / 2, mid_y = (f.top + f.bottom) / 2;
  out.append("<text x=\"" + num(mid_x) + "\" y=\"" + num(frame_bottom + 44) +
             "\" text-anchor=\"middle\" font-size=\"15\">x</text>\n");
  out.append("<text x=\"22\" y=\"" + num(mid_y) + "\" text-anchor=\"middle\" font-size=\"15\" " +
             "transform=\"rotate(-90 22 " + num(mid_y) + ")\">y</text>\n");
  out.append("<text x=\"" + num(f.width / 2) + "\" y=\"30\" text-anchor=\"middle\" " +
             "font-size=\"17\" font-weight=\"bold\">" + title + "</text>\n");
  const double lx = frame_left, ly = 58;
  out.append("<g font-size=\"13\">\n");
  out.append("<circle cx=\"" + num(lx + 8) + "\" cy=\"" + num(ly - 4.5) + "\" r=\"3.5\" fill=\"" +
             PointColour + "\"/>\n");
  out.append("<text x=\"" + num(lx + 18) + "\" y=\"" + num(ly) + "\">records (x, y)</text>\n");
  out.append("<line x1=\"" + num(lx + 150) + "\" y1=\"" + num(ly - 4.5) + "\" x2=\"" +
             num(lx + 180) + "\" y2=\"" + num(ly - 4.5) + "\" stroke=\"" + CurveColour +
             "\" stroke-width=\"2\"/>\n");
  out.append("<text x=\"" + num(lx + 188) + "\" y=\"" + num(ly) +
             "\">model arctan(x / 0.1)</text>\n");
  out.append("<rect x=\"" + num(lx + 370) + "\" y=\"" + num(ly - 11) +
             "\" width=\"30\" height=\"13\" fill=\"" + BandColour + "\" fill-opacity=\"0.6\"/>\n");
  out.append("<text x=\"" + num(lx + 408) + "\" y=\"" + num(ly) +
             "\">model \xC2\xB1 7.5 % (the error bound)</text>\n");
  out.append("</g>\n");
  if (points.thinned()) {
    out.append("<text x=\"" + num(frame_right) + "\" y=\"" + num(frame_bottom + 44) +
               "\" text-anchor=\"end\" font-size=\"12\">thinned: " + std::to_string(drawn.size()) +
               " of " + std::to_string(count) + " drawn</text>\n");
  }
  out.append("</svg>\n");
}

std::string render_svg(std::span<const Record> records, std::string_view title_name) {
  PlotPoints points;
  for (const Record& r : records) points.add(r);
  StringSink sink;
  OutputBuffer out(sink, 0, 1 << 16);
  render_svg(points, title_name, out);
  out.flush();
  return sink.text;
}

}  // namespace dtaview
