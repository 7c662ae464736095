#include "src/svg_plot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "src/analysis.h"
#include "tests/svg_check.h"
#include "tests/test_files.h"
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
  fixture::TempDir dir;
  const std::string in = dir.file("plot.svg"), out = dir.file("plot.png"), log = dir.file("log");
  fixture::write_bytes(in, std::vector<unsigned char>(svg.begin(), svg.end()));
  const int status = fixture::shell(fixture::quoted(DTAVIEW_RSVG_CONVERT) + " -f png -o " +
                                    fixture::quoted(out) + " " + fixture::quoted(in) + " 2>" +
                                    fixture::quoted(log));
  ASSERT_NE(status, 127) << DTAVIEW_RSVG_CONVERT
                         << " not found: run scripts/install-test-tools.sh (Debian package "
                            "librsvg2-bin) so the plot can be rendered";
  ASSERT_EQ(status, 0) << "rsvg-convert rejected the SVG: " << fixture::read_text(log);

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
  const std::string name = "a&b<c>\"d'\x01 caf\xC3\xA9 \xFF\xC0\x80.dta";
  const std::string svg = render_svg(records, name);
  EXPECT_NE(svg.find("a&amp;b&lt;c&gt;&quot;d'\xEF\xBF\xBD caf\xC3\xA9 "
                     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.dta"),
            std::string::npos);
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

// Ticks a few units in the last place apart still read as different numbers.
TEST(RenderSvg, TickLabelsStayDistinctOnANarrowAxis) {
  const std::vector<Record> records = {{100, 1}, {std::nextafter(100.0, 200.0), 1}};
  const std::string svg = render_svg(records, "narrow.dta");
  std::vector<std::string> labels;
  for (std::size_t at = svg.find("text-anchor=\"middle\">"); at != std::string::npos;
       at = svg.find("text-anchor=\"middle\">", at + 1)) {
    const std::size_t start = svg.find('>', at) + 1;
    labels.push_back(svg.substr(start, svg.find('<', start) - start));
  }
  ASSERT_GE(labels.size(), 2u);
  for (std::size_t i = 1; i < labels.size(); ++i) EXPECT_NE(labels[i], labels[i - 1]) << labels[i];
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
