/*
 * Reads a rendered plot back as text and measures it against the PlotFrame it was drawn from,
 * answering with an empty string or a description of the first fault met. The two checks on the
 * SVG walk the flat list of tags from a small scanner and keep track of the open groups
 * themselves, since the list has no nesting. The check on the axes works from the frame's ticks,
 * labels and notes alone, without the SVG. The scanned elements are views into the SVG string, so
 * that string has to outlive them. Positions are SVG pixels, with y growing downwards.
 */
#include "tests/svg_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "src/text_metrics.h"
#include "src/utf8.h"

namespace dtaview::check {

namespace {

// Both views point into the scanned text, and the value is kept as written, entities included.
struct Attribute {
  std::string_view name, value;
};

// A closing tag is an element of its own, with the slash kept in its tag, which is how callers see
// a group end.
struct Element {
  std::string_view tag;  // "circle", "/g", ...
  std::vector<Attribute> attributes;
  std::string_view content;  // up to the next tag
  std::string_view attribute(std::string_view name) const {
    for (const Attribute& a : attributes) {
      if (a.name == name) return a.value;
    }
    // A missing attribute looks the same as an empty one. number() rejects the empty view, so a
    // missing coordinate is reported as a bad one.
    return {};
  }
};

// The elements of the document in order (text between them skipped).
std::vector<Element> elements(std::string_view svg) {
  std::vector<Element> out;
  for (std::size_t at = svg.find('<'); at != std::string_view::npos; at = svg.find('<', at + 1)) {
    const std::size_t end = svg.find('>', at);
    // A tag that is not closed ends the scan; the elements before it are still returned.
    if (end == std::string_view::npos) break;
    std::string_view inside = svg.substr(at + 1, end - at - 1);
    Element e;
    const std::size_t name_end = inside.find_first_of(" \n/");
    // A slash at the front belongs to the name, so "/g" is kept whole, while a slash further on
    // ends it, so "br/" gives "br".
    e.tag = inside.substr(0, name_end == 0 ? inside.find(' ') : name_end);
    // An attribute is found by its =" and its name read backwards to the space before. In circle
    // cx="5" the =" is at 9, the name starts at 7 and the closing quote is at 12, giving cx and 5.
    // Moving eq to the closing quote makes the next search start beyond this value.
    for (std::size_t eq = inside.find("=\""); eq != std::string_view::npos; eq = inside.find("=\"", eq + 1)) {
      const std::size_t name_start = inside.rfind(' ', eq) + 1;
      const std::size_t close = inside.find('"', eq + 2);
      if (close == std::string_view::npos) break;
      e.attributes.push_back({inside.substr(name_start, eq - name_start), inside.substr(eq + 2, close - eq - 2)});
      eq = close;
    }
    const std::size_t next = svg.find('<', end);
    e.content = svg.substr(end + 1, (next == std::string_view::npos ? svg.size() : next) - end - 1);
    out.push_back(e);
  }
  return out;
}

// True when the whole text is one finite number: "12px" fails for its tail, and "nan" and "inf"
// parse but are turned down as not finite. After a false return v may already have been
// overwritten, so it must not be used.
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
  // The frame is the axis rectangle widened by pad on each side. The model's points may reach into
  // that margin; the centres of the records may not.
  const double fl = f.left - f.pad, fr = f.right + f.pad, ft = f.top - f.pad, fb = f.bottom + f.pad;
  std::string_view group;  // the id of the data group we are in, if any
  for (const Element& e : elements(svg)) {
    // One group is remembered, not a stack: any closing tag clears it, so shapes that follow a
    // nested group count as being in no group.
    if (e.tag == "g") group = e.attribute("id");
    if (e.tag == "/g") group = {};
    for (const Attribute& a : e.attributes) {
      double v = 0;
      if (is_x(a.name) || is_y(a.name) || a.name == "width" || a.name == "height") {
        // A percentage is relative to the canvas and has no pixel value to compare.
        if (a.value.ends_with("%")) continue;
        if (!number(a.value, v)) return where(e, "not a finite number: " + std::string(a.name) + "=\"" + std::string(a.value) + "\"");
        // Sizes are held to the same limits as positions, each on its own: x and width are not
        // added together.
        const double limit = is_y(a.name) || a.name == "height" ? f.height : f.width;
        if (v < 0 || v > limit) return where(e, "off the canvas: " + std::string(a.name) + "=" + std::string(a.value));
      }
    }
    // The centre alone is tested, so the disc of a record on the edge may reach past the axes.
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
      // Takes one pair off the front each turn: "1,2 3,4" gives "1,2" and leaves "3,4", and the
      // last pair leaves an empty view, which ends the loop. Doubled spaces give empty pairs,
      // which are skipped.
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

namespace {

// An area with x0 <= x1 and y0 <= y1. The comparisons are strict, so boxes that share just an edge
// do not overlap.
struct Box {
  double x0, y0, x1, y1;
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

std::string show(const Box& b) {
  std::string out = "[";
  out += std::to_string(b.x0);
  out += ", ";
  out += std::to_string(b.x1);
  out += "] x [";
  out += std::to_string(b.y0);
  out += ", ";
  out += std::to_string(b.y1);
  out += "]";
  return out;
}

// Text has to be measured as it is displayed, not as it is escaped. Each entity is replaced in a
// single pass, so "&amp;lt;" becomes "&lt;" and not "<"; an entity outside the table is copied as
// it stands.
std::string unescaped(std::string_view s) {
  std::string out;
  static constexpr std::pair<std::string_view, char> Entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  for (std::size_t i = 0; i < s.size();) {
    bool entity = false;
    for (const auto& [name, c] : Entities) {
      if (s.substr(i).starts_with(name)) {
        out += c;
        i += name.size();
        entity = true;
        break;
      }
    }
    if (!entity) out += s[i++];
  }
  return out;
}

struct Text {
  std::string content;
  Box box;
};

// Where a <text> element's glyphs can reach: its advance along the baseline from the
// anchor, the font's ascent above and descent below; turned with a rotate(-90 x y).
std::optional<Box> text_box(const Element& e, double size, std::string& content) {
  double x = 0, y = 0;
  if (!number(e.attribute("x"), x) || !number(e.attribute("y"), y)) return std::nullopt;
  // size comes in as the inherited font size and is replaced when the element sets its own; an
  // unreadable value is an error, not a reason to fall back.
  if (const std::string_view s = e.attribute("font-size"); !s.empty() && !number(s, size)) return std::nullopt;
  content = unescaped(e.content);
  const double w = text_width(content, size, e.attribute("font-weight") == "bold" ? FontWeight::bold : FontWeight::normal);
  const std::string_view anchor = e.attribute("text-anchor");
  // Where the text begins relative to its anchor: for a width of 40, -20 when centred, -40 when it
  // ends there, otherwise 0.
  const double start = anchor == "middle" ? -w / 2 : anchor == "end" ? -w : 0;
  const double up = FontAscent * size, down = FontDescent * size;
  const std::string_view turn = e.attribute("transform");
  if (turn.empty()) return Box{x + start, y - up, x + start + w, y + down};
  if (!turn.starts_with("rotate(-90 ")) return std::nullopt;
  // Turned by -90 degrees the text runs upwards, so a distance along the baseline is subtracted
  // from y, and the ascent points left. Centred text 40 wide spans y - 20 to y + 20. The turn is
  // taken to be about the anchor; the centre written in the attribute is not read.
  return Box{x - up, y - start - w, x + down, y - start};
}

// Whether v has one significant digit, and which: in the shortest text that reads back
// as v (which for a correctly rounded one-digit decimal is that decimal), or rounded to
// ten digits for a difference of decimals.
bool significant_digit(double v, char& digit, bool shortest) {
  char text[64];
  const auto [end, ec] = shortest ? std::to_chars(text, text + sizeof text, std::abs(v), std::chars_format::scientific)
                                  : std::to_chars(text, text + sizeof text, std::abs(v), std::chars_format::scientific, 9);
  if (ec != std::errc()) return false;
  const std::string_view s(text, static_cast<std::size_t>(end - text));
  digit = s[0];
  // Everything between the first digit and the exponent must be zeros or the point. 0.5 prints as
  // "5e-01" and passes, 25 prints as "2.5e+01" and fails. The difference 0.3 - 0.1 is slightly off
  // 0.2 in binary, but ten digits give "2.000000000e-01", which passes.
  return s.substr(1, s.find('e') - 1).find_first_not_of(".0") == std::string_view::npos;
}

// "×10⁻¹²" etc. at the start of s: the exponent, and s moved past it.
std::optional<int> power_of_ten(std::string_view& s) {
  // The literal is split because the hex escape would otherwise take the digits 1 and 0 as its
  // own.
  static constexpr std::string_view Times = "\xC3\x97" "10";
  if (!s.starts_with(Times)) return std::nullopt;
  s.remove_prefix(Times.size());
  // The index is the digit's value. The encodings differ in length, so each match moves s on by
  // the size of its own entry.
  static constexpr std::string_view Digits[] = {"\xE2\x81\xB0", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3", "\xE2\x81\xB4",
                                                "\xE2\x81\xB5", "\xE2\x81\xB6", "\xE2\x81\xB7", "\xE2\x81\xB8", "\xE2\x81\xB9"};
  int sign = 1, value = 0, count = 0;
  if (s.starts_with("\xE2\x81\xBB")) sign = -1, s.remove_prefix(3);
  // One pass over the table can take several digits when they ascend: 12 is read in a single pass,
  // 21 needs two. The loop ends after a pass that matches nothing.
  for (bool more = true; more;) {
    more = false;
    for (int d = 0; d < 10; ++d) {
      if (s.starts_with(Digits[d])) {
        value = value * 10 + d, ++count, more = true;
        s.remove_prefix(Digits[d].size());
      }
    }
  }
  if (count == 0) return std::nullopt;
  return sign * value;
}

// Labels and notes are read, and read through the note, in long double: an offset may
// lie beyond the largest double (the first tick rounded down, near the lowest double),
// and its sum with a label must not round away the label's digits.
using Reading = long double;
static_assert(std::numeric_limits<Reading>::max_exponent > std::numeric_limits<double>::max_exponent,
              "offsets beyond the largest double need a wider type to read them");

// A label or an offset as a number: U+2212 as the minus, an optional ×10^k.
std::optional<Reading> read_number(std::string_view s) {
  // The text is rewritten in the form from_chars accepts, so that minus 1.5 times ten to the third
  // becomes "-1.5e3". Putting the exponent in the string leaves one rounding, where multiplying by
  // a power of ten afterwards would add more.
  std::string plain;
  static constexpr std::string_view Minus = "\xE2\x88\x92";
  if (s.starts_with(Minus)) plain = "-", s.remove_prefix(Minus.size());
  const std::size_t times = s.find("\xC3\x97");
  plain += s.substr(0, times);
  if (times != std::string_view::npos) {
    std::string_view rest = s.substr(times);
    const auto p = power_of_ten(rest);
    // Anything after the exponent makes the whole text unreadable.
    if (!p || !rest.empty()) return std::nullopt;
    plain += 'e';
    plain += std::to_string(*p);
  }
  Reading v = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return v;
}

// The checks build on one another: the range and step must be sound before they serve as bounds
// and tolerances for the ticks, and the note must be read before a label can be turned into a
// value.
std::string check_axis(const Axis& a, std::string_view name) {
  const std::string where = std::string(name) + " axis: ";
  if (!(std::isfinite(a.lo) && std::isfinite(a.hi) && a.lo < a.hi)) return where + "not a finite range";
  if (a.ticks.size() < 2) return where + "fewer than two ticks";
  char digit = 0;
  // Written as a negation so that a NaN step is refused too.
  if (!(a.step > 0) || !significant_digit(a.step, digit, true) || std::string_view("125").find(digit) == std::string_view::npos) {
    return where + "step " + std::to_string(a.step) + " is not 1, 2 or 5 times a power of ten";
  }
  // The note: an optional common exponent, then an optional signed offset.
  std::string_view note = a.note;
  Reading scale = 1, offset = 0;
  // The scale applies to the labels and not to the offset, which carries its own exponent if it
  // needs one. With a scale of 10^-13 and an offset of +100, the label "1" reads as 100 + 10^-13.
  if (const auto p = power_of_ten(note)) {
    scale = std::pow(Reading{10}, *p);
    if (note.starts_with(" ")) note.remove_prefix(1);
  }
  if (!note.empty()) {
    const bool negative = note.starts_with("\xE2\x88\x92");
    if (!negative && !note.starts_with("+")) return where + "note " + a.note + " unreadable";
    // The sign is taken off here, because read_number does not accept a plus; the minus is three
    // bytes long.
    const auto o = read_number(note.substr(negative ? 3 : 1));
    if (!o) return where + "note " + a.note + " unreadable";
    offset = negative ? -*o : *o;
  }
  std::optional<double> label_step;
  for (std::size_t i = 0; i < a.ticks.size(); ++i) {
    const Tick& t = a.ticks[i];
    if (t.value < a.lo || t.value > a.hi) return where + "tick " + t.label + " outside the axis";
    const auto label = read_number(t.label);
    if (!label) return where + "label " + t.label + " unreadable";
    // Within half a step, a label is nearer to its own tick than to the next. With the offset
    // +1234560, the label "7.2" reads as 1234567.2.
    if (std::abs(*label * scale + offset - t.value) > a.step / 2) return where + "label " + t.label + " misreads its tick";
    if (i == 0) continue;
    const Tick& before = a.ticks[i - 1];
    // The gap between doubles at the larger of the two ticks sets how exactly they can be a step
    // apart. Near 100 it is about 1.4e-14, so with a step of 1e-13 rounding alone can shift the
    // distance by a good part of the step, far beyond the relative tolerance of 1e-12.
    const double spacing = std::nextafter(std::max(std::abs(t.value), std::abs(before.value)), 0.0);
    const double ulp = std::max(std::abs(t.value), std::abs(before.value)) - spacing;
    if (!(t.value > before.value) || std::abs((t.value - before.value) - a.step) > 2 * ulp + a.step * 1e-12) {
      return where + "ticks " + before.label + " and " + t.label + " not a step apart";
    }
    // The earlier label can be dereferenced unchecked: the previous turn returned if it was
    // unreadable.
    const double d = static_cast<double>(*label - *read_number(before.label));
    if (!label_step) {
      // The first pair of labels sets the step the later pairs are compared with. Equal labels
      // differ by 0, whose digit is not in the list, so they are refused here as well.
      if (!significant_digit(d, digit, false) || std::string_view("125").find(digit) == std::string_view::npos) {
        return where + "labels not a round step apart";
      }
      label_step = d;
    } else if (std::abs(d - *label_step) > 1e-9 * *label_step) {
      return where + "labels " + before.label + " and " + t.label + " not evenly spaced";
    }
  }
  return {};
}

}  // namespace

// Texts closer than this touch, to the eye.
constexpr double TextGap = 1;

std::string layout(const std::string& svg, const PlotFrame& f) {
  for (std::size_t i = 0; i < svg.size();) {
    // The whole document is decoded before any text is measured. A length of 0 marks a malformed
    // sequence and has to return, since the loop would otherwise stay at the same byte.
    const Utf8Char c = decode_utf8(svg, i);
    if (c.length == 0) return "malformed UTF-8 at byte " + std::to_string(i);
    i += c.length;
  }
  const Box frame{f.left - f.pad, f.top - f.pad, f.right + f.pad, f.bottom + f.pad};
  std::vector<Text> texts;
  std::vector<Box> marks;
  std::vector<double> sizes;  // the font size in force: the document's, then each group's
  std::vector<std::string_view> groups;
  for (const Element& e : elements(svg)) {
    if (e.tag == "svg" || e.tag == "g") {
      // A group without a font size pushes its parent's again, so that each closing tag can pop
      // one entry. Both stacks grow and shrink together.
      double size = sizes.empty() ? 16 : sizes.back();
      if (const std::string_view s = e.attribute("font-size"); !s.empty() && !number(s, size)) return where(e, "bad font-size");
      sizes.push_back(size);
      groups.push_back(e.attribute("id"));
    } else if ((e.tag == "/g" || e.tag == "/svg") && !sizes.empty()) {
      sizes.pop_back();
      groups.pop_back();
    } else if (e.tag == "text") {
      Text t;
      const auto box = text_box(e, sizes.empty() ? 16 : sizes.back(), t.content);
      if (!box) return where(e, "unreadable position, size or turn");
      t.box = *box;
      if (t.box.x0 < 0 || t.box.y0 < 0 || t.box.x1 > f.width || t.box.y1 > f.height) {
        return "text \"" + t.content + "\" off the canvas: " + show(t.box);
      }
      if (t.box.overlaps(frame)) return "text \"" + t.content + "\" over the frame: " + show(t.box);
      texts.push_back(t);
    } else if (e.tag == "line" && !groups.empty() && groups.back() == "ticks") {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (!number(e.attribute("x1"), x1) || !number(e.attribute("y1"), y1) || !number(e.attribute("x2"), x2) ||
          !number(e.attribute("y2"), y2)) {
        return where(e, "bad tick mark");
      }
      // The ends may come in either order, so they are sorted to keep the box's corners in order.
      // A straight mark gives a box with no thickness, which can still overlap an area it lies
      // within.
      const Box mark{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
      // Touching the frame is where a tick starts; reaching into it is not.
      const Box inside{frame.x0 + 0.5, frame.y0 + 0.5, frame.x1 - 0.5, frame.y1 - 0.5};
      if (mark.overlaps(inside)) {
        return "tick mark inside the frame: " + show(mark);
      }
      marks.push_back(mark);
    }
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const Box& b = texts[j].box;
      // Growing one box of the pair by the gap is enough. A text ending at x = 100 clashes with
      // one starting at 100.5, whose grown edge is 99.5, but not with one starting at 101.
      if (texts[i].box.overlaps(Box{b.x0 - TextGap, b.y0 - TextGap, b.x1 + TextGap, b.y1 + TextGap})) {
        return "texts \"" + texts[i].content + "\" " + show(texts[i].box) + " and \"" + texts[j].content + "\" " +
               show(texts[j].box) + " overlap or touch";
      }
    }
    for (const Box& m : marks) {
      // Half a pixel on each side gives the mark's box a thickness, so a text that comes closer
      // than that counts as over it.
      const Box line{m.x0 - 0.5, m.y0 - 0.5, m.x1 + 0.5, m.y1 + 0.5};
      if (texts[i].box.overlaps(line)) return "text \"" + texts[i].content + "\" over a tick mark " + show(m);
    }
  }
  return {};
}

// The y axis is looked at once the x axis has passed, so a fault in x hides one in y.
std::string axes(const PlotFrame& f) {
  if (std::string why = check_axis(f.x, "x"); !why.empty()) return why;
  return check_axis(f.y, "y");
}

}  // namespace dtaview::check
