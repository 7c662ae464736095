#include "src/slab_clip.h"

#include <algorithm>

namespace dtaview {

namespace {

// Where the segment a-b meets the line y = level (a and b on opposite sides of it).
Point crossing(Point a, Point b, double level) {
  const double t = (level - a.y) / (b.y - a.y);
  return {a.x + (b.x - a.x) * t, level};
}

// One pass of Sutherland-Hodgman: keeps the side where inside(y) holds.
template <class Inside>
std::vector<Point> clip_against(std::span<const Point> polygon, double level, Inside inside) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    const bool a_in = inside(a.y), b_in = inside(b.y);
    if (a_in) out.push_back(a);
    if (a_in != b_in) out.push_back(crossing(a, b, level));
  }
  return out;
}

}  // namespace

std::vector<std::vector<Point>> clip_polyline(std::span<const Point> line, double lo, double hi) {
  std::vector<std::vector<Point>> parts;
  const auto inside = [&](const Point& p) { return p.y >= lo && p.y <= hi; };
  bool open = false;  // whether the last part is still being drawn
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Point p = line[i];
    if (i == 0) {
      if (inside(p)) parts.push_back({p}), open = true;
      continue;
    }
    const Point a = line[i - 1];
    // The segment a-p, cut to the band: t runs from 0 at a to 1 at p.
    Point from = a, to = p;
    bool any = true;
    for (const double level : {lo, hi}) {
      const bool below_level = level == lo;
      const auto out_side = [&](const Point& q) { return below_level ? q.y < level : q.y > level; };
      const bool from_out = out_side(from), to_out = out_side(to);
      if (from_out && to_out) {
        any = false;
        break;
      }
      if (from_out) from = crossing(from, to, level);
      if (to_out) to = crossing(from, to, level);
    }
    if (!any) {
      open = false;
      continue;
    }
    if (!open || !inside(a)) parts.push_back({from}), open = true;
    parts.back().push_back(to);
    if (!inside(p)) open = false;
  }
  return parts;
}

std::vector<Point> clip_polygon(std::span<const Point> polygon, double lo, double hi) {
  const std::vector<Point> above = clip_against(polygon, lo, [&](double y) { return y >= lo; });
  return clip_against(above, hi, [&](double y) { return y <= hi; });
}

}  // namespace dtaview
