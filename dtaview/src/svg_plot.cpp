#include "src/svg_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "src/analysis.h"
#include "src/plot_box.h"
#include "src/slab_clip.h"
#include "src/text_metrics.h"
#include "src/utf8.h"

namespace dtaview {

namespace {

// The layout, in pixels of the canvas (y grows downwards). Text positions are baselines.
namespace layout {
constexpr double Width = 800, Height = 600;
// The axis rectangle at its widest, the plot's box; the left and right margins grow to
// fit the labels.
constexpr double Left = 90, Right = Left + plot_box::Width, Top = 90, Bottom = Top + plot_box::Height;
constexpr double Pad = 10;        // the frame stands this far outside the axis rectangle
constexpr double EdgeGap = 4;     // text keeps this far from the canvas edge
constexpr double TickLength = 5;  // tick marks, outside the frame
constexpr double TickGap = 3;     // between a tick mark's end and its label
constexpr double TickFont = 13;
constexpr double XLabelGap = 8;   // at least this between neighbouring x labels
constexpr double YLabelGap = 4;   // and between neighbouring y labels
constexpr int MaxIntervals = 10;  // ticks at most this many steps apart across an axis
constexpr double AxisTitleFont = 15;
constexpr double XTitleBelow = 44;  // x title and the second row below the frame
constexpr double YTitleX = 22;      // the rotated y title's baseline
constexpr double YTitleGap = 6;     // between the y title and the y labels
constexpr double NoteAbove = 6;     // the y axis note above the frame
constexpr double NoteFont = 12;     // the thinning note
constexpr double TitleFont = 17, TitleFontSmallest = 13, TitleBaseline = 30;
constexpr double LegendFont = 13, LegendBaseline = 56;
constexpr double LegendKey = 30;      // a legend entry's sample, then its text
constexpr double LegendKeyGap = 8;
constexpr double LegendEntryGap = 22;
constexpr double LegendMiddle = 4.5;  // the samples' centre above the baseline
constexpr double PointRadius = plot_box::PointRadius;
constexpr double CurveWidth = 2;
constexpr int CurveSamples = 800;  // about one per pixel column
// A tick label's box below its baseline, and its centre above it (for y labels).
constexpr double LabelAscent = FontAscent * TickFont, LabelDescent = FontDescent * TickFont;
constexpr double LabelMiddle = (LabelAscent - LabelDescent) / 2;
constexpr double XLabelBaseline = TickLength + TickGap + LabelAscent;  // below the frame
constexpr double YLabelLeft = YTitleX + FontDescent * AxisTitleFont + YTitleGap;
}  // namespace layout

constexpr const char* FontFamily = "DejaVu Sans, Arial, Helvetica, sans-serif";
constexpr const char* PointColour = "#d62728";
constexpr const char* CurveColour = "#1f77b4";
constexpr const char* BandColour = "#aec7e8";
constexpr const char* Minus = "\xE2\x88\x92";  // U+2212
constexpr double Largest = std::numeric_limits<double>::max();

// ---- Decimal ticks -------------------------------------------------------------------
//
// A tick is n × 10^e for integers n and e, and its double is read from that decimal text
// by std::from_chars, which rounds correctly: the same double on every processor, where
// k * step in floating point would round differently and overflow near the largest
// double. Labels are made from n and e as text, never from the double.

// n × 10^e, correctly rounded; ±infinity beyond the largest double.
double decimal(std::int64_t n, int e) {
  char text[48] = {};
  char* end = std::to_chars(text, text + 24, n).ptr;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, e).ptr;
  double v = 0;
  const auto [stop, ec] = std::from_chars(text, end, v);
  if (ec == std::errc::result_out_of_range) {
    // Below the smallest subnormal rounds to zero, beyond the largest to infinity.
    return e < 0 ? 0.0 : n < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (ec != std::errc() || stop != end) throw std::logic_error("decimal tick text does not read back");
  return v;
}

// floor(log10(v)) for finite v >= 5e-324, against correctly rounded powers of ten.
int decade_exponent(double v) {
  constexpr double Log10Of2 = 0.30102999566398120;
  int k = std::clamp(static_cast<int>(std::floor(std::ilogb(v) * Log10Of2)), -324, 308);  // within one
  while (k > -324 && decimal(1, k) > v) --k;
  while (k < 308 && decimal(1, k + 1) <= v) ++k;
  return k;
}

int digit_count(std::uint64_t v) {
  int n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// The step mantissa × 10^exponent, mantissa 1, 2 or 5.
struct Step {
  int mantissa;
  int exponent;
  Step next() const { return mantissa == 1 ? Step{2, exponent} : mantissa == 2 ? Step{5, exponent} : Step{1, exponent + 1}; }
};

// The ticks of one step over [lo, hi], as multiples n = k × mantissa of 10^exponent.
struct TickRun {
  double lo, hi;  // the axis: rounded out to ticks where they are finite
  Step step;
  std::vector<std::int64_t> n;
};

// The least k for which holds(k), where holds is false below some k and true from it
// on, searched from a guess: away from it by doubling distances until the answer is
// bracketed, then by halving the bracket. At most about 2 log2 |answer - guess| + 3
// calls, so a guess far off (a quotient by a step of a few subnormals, which is its
// decimal only to within an eighth) costs a hundred calls at most, never a walk. The
// answer must lie within 2^61 of the guess.
template <class Holds>
std::int64_t first_holding(std::int64_t guess, const Holds& holds) {
  std::int64_t below = guess, from = guess;  // !holds(below), holds(from)
  if (holds(guess)) {
    for (std::int64_t d = 1; holds(below = guess - d); d *= 2) from = below;
  } else {
    for (std::int64_t d = 1; !holds(from = guess + d); d *= 2) below = from;
  }
  while (from - below > 1) {
    const std::int64_t middle = below + (from - below) / 2;
    (holds(middle) ? from : below) = middle;
  }
  return from;
}

// Rounds [lo, hi] out to the step's multiples. Needs the step at least a few units in
// the last place of the ends (so |lo| / step and |hi| / step are below 2^51 and the
// ticks are distinct doubles).
TickRun run_for(double lo, double hi, Step s, double step) {
  const std::int64_t m = s.mantissa;
  const auto tick = [&](std::int64_t k) { return decimal(k * m, s.exponent); };
  // The quotients only guess (step is the decimal rounded); the ticks decide: k_lo the
  // last tick at or below lo, k_hi the first at or above hi.
  std::int64_t k_lo = first_holding(static_cast<std::int64_t>(std::floor(lo / step)),
                                    [&](std::int64_t k) { return tick(k) > lo; }) - 1;
  std::int64_t k_hi = first_holding(static_cast<std::int64_t>(std::ceil(hi / step)),
                                    [&](std::int64_t k) { return tick(k) >= hi; });
  // Rounding out past the largest double keeps that end at the data's; then at least
  // two ticks come from one more step at the other end.
  bool lo_open = !std::isfinite(tick(k_lo)), hi_open = !std::isfinite(tick(k_hi));
  const auto inside = [&] { return (k_hi - hi_open) - (k_lo + lo_open) + 1; };
  while (inside() < 2) {
    if (hi_open) --k_lo;
    else ++k_hi;
    lo_open = !std::isfinite(tick(k_lo));
    hi_open = !std::isfinite(tick(k_hi));
  }
  TickRun r{lo_open ? lo : tick(k_lo), hi_open ? hi : tick(k_hi), s, {}};
  for (std::int64_t k = k_lo + lo_open; k <= k_hi - hi_open; ++k) r.n.push_back(k * m);
  return r;
}

// n × 10^shift as fixed-point text: the digits of n with the point moved, zeros added.
std::string fixed_text(std::int64_t n, int shift) {
  const std::string digits = std::to_string(magnitude(n));
  std::string out = n < 0 ? Minus : "";
  if (shift >= 0) {
    out += digits;
    out.append(static_cast<std::size_t>(shift), '0');
    return out;
  }
  const auto decimals = static_cast<std::size_t>(-shift);
  const std::string padded = std::string(digits.size() <= decimals ? decimals + 1 - digits.size() : 0, '0') + digits;
  const std::size_t whole = padded.size() - decimals;
  out.append(padded, 0, whole);
  out += '.';
  out.append(padded, whole, decimals);
  return out;
}

std::string superscript(int v) {
  static const char* const Digits[] = {"\xE2\x81\xB0", "\xC2\xB9",     "\xC2\xB2",     "\xC2\xB3",
                                       "\xE2\x81\xB4", "\xE2\x81\xB5", "\xE2\x81\xB6", "\xE2\x81\xB7",
                                       "\xE2\x81\xB8", "\xE2\x81\xB9"};
  std::string out = v < 0 ? "\xE2\x81\xBB" : "";
  for (const char c : std::to_string(v < 0 ? -static_cast<long>(v) : v)) out += Digits[c - '0'];
  return out;
}

std::string times_ten_to(int p) { return "\xC3\x97" "10" + superscript(p); }

// |n| × 10^e in as few characters as reads well: fixed from 10⁻⁴ to 10⁹, else as a
// mantissa times a power of ten.
std::string offset_text(std::int64_t n, int e) {
  std::uint64_t u = magnitude(n);
  while (u % 10 == 0) u /= 10, ++e;
  const std::string digits = std::to_string(u);
  const int decade = static_cast<int>(digits.size()) - 1 + e;
  if (decade >= -4 && decade <= 8) return fixed_text(static_cast<std::int64_t>(u), e);
  std::string mantissa = digits.substr(0, 1);
  if (digits.size() > 1) mantissa += "." + digits.substr(1);
  return mantissa + times_ten_to(decade);
}

// Labels repeat their leading digits (and get an offset) when the ticks' largest
// magnitude is this many decades above their span or more.
constexpr int OffsetDecades = 4;
// Labels of magnitude 10^5 and more, or below 10^-3, get a common exponent.
constexpr int FixedDecadesHigh = 4, FixedDecadesLow = -3;

// The labels of a run of ticks and the note that reads them as values: the offset is
// the first tick rounded down to a digit above the span, and the common exponent that
// of the largest remainder, so the labels keep only the digits that change.
Axis labelled(const TickRun& r) {
  const int e = r.step.exponent;
  const std::int64_t span = r.n.back() - r.n.front();
  std::uint64_t largest = 0;
  for (const std::int64_t n : r.n) largest = std::max(largest, magnitude(n));
  const int span_decade = digit_count(static_cast<std::uint64_t>(span)) - 1 + e;
  std::int64_t offset = 0;
  if (digit_count(largest) - 1 + e - span_decade >= OffsetDecades) {
    std::int64_t unit = 1;
    for (int i = span_decade + 1 - e; i > 0; --i) unit *= 10;
    const std::int64_t q = r.n.front() / unit;
    offset = (q - (r.n.front() % unit < 0)) * unit;  // rounded down
  }
  std::uint64_t largest_rest = 0;
  for (const std::int64_t n : r.n) largest_rest = std::max(largest_rest, magnitude(n - offset));
  const int rest_decade = digit_count(largest_rest) - 1 + e;
  const int p = rest_decade > FixedDecadesHigh || rest_decade < FixedDecadesLow ? rest_decade : 0;

  Axis a{r.lo, r.hi, decimal(r.step.mantissa, e), {}, {}};
  for (const std::int64_t n : r.n) a.ticks.push_back({decimal(n, e), fixed_text(n - offset, e - p)});
  if (p != 0) a.note = times_ten_to(p);
  if (offset != 0) {
    if (!a.note.empty()) a.note += " ";
    a.note += (offset < 0 ? Minus : "+") + offset_text(offset, e);
  }
  return a;
}

// hi - lo, or half of it where the whole would overflow.
struct Width {
  double value;
  bool halved;
};
Width width_of(double lo, double hi) {
  const double whole = hi - lo;
  if (std::isfinite(whole)) return {whole, false};
  return {hi / 2 - lo / 2, true};
}

// The axis over [lo, hi] with the finest round step, of at most MaxIntervals steps
// across, whose labels fit (by fits); when none fits, the finest.
template <class Fits>
Axis choose_axis(double lo, double hi, const Fits& fits) {
  if (lo == hi) {
    const double pad = std::abs(lo) / 10;
    lo = std::max(lo - pad, -Largest);
    hi = std::min(hi + pad, Largest);
  }
  if (!(lo < hi)) lo -= 1, hi += 1;  // zero, or too small to pad proportionally
  const Width w = width_of(lo, hi);
  const double end = std::max(std::abs(lo), std::abs(hi));
  // The spacing of the doubles just below the larger end (above it there may be none).
  const double ulp = end - std::nextafter(end, 0.0);
  const double least = std::max(w.halved ? w.value / (layout::MaxIntervals / 2) : w.value / layout::MaxIntervals,
                                4 * ulp);
  // least is itself rounded: a step that rounds just below it is still fine enough.
  const double enough = least * (1 - 0x1p-40);
  Step s{1, decade_exponent(least)};
  while (decimal(s.mantissa, s.exponent) < enough) s = s.next();
  std::optional<Axis> finest;  // the first step is finite: least is at most a fifth of the largest double
  // Each further step is coarser; past the whole width every label set is two ticks.
  for (int tries = 0; tries < 24; ++tries, s = s.next()) {
    const double step = decimal(s.mantissa, s.exponent);
    if (!std::isfinite(step)) break;
    Axis a = labelled(run_for(lo, hi, s, step));
    if (fits(a)) return a;
    if (!finest) finest = std::move(a);
  }
  return *finest;
}

// ---- Positions -----------------------------------------------------------------------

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

double widest_label(const Axis& a) {
  double w = 0;
  for (const Tick& t : a.ticks) w = std::max(w, text_width(t.label, layout::TickFont));
  return w;
}

// The y labels stand one above another, at least YLabelGap apart.
bool y_labels_fit(const Axis& a) {
  const AxisScale s(a);
  const double height = layout::Bottom - layout::Top;
  for (std::size_t i = 1; i < a.ticks.size(); ++i) {
    const double gap = (s.fraction(a.ticks[i].value) - s.fraction(a.ticks[i - 1].value)) * height;
    if (gap < layout::LabelAscent + layout::LabelDescent + layout::YLabelGap) return false;
  }
  return true;
}

// The horizontal extent of the axis rectangle for these x labels: the end labels,
// centred on the ends, stay off the canvas edge. Whole pixels, so the coordinates
// printed to two decimals of a point at an end are not rounded off the axes.
struct Span {
  double left, right;
};
Span x_span(const Axis& a, double left) {
  const double first = text_width(a.ticks.front().label, layout::TickFont);
  const double last = text_width(a.ticks.back().label, layout::TickFont);
  return {std::ceil(std::max(left, layout::EdgeGap + first / 2)),
          std::floor(std::min(layout::Right, layout::Width - layout::EdgeGap - last / 2))};
}

bool x_labels_fit(const Axis& a, double left) {
  const Span span = x_span(a, left);
  const AxisScale s(a);
  for (std::size_t i = 1; i < a.ticks.size(); ++i) {
    const double gap = (s.fraction(a.ticks[i].value) - s.fraction(a.ticks[i - 1].value)) * (span.right - span.left);
    const double need = (text_width(a.ticks[i].label, layout::TickFont) +
                         text_width(a.ticks[i - 1].label, layout::TickFont)) / 2 + layout::XLabelGap;
    if (gap < need) return false;
  }
  return true;
}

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
  double frame_left() const { return f.left - f.pad; }
  double frame_right() const { return f.right + f.pad; }
  double frame_top() const { return f.top - f.pad; }
  double frame_bottom() const { return f.bottom + f.pad; }
};

// ---- SVG text ------------------------------------------------------------------------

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

// The characters of a name as shown: each well-formed UTF-8 character as it is, each
// control character, noncharacter and stray byte as U+FFFD.
std::vector<std::string_view> shown_characters(std::string_view s) {
  static constexpr std::string_view Replacement = "\xEF\xBF\xBD";
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decode_utf8(s, i);
    const char32_t cp = c.code_point;
    if (c.length == 0 || cp < 0x20 || cp == 0x7F || cp == 0xFFFE || cp == 0xFFFF) {
      out.push_back(Replacement);
      i += c.length == 0 ? 1 : c.length;  // a stray byte alone, a whole character whole
    } else {
      out.push_back(s.substr(i, c.length));
      i += c.length;
    }
  }
  return out;
}

// Text content for XML from valid UTF-8: the markup characters escaped.
std::string xml_text(std::string_view s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string points_text(std::span<const Point> points) {
  std::string text;
  for (const Point& p : points) text += num(p.x) + "," + num(p.y) + " ";
  return text;
}

std::string text_element(double x, double y, std::string_view attributes, std::string_view content) {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\"" + (attributes.empty() ? "" : " ") +
         std::string(attributes) + ">" + xml_text(content) + "</text>\n";
}

std::string line_element(double x1, double y1, double x2, double y2) {
  return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) + "\"/>\n";
}

// ---- The parts of the document -------------------------------------------------------

std::string frame_rect(const Mapper& m) {
  return "x=\"" + num(m.frame_left()) + "\" y=\"" + num(m.frame_top()) + "\" width=\"" +
         num(m.frame_right() - m.frame_left()) + "\" height=\"" + num(m.frame_bottom() - m.frame_top()) + "\"";
}

void write_header(const PlotFrame& f, const Mapper& m, std::string_view title, OutputBuffer& out) {
  out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  out.append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(f.width) + "\" height=\"" +
             num(f.height) + "\" viewBox=\"0 0 " + num(f.width) + " " + num(f.height) + "\" font-family=\"" +
             FontFamily + "\" font-size=\"" + num(layout::TickFont) + "\">\n");
  out.append("<title>" + xml_text(title) + "</title>\n");
  out.append("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  out.append("<defs><clipPath id=\"plot\"><rect " + frame_rect(m) + "/></clipPath></defs>\n");
}

