/*
 * Runs the band clipping of open lines and of closed areas over tables of small shapes with known
 * answers. Both tests turn the resulting points into one string with text, so a comparison covers
 * number, order and repetition of points as well as their coordinates.
 */
#include "src/slab_clip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace dtaview {
namespace {

using Points = std::vector<Point>;

// "(x,y) (x,y) ...", six significant digits.
std::string text(const Points& points) {
  std::string out;
  for (const Point& p : points) {
    char buffer[64];
    // The separator depends on out, which is empty just for the first point. Two %g numbers take
    // at most 13 characters apiece, so 64 bytes hold the longest pair.
    std::snprintf(buffer, sizeof buffer, "%s(%g,%g)", out.empty() ? "" : " ", p.x, p.y);
    out += buffer;
  }
  return out;
}

// The band 0 <= y <= 10 throughout; a point on its edge is inside it.
constexpr double Lo = 0, Hi = 10;

TEST(SlabClip, ALineIsCutWhereItLeavesAndReentersTheBand) {
  struct Case {
    const char* name;
    Points line;
    std::vector<std::string> parts;
  };
  // "across the band" rises 30 over one unit of x: it meets y = 0 at 10/30 and y = 10 at 20/30.
  const Case cases[] = {
      {"inside", {{0, 1}, {1, 2}, {2, 3}}, {"(0,1) (1,2) (2,3)"}},
      {"touching an edge, one part", {{0, 5}, {1, 0}, {2, 5}}, {"(0,5) (1,0) (2,5)"}},
      {"starting on an edge", {{0, 0}, {1, 5}}, {"(0,0) (1,5)"}},
      {"out and back", {{0, 5}, {1, 15}, {2, 5}}, {"(0,5) (0.5,10)", "(1.5,10) (2,5)"}},
      {"across the band", {{0, -10}, {1, 20}}, {"(0.333333,0) (0.666667,10)"}},
      {"wholly below", {{0, -1}, {1, -2}, {2, -0.5}}, {}},
      {"wholly above", {{0, 11}, {1, 12}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> parts;
    for (const Points& part : clip_polyline(c.line, Lo, Hi)) parts.push_back(text(part));
    EXPECT_EQ(parts, c.parts);
  }
}

TEST(SlabClip, AnAreaIsCutToTheBand) {
  struct Case {
    const char* name;
    Points polygon;
    std::string clipped;
  };
  // "cut below and above" starts outside the band, so its outline begins at the first crossing,
  // (2,0), and closes at (0,0).
  const Case cases[] = {
      {"inside", {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, "(1,1) (2,1) (2,2) (1,2)"},
      {"a vertex on an edge, once", {{0, 0}, {2, 5}, {1, 8}}, "(0,0) (2,5) (1,8)"},
      {"cut below and above", {{0, -5}, {2, -5}, {2, 15}, {0, 15}}, "(2,0) (2,10) (0,10) (0,0)"},
      {"wholly outside", {{0, 11}, {1, 12}, {2, 11}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(clip_polygon(c.polygon, Lo, Hi)), c.clipped);
  }
}

}  // namespace
}  // namespace dtaview
