#include "src/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "src/analysis.h"
#include "src/text_output.h"

namespace dtaview {

namespace {

constexpr int CurveSamples = 800;  // about one per pixel column
constexpr const char* PointColour = "#d62728";
constexpr const char* CurveColour = "#1f77b4";
constexpr const char* BandColour = "#aec7e8";

// The nearest double to 10^k, from its decimal text: correctly rounded on every
// processor, where the C library's pow and log10 differ in the last bit between them.
double power_of_ten(int k) {
  char text[16];
  std::snprintf(text, sizeof text, "1e%d", k);
  return std::strtod(text, nullptr);
}

// 10^floor(log10(v)) for finite v >= 0: the largest power of ten at most v, 0 for v below
// 1e-323 (as the C library's pow gives for v = 0 and the smallest denormal).
double decade(double v) {
  constexpr double Log10Of2 = 0.30102999566398120;
  if (!(v >= 1e-323)) return 0;
  // Within one of the answer.
  int k = std::clamp(static_cast<int>(std::floor(std::ilogb(v) * Log10Of2)), -323, 308);
  while (k > -323 && power_of_ten(k) > v) --k;
  while (k < 308 && power_of_ten(k + 1) <= v) ++k;
  return power_of_ten(k);
}

// A step of 1, 2, 2.5 or 5 times a power of ten giving about ten intervals.
Axis nice_axis(double lo, double hi) {
  if (lo == hi) {
    const double pad = std::abs(lo) / 10;
    lo -= pad;
    hi += pad;
  }
  if (!(lo < hi)) lo -= 1, hi += 1;  // zero, or too small to pad proportionally
  // Halves first, so a range spanning most of the doubles does not overflow.
  const double raw = (hi / 2 - lo / 2) / 5;
  const double magnitude = decade(raw);
  const double norm = raw / magnitude;
  const double step = magnitude * (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 2.5 ? 2.5 : norm <= 5 ? 5 : 10);
  Axis a{std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
  if (!std::isfinite(a.lo) || !std::isfinite(a.hi) || !std::isfinite(a.step) || a.step <= 0) {
    a = {lo, hi, hi / 2 - lo / 2};  // rounding outwards overflowed: keep the bare range
  }
  return a;
}

// A coordinate along an axis: the fraction is taken before the subtraction can overflow.
double fraction(double v, const Axis& a) { return (v / 2 - a.lo / 2) / (a.hi / 2 - a.lo / 2); }

// How many steps the axis spans, counted without forming hi - lo.
int intervals(const Axis& a) {
  const double n = (a.hi / 2 - a.lo / 2) / a.step * 2;
  return n >= 1 && n <= 100 ? static_cast<int>(std::lround(n)) : 1;
}

struct Mapper {
  const PlotFrame& f;
  double px(double x) const { return f.left + fraction(x, f.x) * (f.right - f.left); }
  double py(double y) const { return f.bottom - fraction(y, f.y) * (f.bottom - f.top); }
};

std::string num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", unsigned_nan(v));
  return buffer;
}

std::string tick_label(double v, double step) {
  if (std::abs(v) < step * 1e-9) v = 0;  // no "-0" or "1e-17" at the origin
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", unsigned_nan(v));
  return buffer;
}

// Text content for XML: markup characters escaped, control characters and malformed
// UTF-8 (a file name can hold any bytes) replaced by U+FFFD.
std::string xml_text(std::string_view s) {
  static const std::string Replacement = "\xEF\xBF\xBD";
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += (c < 0x20 || c == 0x7F) ? Replacement : std::string(1, s[i]);
      }
      ++i;
      continue;
    }
    // Lead byte gives the length and the smallest code point that length may carry.
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, min = 0x10000;
    bool good = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; good && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      good = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    good = good && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) &&
           cp != 0xFFFE && cp != 0xFFFF;
    if (good) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += Replacement;
      ++i;
    }
  }
  return out;
}

}  // namespace

PlotFrame plan_plot(std::span<const Record> records) {
  PlotFrame f;
  double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo;
  double ylo = xlo, yhi = -xlo;
  // The band reaches furthest at the records' own x: arctan is monotonic, and the axis
  // past the outermost records is only rounding.
  for (const Record& r : records) {
    xlo = std::min(xlo, r.x);
    xhi = std::max(xhi, r.x);
    ylo = std::min({ylo, r.y, model(r.x) * (1 - ErrorBound), model(r.x) * (1 + ErrorBound)});
    yhi = std::max({yhi, r.y, model(r.x) * (1 - ErrorBound), model(r.x) * (1 + ErrorBound)});
  }
  if (records.empty()) xlo = -1, xhi = 1, ylo = -1, yhi = 1;
  f.x = nice_axis(xlo, xhi);
  f.y = nice_axis(ylo, yhi);
  return f;
}