// Grid lines inside the frame, tick marks outside it, the labels beyond those and each
// axis's note at its end.
void write_grid(const PlotFrame& f, const Mapper& m, OutputBuffer& out) {
  using namespace layout;
  std::string grid, ticks, labels;
  for (const Tick& t : f.x.ticks) {
    const double px = m.px(t.value);
    grid += line_element(px, m.frame_top(), px, m.frame_bottom());
    ticks += line_element(px, m.frame_bottom(), px, m.frame_bottom() + TickLength);
    labels += text_element(px, m.frame_bottom() + XLabelBaseline, "text-anchor=\"middle\"", t.label);
  }
  for (const Tick& t : f.y.ticks) {
    const double py = m.py(t.value);
    grid += line_element(m.frame_left(), py, m.frame_right(), py);
    ticks += line_element(m.frame_left() - TickLength, py, m.frame_left(), py);
    labels += text_element(m.frame_left() - TickLength - TickGap, py + LabelMiddle, "text-anchor=\"end\"", t.label);
  }
  if (!f.x.note.empty()) {
    labels += text_element(m.frame_right(), m.frame_bottom() + XTitleBelow, "text-anchor=\"end\"", f.x.note);
  }
  if (!f.y.note.empty()) labels += text_element(m.frame_left(), m.frame_top() - NoteAbove, "", f.y.note);
  out.append("<g stroke=\"#e4e4e4\" stroke-width=\"1\">\n" + grid + "</g>\n");
  out.append("<g id=\"ticks\" stroke=\"#000000\" stroke-width=\"1\">\n" + ticks + "</g>\n");
  out.append("<g fill=\"#333333\">\n" + labels + "</g>\n");
}

