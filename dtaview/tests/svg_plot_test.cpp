#include "src/svg_plot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "src/analysis.h"
#include "src/text_metrics.h"
#include "tests/svg_check.h"
#include "tests/test_files.h"
#include "tests/whole_file.h"
#include "tools/sample_data.h"

namespace dtaview {
namespace {

struct Rgba {
  int r, g, b, a;
};

struct Image {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, row by row from the top
  Rgba at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
};

// Renders svg with rsvg-convert and decodes the PNG. Fails the test if either step fails.
void render(const std::string& svg, Image& image) {
  support::TempDirectory dir;
  const std::string in = dir.file("plot.svg"), out = dir.file("plot.png");
  fixture::write_bytes(in, std::vector<unsigned char>(svg.begin(), svg.end()));
  const fixture::Outcome r =
      fixture::run(fixture::command_in(dir.path(), {DTAVIEW_RSVG_CONVERT, "-f", "png", "-o", out, in}));
  ASSERT_NE(r.status, 127) << DTAVIEW_RSVG_CONVERT
                           << " not found: run scripts/install-test-tools.sh (Debian package "
                              "librsvg2-bin) so the plot can be rendered\n" << r.err;
  ASSERT_EQ(r.status, 0) << "rsvg-convert rejected the SVG: " << r.err;

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, out.c_str())) << png.message;
  png.format = PNG_FORMAT_RGBA;
  image.width = png.width;
  image.height = png.height;
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) << png.message;
}

// Where a data point lands, from the frame alone: the test's own linear map.
struct Pixel {
  int x, y;
};
Pixel locate(const PlotFrame& f, double x, double y) {
  const double px = f.left + (x - f.x.lo) / (f.x.hi - f.x.lo) * (f.right - f.left);
  const double py = f.bottom - (y - f.y.lo) / (f.y.hi - f.y.lo) * (f.bottom - f.top);
  return {static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py))};
}

bool near(Rgba c, int r, int g, int b, int tolerance) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance &&
         std::abs(c.b - b) <= tolerance;
}
bool is_point(Rgba c) { return near(c, 0xd6, 0x27, 0x28, 30); }
bool is_band(Rgba c) { return near(c, 206, 221, 241, 12); }  // #aec7e8 at 0.6 over white
bool is_light(Rgba c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool is_curve(Rgba c) { return c.b - c.r > 60; }  // the band alone is far less blue

bool has_dark_pixel(const Image& image, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Rgba c = image.at(x, y);
      if (c.r < 100 && c.g < 100 && c.b < 100) return true;
    }
  }
  return false;
}

