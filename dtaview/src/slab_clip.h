// Lines and areas cut to a horizontal band lo <= y <= hi, so a drawing holds no point
// outside its frame however far the shape runs past it.
#pragma once

#include <span>
#include <vector>

namespace dtaview {

struct Point {
  double x, y;
};

// The parts of the polyline inside the band, in order; a part leaves where the line
// crosses out and the next starts where it crosses back.
std::vector<std::vector<Point>> clip_polyline(std::span<const Point> line, double lo, double hi);

// The part of the polygon inside the band (one polygon: the band is convex); empty when
// nothing of it is inside.
std::vector<Point> clip_polygon(std::span<const Point> polygon, double lo, double hi);

}  // namespace dtaview