// The frame, over the ends of the grid lines.
void write_frame(const Mapper& m, OutputBuffer& out) {
  out.append("<rect " + frame_rect(m) + " fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n");
}

// Band and curve, sampled across the whole x axis and cut to the frame.
void write_model(const PlotFrame& f, const Mapper& m, OutputBuffer& out) {
  std::vector<Point> band, curve, lower;
  for (int k = 0; k <= layout::CurveSamples; ++k) {
    const double x = std::lerp(f.x.lo, f.x.hi, static_cast<double>(k) / layout::CurveSamples);
    const double y = model(x);
    const double px = m.px(x);
    curve.push_back({px, m.py_beyond(y)});
    band.push_back({px, m.py_beyond(y * (1 + ErrorBound))});
    lower.push_back({px, m.py_beyond(y * (1 - ErrorBound))});
  }
  band.insert(band.end(), lower.rbegin(), lower.rend());
  out.append("<g id=\"model\" clip-path=\"url(#plot)\">\n");
  if (const std::vector<Point> area = clip_polygon(band, m.frame_top(), m.frame_bottom()); !area.empty()) {
    out.append("<polygon fill=\"" + std::string(BandColour) + "\" fill-opacity=\"0.6\" points=\"" +
               points_text(area) + "\"/>\n");
  }
  for (const std::vector<Point>& part : clip_polyline(curve, m.frame_top(), m.frame_bottom())) {
    out.append("<polyline fill=\"none\" stroke=\"" + std::string(CurveColour) + "\" stroke-width=\"" +
               num(layout::CurveWidth) + "\" points=\"" + points_text(part) + "\"/>\n");
  }
  out.append("</g>\n");
}