std::string describe(Rgba c) {
  return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

TEST(PlanPlot, RoundsTheSampleOutToWholeTicks) {
  const PlotFrame f = plan_plot(make_sample(1).records);
  EXPECT_EQ(f.x.lo, -10);
  EXPECT_EQ(f.x.hi, 10);
  EXPECT_EQ(f.x.step, 2);
  // The band reaches +-1.075 arctan(100) = +-1.678.
  EXPECT_EQ(f.y.lo, -2);
  EXPECT_EQ(f.y.hi, 2);
  EXPECT_EQ(f.y.step, 0.5);
}

// Valid files at the edges of the doubles, each of which once gave NaN, infinite or
// out-of-frame coordinates.
std::vector<std::vector<Record>> extreme_files() {
  const double big = std::numeric_limits<double>::max();
  return {
      {{3, 1.5}},                              // one record
      {{0, 0}},                                // one record where everything is 0
      {{-4, -200}, {-3, 7}},                   // far outside the band
      {{1e-310, 2e-310}, {3e-310, 1e-310}},    // subnormal
      {{-big, big}, {big, -big}},              // the ends of the doubles
      {{big, big}},
      {{0, 5e-324}},                           // the smallest subnormal alone
      {{-5e-324, 5e-324}, {5e-324, -5e-324}},
      {{-1.7e308, 0}},                         // padding it overflows
      {{100, 1}, {std::nextafter(100.0, 200.0), 1}},  // x one unit in the last place apart
      {{0, 1e-300}},                           // the model curve 10^300 frames away
      {{9.7e-101, 1}, {std::nextafter(9.7e-101, 1.0), 1}},
      {{1e300, 1e-300}, {-1e-300, -1e300}},
  };
}

TEST(PlanPlot, CoversEveryRecordAndTheBandWhateverTheData) {
  for (const auto& records : extreme_files()) {
    const PlotFrame f = plan_plot(records);
    for (const Axis& a : {f.x, f.y}) {
      EXPECT_TRUE(std::isfinite(a.lo) && std::isfinite(a.hi) && a.lo < a.hi) << a.lo << " " << a.hi;
      EXPECT_GT(a.step, 0);
      EXPECT_LE((a.hi / 2 - a.lo / 2) / a.step, 50.0);
    }
    for (const Record& r : records) {
      EXPECT_LE(f.x.lo, r.x);
      EXPECT_GE(f.x.hi, r.x);
      for (const double y : {r.y, model(r.x) * (1 - ErrorBound), model(r.x) * (1 + ErrorBound)}) {
        EXPECT_LE(f.y.lo, y) << r.x << "," << r.y;
        EXPECT_GE(f.y.hi, y) << r.x << "," << r.y;
      }
    }
  }
}

TEST(RenderSvg, DrawsPointsOverTheCurveAndBand) {
  const Sample sample = make_sample(1);
  const PlotFrame f = plan_plot(sample.records);
  Image image;
  ASSERT_NO_FATAL_FAILURE(render(render_svg(sample.records, "TEST.DTA"), image));
  ASSERT_EQ(image.width, 800u);
  ASSERT_EQ(image.height, 600u);

  for (const Record& r : sample.records) {
    const Pixel p = locate(f, r.x, r.y);
    EXPECT_TRUE(is_point(image.at(p.x, p.y)))
        << "no point at (" << r.x << ", " << r.y << "): " << describe(image.at(p.x, p.y));
    // Upside down would put it here instead; the band is on the other side of the axis.
    if (std::abs(r.x) >= 2) {
      const Pixel q = locate(f, r.x, -r.y);
      EXPECT_TRUE(is_light(image.at(q.x, q.y)))
          << "mirror of (" << r.x << ", " << r.y << "): " << describe(image.at(q.x, q.y));
    }
  }
  // Between two records: inside the band, outside it, and on the curve.
  for (const double x : {-7.25, 4.25}) {
    const Pixel in = locate(f, x, model(x) * 1.04);
    EXPECT_TRUE(is_band(image.at(in.x, in.y))) << "x " << x << ": " << describe(image.at(in.x, in.y));
    const Pixel out = locate(f, x, model(x) * 1.12);
    EXPECT_TRUE(is_light(image.at(out.x, out.y)) && !is_band(image.at(out.x, out.y)))
        << "x " << x << ": " << describe(image.at(out.x, out.y));
    const Pixel on = locate(f, x, model(x));
    EXPECT_TRUE(is_curve(image.at(on.x, on.y))) << "x " << x << ": " << describe(image.at(on.x, on.y));
  }
  // Text needs a font; these areas hold only the title and the axis labels.
  EXPECT_TRUE(has_dark_pixel(image, 100, 10, 700, 36)) << "no title";
  EXPECT_TRUE(has_dark_pixel(image, 400, 570, 450, 595)) << "no x axis label";
  EXPECT_TRUE(has_dark_pixel(image, 10, 290, 32, 330)) << "no y axis label";
  EXPECT_TRUE(has_dark_pixel(image, 40, 300, 75, 315)) << "no y tick label for 0";
}

TEST(RenderSvg, TitleNamesTheFileWhateverBytesItsNameHas) {
  const std::vector<Record> records = {{1, 1.5}, {2, 1.53}};
  // DEL and the noncharacters U+FFFE and U+FFFF are one replacement character each.
  const std::string name = "a&b<c>\"d'\x01 caf\xC3\xA9 \xFF\xC0\x80 \x7F \xEF\xBF\xBE \xEF\xBF\xBF.dta";
  const std::string svg = render_svg(records, name);
  EXPECT_NE(svg.find("a&amp;b&lt;c&gt;&quot;d'\xEF\xBF\xBD caf\xC3\xA9 "
                     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD.dta"),
            std::string::npos) << svg.substr(0, 400);
  Image image;
  ASSERT_NO_FATAL_FAILURE(render(svg, image));  // a renderer takes only well-formed XML
}

TEST(RenderSvg, EveryCoordinateIsFiniteAndInsideTheFrameForExtremeFiles) {
  for (const auto& records : extreme_files()) {
    const std::string svg = render_svg(records, "extreme.dta");
    EXPECT_EQ(check::coordinates(svg, plan_plot(records)), "")
        << records.size() << " records from (" << records[0].x << ", " << records[0].y << ")";
  }
}

std::vector<std::string> labels(const Axis& a) {
  std::vector<std::string> out;
  for (const Tick& t : a.ticks) out.push_back(t.label);
  return out;
}

// A table of ranges, each laid out as a person would read it: exact labels and notes,
// no text over another or off the canvas, round steps.
struct RangeCase {
  const char* name;
  std::vector<Record> records;
  std::vector<std::string> x_labels;
  std::string x_note;
  std::string y_note;
};

std::vector<Record> line(double x0, double dx, double y0, double dy, int n) {
  std::vector<Record> r;
  for (int k = 0; k < n; ++k) r.push_back({x0 + dx * k, y0 + dy * k});
  return r;
}

const std::string Minus = "\xE2\x88\x92";

TEST(PlanPlot, LaysOutTheAxesAtAnyRange) {
  const double big = std::numeric_limits<double>::max();
  const std::vector<RangeCase> cases = {
      {"the sample", make_sample(1).records,
       {Minus + "10", Minus + "8", Minus + "6", Minus + "4", Minus + "2", "0", "2", "4", "6", "8", "10"}, "", ""},
      // y reaches the band, model(1e-300) = 1e-299.
      {"tiny", {{1e-300, 2e-300}, {3e-300, 1e-300}},
       {"1.0", "1.2", "1.4", "1.6", "1.8", "2.0", "2.2", "2.4", "2.6", "2.8", "3.0"},
       "\xC3\x97" "10\xE2\x81\xBB\xC2\xB3\xE2\x81\xB0\xE2\x81\xB0", "\xC3\x97" "10\xE2\x81\xBB\xC2\xB2\xE2\x81\xB9\xE2\x81\xB9"},
      {"huge", {{-1.7e308, 1.7e308}, {1.7e308, -1.7e308}, {0, 0}},
       {Minus + "1.5", Minus + "1.0", Minus + "0.5", "0.0", "0.5", "1.0", "1.5"},
       "\xC3\x97" "10\xC2\xB3\xE2\x81\xB0\xE2\x81\xB8", "\xC3\x97" "10\xC2\xB3\xE2\x81\xB0\xE2\x81\xB8"},
      {"subnormal", {{1e-310, 2e-310}, {3e-310, 1e-310}},
       {"1.0", "1.2", "1.4", "1.6", "1.8", "2.0", "2.2", "2.4", "2.6", "2.8", "3.0"},
       "\xC3\x97" "10\xE2\x81\xBB\xC2\xB3\xC2\xB9\xE2\x81\xB0", "\xC3\x97" "10\xE2\x81\xBB\xC2\xB3\xE2\x81\xB0\xE2\x81\xB9"},
      {"offset", line(1234567, 0.05, 1.5, 0.001, 41),
       {"7.0", "7.2", "7.4", "7.6", "7.8", "8.0", "8.2", "8.4", "8.6", "8.8", "9.0"}, "+1234560", ""},
      // The labels take an offset from four decades between the ticks and their span on.
      {"three decades, no offset", line(1234, 0.05, 1.5, 0.001, 41),
       {"1234.0", "1234.2", "1234.4", "1234.6", "1234.8", "1235.0", "1235.2", "1235.4", "1235.6", "1235.8", "1236.0"},
       "", ""},
      {"four decades, an offset", line(12340, 0.05, 1.5, 0.001, 41),
       {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2", "1.4", "1.6", "1.8", "2.0"}, "+12340", ""},
      {"negative offset", line(-1234567, -0.05, -1.5, -0.001, 41),
       {"1.0", "1.2", "1.4", "1.6", "1.8", "2.0", "2.2", "2.4", "2.6", "2.8", "3.0"}, Minus + "1234570", ""},
      {"negative only", line(-9, 0.2, -1.4, -0.001, 41),
       {Minus + "9", Minus + "8", Minus + "7", Minus + "6", Minus + "5", Minus + "4", Minus + "3", Minus + "2", Minus + "1"},
       "", ""},
      {"one point", {{2.5, 1.4}},
       {"2.25", "2.30", "2.35", "2.40", "2.45", "2.50", "2.55", "2.60", "2.65", "2.70", "2.75"}, "", ""},
      {"equal values", std::vector<Record>(5, Record{3, 3}), {"2.7", "2.8", "2.9", "3.0", "3.1", "3.2", "3.3"}, "", ""},
      {"the largest doubles", {{big, 1}, {std::nextafter(big, 0.0), 1}}, {"4", "5"},
       "\xC3\x97" "10\xC2\xB2\xE2\x81\xB9\xC2\xB3 +1.79769313486231\xC3\x97" "10\xC2\xB3\xE2\x81\xB0\xE2\x81\xB8", ""},
      // Eight characters a label at 0.00005: too wide for eleven ticks, so six.
      {"crowded labels", {{-0.0015, 1}, {-0.001, 1.2}},
       {Minus + "0.0015", Minus + "0.0014", Minus + "0.0013", Minus + "0.0012", Minus + "0.0011", Minus + "0.0010"},
       "", ""},
      {"a few units in the last place", {{100, 1}, {std::nextafter(100.0, 200.0), 1}}, {"0", "1"},
       "\xC3\x97" "10\xE2\x81\xBB\xC2\xB9\xC2\xB3 +100", ""},
      // The first tick rounded down is an offset below the lowest double.
      {"an offset below the lowest double", {{-big, big}, {-0x1.fffff69ffffffp+1023, 0x0.0000069696969p-1022}},
       {"0.9", "1.0", "1.1", "1.2", "1.3", "1.4"},
       "\xC3\x97" "10\xC2\xB3\xE2\x81\xB0\xC2\xB2 " + Minus + "1.797694\xC3\x97" "10\xC2\xB3\xE2\x81\xB0\xE2\x81\xB8",
       "\xC3\x97" "10\xC2\xB3\xE2\x81\xB0\xE2\x81\xB8"},
      // Steps of a few subnormals, which are decimals only to within an eighth: the
      // quotients by them guess the ticks far off.
      {"subnormals one unit apart", {{0x0.04p-1022, 0x1.0000000000059p+0}, {0x0.0400000000001p-1022, 0x1.0000000000059p+0}},
       {"4", "6"}, "\xC3\x97" "10\xE2\x81\xBB\xC2\xB3\xC2\xB2\xC2\xB3 +3.476677903917\xC3\x97" "10\xE2\x81\xBB\xC2\xB3\xC2\xB9\xE2\x81\xB0", ""},
      {"a subnormal step", {{0x1.fefffffffffffp-1016, -0x1.ffp+996}, {0x1.fefffffffff26p-1016, 0x1.ffp-12}},
       {"0.8", "0.9", "1.0", "1.1", "1.2", "1.3", "1.4", "1.5"},
       "\xC3\x97" "10\xE2\x81\xBB\xC2\xB3\xC2\xB9\xE2\x81\xB9 +2.8425318542428\xC3\x97" "10\xE2\x81\xBB\xC2\xB3\xE2\x81\xB0\xE2\x81\xB6",
       "\xC3\x97" "10\xC2\xB3\xE2\x81\xB0\xE2\x81\xB0"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PlotFrame f = plan_plot(c.records);
    EXPECT_EQ(labels(f.x), c.x_labels);
    EXPECT_EQ(f.x.note, c.x_note);
    EXPECT_EQ(f.y.note, c.y_note);
    EXPECT_EQ(check::axes(f), "");
    const std::string svg = render_svg(c.records, "range.dta");
    EXPECT_EQ(check::layout(svg, f), "");
    EXPECT_EQ(check::coordinates(svg, f), "");
  }
}

// y labels of six characters and more widen the left margin, to a whole pixel: a point
// at the left end is printed on the axis, not rounded off it.
TEST(PlanPlot, WidensTheLeftMarginForWideYLabels) {
  const std::vector<Record> records = {{-0.0015, 1e-300}, {-0.001, 0}};
  const PlotFrame f = plan_plot(records);
  EXPECT_GT(f.left, 90);
  EXPECT_EQ(f.left, std::floor(f.left));
  const std::string svg = render_svg(records, "wide.dta");
  EXPECT_EQ(check::coordinates(svg, f), "");
  EXPECT_EQ(check::layout(svg, f), "");
}

TEST(RenderSvg, EveryTextFitsForExtremeFiles) {
  for (const auto& records : extreme_files()) {
    const PlotFrame f = plan_plot(records);
    const std::string svg = render_svg(records, "extreme.dta");
    EXPECT_EQ(check::layout(svg, f), "") << records[0].x << ", " << records[0].y;
    EXPECT_EQ(check::axes(f), "") << records[0].x << ", " << records[0].y;
  }
}

TEST(RenderSvg, ShortensALongTitleInTheMiddle) {
  std::string name = "/srv/data/";
  for (int i = 0; i < 40; ++i) name += "caf\xC3\xA9-\xE6\x97\xA5/";
  name += "TEST.DTA";
  const std::vector<Record> records = {{1, 1.5}, {2, 1.53}};
  const PlotTitle title = plot_title(name, 2);
  const std::string suffix = " \xE2\x80\x94 2 records against the model arctan(x / 0.1)";
  EXPECT_EQ(title.full, name + suffix);
  EXPECT_EQ(title.font_size, 13);
  EXPECT_TRUE(title.shown.starts_with("/srv/data/caf\xC3\xA9")) << title.shown;
  EXPECT_NE(title.shown.find("\xE2\x80\xA6"), std::string::npos) << title.shown;
  EXPECT_TRUE(title.shown.ends_with("TEST.DTA" + suffix)) << title.shown;
  EXPECT_LE(text_width(title.shown, 13, FontWeight::bold), 800 - 8);
  // The document's title keeps the whole name.
  EXPECT_NE(render_svg(records, name).find("<title>" + name + suffix + "</title>"), std::string::npos);
  EXPECT_EQ(check::layout(render_svg(records, name), plan_plot(records)), "");
  // Cut anywhere from one character to the whole name: only whole characters go.
  // The kept head is the name's start and the kept tail its end, the head the longer by
  // at most one character.
  const auto characters = [](std::string_view text) {
    return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  };
  for (std::size_t length = 60; length < name.size(); length += 7) {
    const std::string svg = render_svg(records, name.substr(0, length));
    EXPECT_EQ(check::layout(svg, plan_plot(records)), "") << length;
    if ((static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) continue;  // inside a character
    const std::string cut_name = name.substr(0, length);
    const PlotTitle cut = plot_title(cut_name, 2);
    const std::size_t ellipsis = cut.shown.find("\xE2\x80\xA6");
    if (ellipsis == std::string::npos) continue;  // short enough to be shown whole
    ASSERT_TRUE(cut.shown.ends_with(suffix)) << cut.shown;
    const std::string head = cut.shown.substr(0, ellipsis);
    const std::string tail = cut.shown.substr(ellipsis + 3, cut.shown.size() - suffix.size() - ellipsis - 3);
    EXPECT_TRUE(cut_name.starts_with(head) && cut_name.ends_with(tail)) << cut.shown;
    const auto h = characters(head), t = characters(tail);
    EXPECT_TRUE(h == t || h == t + 1) << h << " characters before the ellipsis, " << t << " after";
  }
  // A title that fits only at the smallest size is set whole at that size.
  std::string fits_at_smallest = "/";
  const auto width_at = [&](double size) {
    return text_width(plot_title(fits_at_smallest, 2).full, size, FontWeight::bold);
  };
  while (width_at(14) <= 800 - 8) fits_at_smallest += "m";
  ASSERT_LE(width_at(13), 800 - 8) << "no name fits at 13 pixels only";
  const PlotTitle smallest = plot_title(fits_at_smallest, 2);
  EXPECT_EQ(smallest.shown, smallest.full);
  EXPECT_EQ(smallest.font_size, 13);
  const PlotTitle plain = plot_title("TEST.DTA", 41);
  EXPECT_EQ(plain.shown, "TEST.DTA \xE2\x80\x94 41 records against the model arctan(x / 0.1)");
  EXPECT_EQ(plain.font_size, 17);
  // A name of some 30 characters is set smaller, whole.
  const PlotTitle smaller = plot_title("/tmp/dtaview-test-MWMWMW/good.dta", 2);
  EXPECT_EQ(smaller.shown, smaller.full);
  EXPECT_LT(smaller.font_size, 17);
}

// The width estimate holds for the renderer: no ink right of the estimated end.
TEST(TextMetrics, NoGlyphReachesPastItsEstimatedWidth) {
  struct Line {
    std::string text;
    double size;
    FontWeight weight;
  };
  std::vector<Line> lines = {
      {Minus + "0123456789.+\xC3\x97" "10\xE2\x81\xBB\xE2\x81\xB0\xC2\xB9\xC2\xB2\xC2\xB3\xE2\x81\xB4\xE2\x81\xB5\xE2\x81\xB6\xE2\x81\xB7\xE2\x81\xB8\xE2\x81\xB9",
       13, FontWeight::normal},
      {"WMmw@%#QOGD records (x, y) thinned", 13, FontWeight::normal},
      {"WMmw@%#QOGD \xE2\x80\x94\xE2\x80\xA6 records against the model", 17, FontWeight::bold},
  };
  // Each character beyond ASCII that the plot writes, twenty times over, so that the
  // estimate of any one of them falling short shows past the end.
  for (const char* c : {"\xE2\x88\x92", "\xC3\x97", "\xC2\xB1", "\xE2\x80\x94", "\xE2\x80\xA6", "\xE2\x81\xBB",
                        "\xE2\x81\xB0", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3", "\xE2\x81\xB4", "\xE2\x81\xB5",
                        "\xE2\x81\xB6", "\xE2\x81\xB7", "\xE2\x81\xB8", "\xE2\x81\xB9"}) {
    std::string repeated;
    for (int i = 0; i < 20; ++i) repeated += c;
    lines.push_back({repeated, 13, FontWeight::normal});
    lines.push_back({repeated, 17, FontWeight::bold});
  }
  for (const auto& l : lines) {
    const double w = text_width(l.text, l.size, l.weight);
    const std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" "
        "height=\"60\"><rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/><text x=\"10\" y=\"40\" "
        "font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"" + std::to_string(l.size) + "\"" +
        (l.weight == FontWeight::bold ? " font-weight=\"bold\"" : "") + ">" + l.text + "</text></svg>\n";
    Image image;
    ASSERT_NO_FATAL_FAILURE(render(svg, image));
    const int end = static_cast<int>(std::ceil(10 + w)) + 1;
    EXPECT_TRUE(has_dark_pixel(image, 10, 0, 40, 60)) << "nothing drawn: " << l.text;
    EXPECT_FALSE(has_dark_pixel(image, end, 0, 800, 60)) << "ink past " << end << ": " << l.text;
    EXPECT_FALSE(has_dark_pixel(image, 0, 0, 800, static_cast<int>(40 - FontAscent * l.size) - 1)) << l.text;
    EXPECT_FALSE(has_dark_pixel(image, 0, static_cast<int>(std::ceil(40 + FontDescent * l.size)) + 1, 800, 60)) << l.text;
  }
}

TEST(RenderSvg, StaysFiniteAtTheEndsOfTheDoubles) {
  const double big = std::numeric_limits<double>::max();
  const std::vector<Record> records = {{-big, big}, {big, -big}, {0, 0}};
  std::string svg = render_svg(records, "huge.dta");
  std::transform(svg.begin(), svg.end(), svg.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  Image image;
  ASSERT_NO_FATAL_FAILURE(render(svg, image));
}

}  // namespace
}  // namespace dtaview
