#include "tests/svg_check.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace dtaview::check {

namespace {

struct Attribute {
  std::string_view name, value;
};

struct Element {
  std::string_view tag;  // "circle", "/g", ...
  std::vector<Attribute> attributes;
  std::string_view attribute(std::string_view name) const {
    for (const Attribute& a : attributes) {
      if (a.name == name) return a.value;
    }
    return {};
  }
};

// The elements of the document in order (text between them skipped).
std::vector<Element> elements(std::string_view svg) {
  std::vector<Element> out;
  for (std::size_t at = svg.find('<'); at != std::string_view::npos; at = svg.find('<', at + 1)) {
    const std::size_t end = svg.find('>', at);
    if (end == std::string_view::npos) break;
    std::string_view inside = svg.substr(at + 1, end - at - 1);
    Element e;
    const std::size_t name_end = inside.find_first_of(" \n/");
    e.tag = inside.substr(0, name_end == 0 ? inside.find(' ') : name_end);
    for (std::size_t eq = inside.find("=\""); eq != std::string_view::npos; eq = inside.find("=\"", eq + 1)) {
      const std::size_t name_start = inside.rfind(' ', eq) + 1;
      const std::size_t close = inside.find('"', eq + 2);
      if (close == std::string_view::npos) break;
      e.attributes.push_back({inside.substr(name_start, eq - name_start), inside.substr(eq + 2, close - eq - 2)});
      eq = close;
    }
    out.push_back(e);
  }
  return out;
}

bool number(std::string_view text, double& v) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(v);
}

bool is_x(std::string_view name) { return name == "x" || name == "cx" || name == "x1" || name == "x2"; }
bool is_y(std::string_view name) { return name == "y" || name == "cy" || name == "y1" || name == "y2"; }

std::string where(const Element& e, std::string_view what) {
  return std::string(what) + " in <" + std::string(e.tag) + ">";
}

}  // namespace

std::string coordinates(const std::string& svg, const PlotFrame& f) {
  const double fl = f.left - f.pad, fr = f.right + f.pad, ft = f.top - f.pad, fb = f.bottom + f.pad;
  std::string_view group;  // the id of the data group we are in, if any
  for (const Element& e : elements(svg)) {
    if (e.tag == "g") group = e.attribute("id");
    if (e.tag == "/g") group = {};
    for (const Attribute& a : e.attributes) {
      double v = 0;
      if (is_x(a.name) || is_y(a.name) || a.name == "width" || a.name == "height") {
        if (a.value.ends_with("%")) continue;
        if (!number(a.value, v)) return where(e, "not a finite number: " + std::string(a.name) + "=\"" + std::string(a.value) + "\"");
        const double limit = is_y(a.name) || a.name == "height" ? f.height : f.width;
        if (v < 0 || v > limit) return where(e, "off the canvas: " + std::string(a.name) + "=" + std::string(a.value));
      }
    }
    if (group == "records" && e.tag == "circle") {
      double cx = 0, cy = 0;
      if (!number(e.attribute("cx"), cx) || !number(e.attribute("cy"), cy)) return where(e, "bad centre");
      if (cx < f.left || cx > f.right || cy < f.top || cy > f.bottom) {
        return where(e, "record outside the axes: " + std::string(e.attribute("cx")) + "," +
                            std::string(e.attribute("cy")));
      }
    }
    if (e.tag == "polyline" || e.tag == "polygon") {
      if (group != "model") return where(e, "outside the model's group");
      std::string_view points = e.attribute("points");
      while (!points.empty()) {
        const std::size_t space = points.find(' ');
        const std::string_view pair = points.substr(0, space);
        points = space == std::string_view::npos ? std::string_view() : points.substr(space + 1);
        if (pair.empty()) continue;
        const std::size_t comma = pair.find(',');
        double x = 0, y = 0;
        if (comma == std::string_view::npos || !number(pair.substr(0, comma), x) || !number(pair.substr(comma + 1), y)) {
          return where(e, "bad point " + std::string(pair));
        }
        if (x < fl || x > fr || y < ft || y > fb) return where(e, "point outside the frame " + std::string(pair));
      }
    }
  }
  return {};
}

}  // namespace dtaview::check