// The records, on top of everything drawn before.
void write_points(const std::vector<Record>& drawn, const Mapper& m, OutputBuffer& out) {
  out.append("<g id=\"records\" fill=\"" + std::string(PointColour) + "\">\n");
  const std::string radius = num(layout::PointRadius);
  for (const Record& r : drawn) {
    out.append("<circle cx=\"" + num(m.px(r.x)) + "\" cy=\"" + num(m.py(r.y)) + "\" r=\"" + radius + "\"/>\n");
  }
  out.append("</g>\n");
}

// The title, the axis titles, the legend in a row under the title, and a word when not
// every record is drawn.
void write_legend(const PlotFrame& f, const Mapper& m, const PlotTitle& title, std::uint64_t count,
                  std::size_t drawn, bool thinned, OutputBuffer& out) {
  using namespace layout;
  const std::string axis_title_font = "font-size=\"" + num(AxisTitleFont) + "\"";
  const double row = m.frame_bottom() + XTitleBelow;
  // The x title in the middle, left of the x note if that reaches so far.
  double x_title = (f.left + f.right) / 2;
  if (!f.x.note.empty()) {
    const double note_left = m.frame_right() - text_width(f.x.note, TickFont);
    x_title = std::min(x_title, note_left - XLabelGap - text_width("x", AxisTitleFont) / 2);
  }
  out.append(text_element(x_title, row, "text-anchor=\"middle\" " + axis_title_font, "x"));
  const std::string mid_y = num((f.top + f.bottom) / 2);
  out.append("<text x=\"" + num(YTitleX) + "\" y=\"" + mid_y + "\" text-anchor=\"middle\" " + axis_title_font +
             " transform=\"rotate(-90 " + num(YTitleX) + " " + mid_y + ")\">y</text>\n");
  out.append(text_element(f.width / 2, TitleBaseline,
                          "text-anchor=\"middle\" font-size=\"" + num(title.font_size) + "\" font-weight=\"bold\"",
                          title.shown));

  out.append("<g font-size=\"" + num(LegendFont) + "\">\n");
  const double key_y = LegendBaseline - LegendMiddle;
  double x = m.frame_left();
  const auto entry = [&](const std::string& key, const std::string& text) {
    out.append(key);
    out.append(text_element(x + LegendKey + LegendKeyGap, LegendBaseline, "", text));
    x += LegendKey + LegendKeyGap + text_width(text, LegendFont) + LegendEntryGap;
  };
  entry("<circle cx=\"" + num(x + LegendKey / 2) + "\" cy=\"" + num(key_y) + "\" r=\"" + num(PointRadius) +
            "\" fill=\"" + PointColour + "\"/>\n",
        "records (x, y)");
  entry("<line x1=\"" + num(x) + "\" y1=\"" + num(key_y) + "\" x2=\"" + num(x + LegendKey) + "\" y2=\"" +
            num(key_y) + "\" stroke=\"" + CurveColour + "\" stroke-width=\"" + num(CurveWidth) + "\"/>\n",
        std::string("model ") + ModelText);
  entry("<rect x=\"" + num(x) + "\" y=\"" + num(key_y - LegendFont / 2) + "\" width=\"" + num(LegendKey) +
            "\" height=\"" + num(LegendFont) + "\" fill=\"" + BandColour + "\" fill-opacity=\"0.6\"/>\n",
        "model \xC2\xB1 " DTAVIEW_ERROR_BOUND_TEXT " (the error bound)");
  out.append("</g>\n");
  if (thinned) {
    out.append(text_element(m.frame_left(), row, "font-size=\"" + num(NoteFont) + "\"",
                            "thinned: " + std::to_string(drawn) + " of " + std::to_string(count) + " drawn"));
  }
}

}  // namespace

