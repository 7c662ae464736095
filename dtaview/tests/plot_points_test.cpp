#include "src/plot_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <unordered_map>
#include <vector>

#include "src/analysis.h"
#include "src/svg_plot.h"

namespace dtaview {
namespace {

bool same(const Record& a, const Record& b) {
  return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
         std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y);
}

// A noisy band round the model with scattered outliers, and a range that keeps growing
// (a far record every so often), so the grid coarsens many times.
std::vector<Record> growing_cloud(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Record> records;
  double reach = 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 50'000 == 49'999) reach *= 1.7;
    const double x = (unit(engine) * 2 - 1) * reach;
    double y = model(x) * (1 + (unit(engine) * 2 - 1) * ErrorBound);
    if (i % 997 == 0) y = (unit(engine) * 2 - 1) * 4;
    records.push_back({x, y});
    if (i % 3 == 0) records.push_back({x, y});  // repeats
  }
  return records;
}

TEST(PlotPoints, KeepsEveryRecordInOrderUpToTheCap) {
  const std::vector<Record> records = growing_cloud(1000, 1);
  PlotPoints points;
  for (const Record& r : records) points.add(r);
  EXPECT_FALSE(points.thinned());
  const std::vector<Record> drawn = points.drawn();
  ASSERT_EQ(drawn.size(), records.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_TRUE(same(drawn[i], records[i])) << i;
  EXPECT_EQ(points.extent().count, records.size());
}

// Records on one axis at zero first, then spread along the other: the axis had no scale
// when the grid was first laid. The diagonal below the column of n records at x = 0 is
// the part that went missing (y_axis swaps the roles).
std::vector<Record> zero_axis_first(bool y_axis) {
  constexpr std::size_t n = std::size_t{1} << 17;
  std::vector<Record> records;
  for (std::size_t i = 0; i < n; ++i) records.push_back({0, static_cast<double>(i) / n});
  for (std::size_t i = 0; i < n; ++i) records.push_back({0.5 * static_cast<double>(i + 1) / n, static_cast<double>(i) / n});
  if (y_axis) {
    for (Record& r : records) std::swap(r.x, r.y);
  }
  return records;
}

// The records drawn PointRadius pixels or more across or up from every drawn point.
std::size_t strays(const std::vector<Record>& records, const PlotPoints& points) {
  const std::vector<Record> drawn = points.drawn();
  // Drawn points in buckets of 4 pixels; a record's neighbours lie in the 3 x 3 around it.
  const PlotFrame f = plan_plot(points.extent());
  const auto pixel = [&](const Record& r) {
    return std::pair{f.left + axis_fraction(r.x, f.x) * (f.right - f.left),
                     f.bottom - axis_fraction(r.y, f.y) * (f.bottom - f.top)};
  };
  std::unordered_map<std::int64_t, std::vector<std::pair<double, double>>> buckets;
  const auto key = [](double px, double py) {
    return static_cast<std::int64_t>(std::floor(px / 4)) * 1000 + static_cast<std::int64_t>(std::floor(py / 4));
  };
  for (const Record& d : drawn) {
    const auto [px, py] = pixel(d);
    buckets[key(px, py)].push_back({px, py});
  }
  std::size_t stray = 0;
  for (const Record& r : records) {
    const auto [px, py] = pixel(r);
    bool near = false;
    for (int dx = -4; dx <= 4 && !near; dx += 4) {
      for (int dy = -4; dy <= 4 && !near; dy += 4) {
        const auto it = buckets.find(key(px + dx, py + dy));
        if (it == buckets.end()) continue;
        for (const auto& [qx, qy] : it->second) {
          near = near || (std::abs(qx - px) < plot_box::PointRadius && std::abs(qy - py) < plot_box::PointRadius);
        }
      }
    }
    if (!near) ++stray;
  }
  return stray;
}

// The promise to the user: a bounded number of points, the extremes drawn exactly, and
// every record under PointRadius pixels across and up from the centre of a drawn point.
TEST(PlotPoints, ThinsAHugeCloudWithoutLosingAnyPartOfIt) {
  struct Case {
    const char* name;
    std::vector<Record> records;
  };
  const Case cases[] = {
      {"GrowingCloud", growing_cloud(1'000'000, 2)},
      {"XAllZeroAtFirst", zero_axis_first(false)},
      {"YAllZeroAtFirst", zero_axis_first(true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotPoints points;
    for (const Record& r : c.records) points.add(r);
    ASSERT_TRUE(points.thinned());
    const std::vector<Record> drawn = points.drawn();
    EXPECT_LE(drawn.size(), PlotPoints::Plot.cap + 4);

    const Extent& e = points.extent();
    EXPECT_EQ(e.count, c.records.size());
    for (const auto& [value, is_x] : {std::pair{e.x_lo, true}, {e.x_hi, true}, {e.y_lo, false}, {e.y_hi, false}}) {
      bool found = false;
      for (const Record& d : drawn) found = found || (is_x ? d.x : d.y) == value;
      EXPECT_TRUE(found) << "extreme " << value << " not drawn";
    }
    EXPECT_EQ(strays(c.records, points), 0u) << "records PointRadius px or more from every drawn point";
  }
}

// Records at the extremes are drawn exactly, though each falls in a cell already held
// by another record: just past the record that held the extreme before, in its cell.
TEST(PlotPoints, DrawsTheRecordsAtTheExtremesThoughTheirCellsAreTaken) {
  std::mt19937_64 engine(9);
  std::uniform_real_distribution<double> unit(-1, 1);
  PlotPoints points;
  Record low_x{2, 0}, high_x{-2, 0}, low_y{0, 2}, high_y{0, -2};
  for (int i = 0; i < 200'000; ++i) {
    const Record r{unit(engine), unit(engine)};
    points.add(r);
    if (r.x < low_x.x) low_x = r;
    if (r.x > high_x.x) high_x = r;
    if (r.y < low_y.y) low_y = r;
    if (r.y > high_y.y) high_y = r;
  }
  ASSERT_TRUE(points.thinned());
  const std::vector<Record> extremes = {{std::nextafter(low_x.x, -2.0), low_x.y},
                                        {std::nextafter(high_x.x, 2.0), high_x.y},
                                        {low_y.x, std::nextafter(low_y.y, -2.0)},
                                        {high_y.x, std::nextafter(high_y.y, 2.0)}};
  for (const Record& e : extremes) points.add(e);
  // Later records equal to an extreme, one unit in the last place from it along the other
  // axis (in its cell): the first of equal extremes is the one drawn.
  const std::vector<Record> ties = {{extremes[0].x, std::nextafter(extremes[0].y, 0.0)},
                                    {extremes[1].x, std::nextafter(extremes[1].y, 0.0)},
                                    {std::nextafter(extremes[2].x, 0.0), extremes[2].y},
                                    {std::nextafter(extremes[3].x, 0.0), extremes[3].y}};
  for (const Record& t : ties) points.add(t);
  const std::vector<Record> drawn = points.drawn();
  const auto is_drawn = [&](const Record& r) {
    return std::any_of(drawn.begin(), drawn.end(), [&](const Record& d) { return same(d, r); });
  };
  for (const Record& e : extremes) EXPECT_TRUE(is_drawn(e)) << "(" << e.x << ", " << e.y << ") not drawn";
  for (const Record& t : ties) EXPECT_FALSE(is_drawn(t)) << "(" << t.x << ", " << t.y << ") drawn";
}

// A lattice 5 pixels apart, each point repeated past the cap: no two lattice points share
// a cell, so thinning keeps every one of them, and coarser cells would lose some.
TEST(PlotPoints, ThinningKeepsPointsThatAreVisiblyApart) {
  std::vector<Record> lattice;
  for (int i = 0; i <= 133; ++i) {
    for (int j = 0; j <= 87; ++j) lattice.push_back({0.75 * i, 0.75 * j});
  }
  PlotPoints points;
  for (int repeat = 0; repeat < 12; ++repeat) {
    for (const Record& r : lattice) points.add(r);
  }
  ASSERT_TRUE(points.thinned());
  const std::vector<Record> drawn = points.drawn();
  ASSERT_EQ(drawn.size(), lattice.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_TRUE(same(drawn[i], lattice[i])) << i;
  // The plot says how many of how many it draws; one pass of the lattice is not thinned.
  const auto svg = [](const PlotPoints& p) {
    StringSink sink;
    OutputBuffer out(sink, 0, 1 << 16);
    render_svg(p, "lattice.dta", out);
    EXPECT_TRUE(out.flush());
    return sink.text;
  };
  EXPECT_NE(svg(points).find(">thinned: 11792 of 141504 drawn</text>"), std::string::npos);
  PlotPoints once;
  for (const Record& r : lattice) once.add(r);
  EXPECT_EQ(svg(once).find("thinned"), std::string::npos);
}

// Each record shares its cell with a kept one, through many coarsenings, also on a small
// grid and at the ends of the doubles.
TEST(PlotPoints, EveryRecordSharesItsCellWithAKeptOne) {
  const double big = std::numeric_limits<double>::max();
  std::vector<std::vector<Record>> cases = {growing_cloud(20'000, 3)};
  std::vector<Record> ends = growing_cloud(5'000, 4);
  ends.insert(ends.begin() + 100, {{-big, big}, {big, -big}, {5e-324, -5e-324}});
  cases.push_back(ends);
  std::vector<Record> narrow;  // a range of a few units in the last place
  const double ulp = std::nextafter(100.0, 200.0) - 100;
  for (int i = 0; i < 5'000; ++i) narrow.push_back({100 + ulp * (i % 7), 1e-300 * (i % 5)});
  cases.push_back(narrow);
  // Thinned on a narrow range, then a record 10^295 times farther out.
  std::vector<Record> far = growing_cloud(200, 5);
  far.push_back({-7e295, 1e-172});
  far.insert(far.end(), far.begin(), far.begin() + 100);
  cases.push_back(far);
  // The smallest negative value shares a cell with -1e-18 on a grid of 1e-17 cells, and
  // must still when the range grows to +-10 and its quotient by the side is subnormal
  // (up at y = 50, no other record shares a cell it might wrongly be put in).
  std::vector<Record> tiny = {{-1e-18, 50}, {-5e-324, 50}};
  for (int i = 0; i < 60; ++i) tiny.push_back({1e-16 * (i % 11 - 5) / 5, 1e-16 * (i % 7 - 3) / 3});
  for (int i = 0; i < 200; ++i) tiny.push_back({(i - 100) * 0.1, (i % 17 - 8) * 0.5});
  cases.push_back(tiny);
  for (const auto& records : cases) {
    PlotPoints points({50, 6, 6});
    for (const Record& r : records) points.add(r);
    ASSERT_TRUE(points.thinned());
    EXPECT_LE(points.drawn().size(), 54u);
    for (const Record& r : records) ASSERT_TRUE(points.covered(r)) << r.x << ", " << r.y;
  }
}

// A range a little over columns - 1 cells wide, not aligned on them: the cells chosen
// are coarse enough that it meets no more than `columns` of them across (and `rows`
// up), so no more records are kept than the shape has cells, plus the extremes.
TEST(PlotPoints, KeepsNoMoreThanOneRecordPerCellOfTheShape) {
  PlotPoints points({37, 6, 6});
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 100; ++j) points.add({0.5 + 5.5 * i / 99, 0.5 + 5.5 * j / 99});
  }
  // Then one record that is both the lowest x and the lowest y, in a cell already taken:
  // drawn once.
  const Record corner{std::nextafter(0.5, 0.0), std::nextafter(0.5, 0.0)};
  points.add(corner);
  ASSERT_TRUE(points.thinned());
  const std::vector<Record> drawn = points.drawn();
  EXPECT_LE(drawn.size(), 6u * 6u + 4u);
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [&](const Record& d) { return same(d, corner); }), 1);
}

TEST(PlotPoints, RefusesAShapeThatCouldNotThin) {
  EXPECT_THROW(PlotPoints({36, 6, 6}), std::invalid_argument);
  EXPECT_NO_THROW(PlotPoints({37, 6, 6}));
}

}  // namespace
}  // namespace dtaview