std::string render_svg(std::span<const Record> records, std::string_view title_name) {
  const PlotFrame f = plan_plot(records);
  const Mapper m{f};
  const std::string title = xml_text(title_name) + " \xE2\x80\x94 " +
                            std::to_string(records.size()) +
                            (records.size() == 1 ? " record" : " records") +
                            " against the model arctan(x / 0.1)";
  const double frame_left = f.left - f.pad, frame_right = f.right + f.pad;
  const double frame_top = f.top - f.pad, frame_bottom = f.bottom + f.pad;
  const std::string frame_rect = "x=\"" + num(frame_left) + "\" y=\"" + num(frame_top) +
                                 "\" width=\"" + num(frame_right - frame_left) +
                                 "\" height=\"" + num(frame_bottom - frame_top) + "\"";
  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(f.width) + "\" height=\"" +
       num(f.height) + "\" viewBox=\"0 0 " + num(f.width) + " " + num(f.height) +
       "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"13\">\n";
  s += "<title>" + title + "</title>\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  s += "<defs><clipPath id=\"plot\"><rect " + frame_rect + "/></clipPath></defs>\n";

  // Grid and tick labels. Tick values are interpolated, never lo + k * step, which can
  // overflow on a range wider than the largest double.
  s += "<g stroke=\"#e4e4e4\" stroke-width=\"1\">\n";
  std::string labels;
  const int xticks = intervals(f.x);
  for (int k = 0; k <= xticks; ++k) {
    const double v = std::lerp(f.x.lo, f.x.hi, static_cast<double>(k) / xticks);
    const std::string px = num(m.px(v));
    s += "<line x1=\"" + px + "\" y1=\"" + num(frame_top) + "\" x2=\"" + px + "\" y2=\"" +
         num(frame_bottom) + "\"/>\n";
    labels += "<text x=\"" + px + "\" y=\"" + num(frame_bottom + 18) +
              "\" text-anchor=\"middle\">" + tick_label(v, f.x.step) + "</text>\n";
  }
  const int yticks = intervals(f.y);
  for (int k = 0; k <= yticks; ++k) {
    const double v = std::lerp(f.y.lo, f.y.hi, static_cast<double>(k) / yticks);
    const std::string py = num(m.py(v));
    s += "<line x1=\"" + num(frame_left) + "\" y1=\"" + py + "\" x2=\"" + num(frame_right) +
         "\" y2=\"" + py + "\"/>\n";
    labels += "<text x=\"" + num(frame_left - 8) + "\" y=\"" + num(m.py(v) + 4.5) +
              "\" text-anchor=\"end\">" + tick_label(v, f.y.step) + "</text>\n";
  }
  s += "</g>\n<g fill=\"#333333\">\n" + labels + "</g>\n";
  s += "<rect " + frame_rect + " fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n";

  // Band and curve, sampled across the whole x axis and clipped to the frame.
  std::string upper, lower, curve;
  for (int k = 0; k <= CurveSamples; ++k) {
    const double x = std::lerp(f.x.lo, f.x.hi, static_cast<double>(k) / CurveSamples);
    const double y = model(x);
    const std::string px = num(m.px(x));
    curve += px + "," + num(m.py(y)) + " ";
    upper += px + "," + num(m.py(y * (1 + ErrorBound))) + " ";
    lower.insert(0, px + "," + num(m.py(y * (1 - ErrorBound))) + " ");
  }
  s += "<g clip-path=\"url(#plot)\">\n";
  s += "<polygon fill=\"" + std::string(BandColour) + "\" fill-opacity=\"0.6\" points=\"" +
       upper + lower + "\"/>\n";
  s += "<polyline fill=\"none\" stroke=\"" + std::string(CurveColour) +
       "\" stroke-width=\"2\" points=\"" + curve + "\"/>\n";
  s += "</g>\n";

  // Points last, on top of everything.
  s += "<g fill=\"" + std::string(PointColour) + "\">\n";
  for (const Record& r : records) {
    s += "<circle cx=\"" + num(m.px(r.x)) + "\" cy=\"" + num(m.py(r.y)) + "\" r=\"3.5\"/>\n";
  }
  s += "</g>\n";

  // Axis titles, title and legend.
  const double mid_x = (f.left + f.right) / 2, mid_y = (f.top + f.bottom) / 2;
  s += "<text x=\"" + num(mid_x) + "\" y=\"" + num(frame_bottom + 44) +
       "\" text-anchor=\"middle\" font-size=\"15\">x</text>\n";
  s += "<text x=\"22\" y=\"" + num(mid_y) + "\" text-anchor=\"middle\" font-size=\"15\" " +
       "transform=\"rotate(-90 22 " + num(mid_y) + ")\">y</text>\n";
  s += "<text x=\"" + num(f.width / 2) + "\" y=\"30\" text-anchor=\"middle\" " +
       "font-size=\"17\" font-weight=\"bold\">" + title + "</text>\n";
  const double lx = frame_left, ly = 58;
  s += "<g font-size=\"13\">\n";
  s += "<circle cx=\"" + num(lx + 8) + "\" cy=\"" + num(ly - 4.5) + "\" r=\"3.5\" fill=\"" +
       PointColour + "\"/>\n";
  s += "<text x=\"" + num(lx + 18) + "\" y=\"" + num(ly) + "\">records (x, y)</text>\n";
  s += "<line x1=\"" + num(lx + 150) + "\" y1=\"" + num(ly - 4.5) + "\" x2=\"" +
       num(lx + 180) + "\" y2=\"" + num(ly - 4.5) + "\" stroke=\"" + CurveColour +
       "\" stroke-width=\"2\"/>\n";
  s += "<text x=\"" + num(lx + 188) + "\" y=\"" + num(ly) +
       "\">model arctan(x / 0.1)</text>\n";
  s += "<rect x=\"" + num(lx + 370) + "\" y=\"" + num(ly - 11) +
       "\" width=\"30\" height=\"13\" fill=\"" + BandColour + "\" fill-opacity=\"0.6\"/>\n";
  s += "<text x=\"" + num(lx + 408) + "\" y=\"" + num(ly) +
       "\">model \xC2\xB1 7.5 % (the error bound)</text>\n";
  s += "</g>\n</svg>\n";
  return s;
}

}  // namespace dtaview