PlotFrame plan_plot(const Extent& e) {
  double x_lo = -1, x_hi = 1, y_lo = -1, y_hi = 1;
  if (e.count > 0) {
    x_lo = e.x_lo, x_hi = e.x_hi, y_lo = e.y_lo, y_hi = e.y_hi;
    // The band reaches furthest at the outermost records: arctan is increasing, and the
    // axis past the outermost records is only rounding.
    for (const double x : {e.x_lo, e.x_hi}) {
      for (const double band : {model(x) * (1 - ErrorBound), model(x) * (1 + ErrorBound)}) {
        y_lo = std::min(y_lo, band);
        y_hi = std::max(y_hi, band);
      }
    }
  }
  PlotFrame f{layout::Width, layout::Height, layout::Left, layout::Right, layout::Top, layout::Bottom, layout::Pad, {}, {}};
  // The y axis first: its labels fix the left margin, and the x labels then share what
  // is left of the width.
  f.y = choose_axis(y_lo, y_hi, y_labels_fit);
  const double left = std::max(layout::Left, layout::YLabelLeft + widest_label(f.y) + layout::TickGap +
                                                 layout::TickLength + layout::Pad);
  f.x = choose_axis(x_lo, x_hi, [&](const Axis& a) { return x_labels_fit(a, left); });
  const Span span = x_span(f.x, left);
  f.left = span.left;
  f.right = span.right;
  return f;
}

double axis_fraction(double v, const Axis& a) { return AxisScale(a).fraction(v); }

PlotTitle plot_title(std::string_view title_name, std::uint64_t count) {
  const std::string rest = " \xE2\x80\x94 " + std::to_string(count) + (count == 1 ? " record" : " records") +
                           " against the model " + ModelText;
  const std::vector<std::string_view> name = shown_characters(title_name);
  const auto join = [&](std::size_t head, std::size_t tail, bool cut) {
    std::string s;
    for (std::size_t i = 0; i < head; ++i) s += name[i];
    if (cut) s += "\xE2\x80\xA6";  // U+2026
    for (std::size_t i = name.size() - tail; i < name.size(); ++i) s += name[i];
    return s + rest;
  };
  PlotTitle t{join(name.size(), 0, false), {}, layout::TitleFont};
  const double room = layout::Width - 2 * layout::EdgeGap;
  // Smaller, down to the labels' size, before anything is left out.
  for (; t.font_size >= layout::TitleFontSmallest; --t.font_size) {
    if (text_width(t.full, t.font_size, FontWeight::bold) <= room) {
      t.shown = t.full;
      return t;
    }
  }
  t.font_size = layout::TitleFontSmallest;
  const auto width = [&](std::string_view s) { return text_width(s, t.font_size, FontWeight::bold); };
  // Widths of the first k characters, so each shortening is measured in constant time.
  std::vector<double> before{0};
  for (const std::string_view c : name) before.push_back(before.back() + width(c));
  // Keep as many characters as fit with the ellipsis, from both ends, the head the
  // longer by at most one.
  const double name_room = room - width(rest) - width("\xE2\x80\xA6");
  std::size_t keep = name.size();
  while (keep > 0) {
    const std::size_t head = (keep + 1) / 2, tail = keep / 2;
    if (before[head] + (before.back() - before[name.size() - tail]) <= name_room) break;
    --keep;
  }
  t.shown = join((keep + 1) / 2, keep / 2, true);
  return t;
}

void render_svg(const PlotPoints& points, std::string_view title_name, OutputBuffer& out) {
  const PlotFrame f = plan_plot(points.extent());
  const Mapper m{f};
  const std::uint64_t count = points.extent().count;
  const PlotTitle title = plot_title(title_name, count);
  const std::vector<Record> drawn = points.drawn();
  write_header(f, m, title.full, out);
  write_grid(f, m, out);
  write_frame(m, out);
  write_model(f, m, out);
  write_points(drawn, m, out);
  write_legend(f, m, title, count, drawn.size(), points.thinned(), out);
  out.append("</svg>\n");
}

}  // namespace dtaview
