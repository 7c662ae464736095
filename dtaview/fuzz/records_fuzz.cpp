// Fuzzing the record decoder and everything built on it: any bytes as a data file.
// Checked for every input, beyond the sanitizers' own checks:
// - the records come out the same whether the file arrives whole or in pieces;
// - the CSV reads back to exactly the records, bit for bit;
// - the table has a row per record, numbered from 1;
// - every coordinate of the plot is finite and inside the frame, also thinned (on a
//   grid small enough to thin a short input), where every record shares a cell with a
//   drawn one and lies within a cell side's bound of a drawn one: 2 / (columns - 1) of
//   the whole x range across, 2 / (rows - 1) of the y range up (the plot's 3.5 pixels);
// - the axes have round steps and labels that read back as their ticks, and no text
//   overlaps another, a tick mark or the frame, or leaves the canvas.
// The same bytes are read a second time for the thinning alone, a byte a record, its
// two halves picking x and y from a few values: long runs of equal values, an axis at
// zero and ranges that grow by steps, which whole doubles from random bytes seldom are.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/plot_points.h"
#include "src/records.h"
#include "src/svg_plot.h"
#include "src/text_output.h"
#include "tests/svg_check.h"

namespace {

using namespace dtaview;

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "records_fuzz: %s\n", what.c_str());
  std::abort();
}

bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

double parse(std::string_view text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) fault("CSV value does not read back: " + std::string(text));
  return v;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) fault("text does not end with a line end");
    out.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return out;
}

void check_pieces(std::span<const unsigned char> bytes, const Decoded& whole) {
  // Pieces of 1 to 32 bytes, chosen by the bytes themselves.
  RecordReader reader;
  std::vector<Record> got;
  bool fed = true;
  for (std::size_t at = 0; fed && at < bytes.size();) {
    const std::size_t n = std::min<std::size_t>(bytes[at] % 32 + 1, bytes.size() - at);
    fed = reader.feed(bytes.subspan(at, n), [&](const Record& r) { got.push_back(r); });
    at += n;
  }
  const bool ok = fed && reader.finish();
  // A ragged file with a bad value is judged by its size first when whole, by the value
  // first when streamed: both must fail, and a good one must give the same records.
  if (ok != whole.ok()) fault("streamed and whole decoding disagree: " + reader.error() + " / " + whole.error);
  if (ok && encode_records(got) != encode_records(whole.records)) fault("streamed records differ");
}

void check_csv(const std::vector<Record>& records) {
  const std::string csv = format_csv(records);
  const auto rows = lines(csv);
  if (rows.size() != records.size() + 1 || rows[0] != "x,y") fault("CSV has the wrong number of lines");
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::size_t comma = rows[i + 1].find(',');
    if (comma == std::string_view::npos) fault("CSV line without a comma");
    if (!same(parse(rows[i + 1].substr(0, comma)), records[i].x) ||
        !same(parse(rows[i + 1].substr(comma + 1)), records[i].y)) {
      fault("CSV does not round-trip record " + std::to_string(i + 1));
    }
  }
}

void check_table(const std::vector<Record>& records) {
  const std::string table = format_table(records);
  const auto rows = lines(table);
  if (rows.size() < records.size() + 3) fault("table too short");
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::string_view row = rows[i + 1];
    const std::string index = std::to_string(i + 1);
    row.remove_prefix(row.find_first_not_of(' '));
    if (!row.starts_with(index + " ")) fault("row " + index + " misnumbered");
    if (row.ends_with(" ")) fault("trailing space in row " + index);
  }
  if (rows[records.size() + 2] != "records: " + std::to_string(records.size())) fault("wrong record count");
}

// Whether every record lies within the promised distance of a drawn point. Differences
// in long double: finite and exact enough across the whole range of the doubles; the
// slack of 2^-40 only absorbs rounding, the faults it is for are whole cells off.
void check_distances(const std::vector<Record>& records, const PlotPoints& thinned, PlotPoints::Shape shape) {
  const Extent& e = thinned.extent();
  using Wide = long double;
  const Wide slack = 1 + 0x1p-40L;
  const Wide across = (Wide{e.x_hi} - Wide{e.x_lo}) * 2 / (shape.columns - 1) * slack;
  const Wide up = (Wide{e.y_hi} - Wide{e.y_lo}) * 2 / (shape.rows - 1) * slack;
  const std::vector<Record> drawn = thinned.drawn();
  for (const Record& r : records) {
    const bool near = std::any_of(drawn.begin(), drawn.end(), [&](const Record& d) {
      return std::abs(Wide{r.x} - Wide{d.x}) <= across && std::abs(Wide{r.y} - Wide{d.y}) <= up;
    });
    if (!near) fault("a record lies farther from every drawn one than a cell allows");
  }
}

// Thinned from the 17th record on, and on a finer grid from the 41st.
void check_thinning(const std::vector<Record>& records) {
  for (const PlotPoints::Shape shape : {PlotPoints::Shape{40, 6, 6}, PlotPoints::Shape{16, 3, 3}}) {
    PlotPoints thinned(shape);
    for (const Record& r : records) thinned.add(r);
    for (const Record& r : records) {
      if (!thinned.covered(r)) fault("a record shares no cell with a drawn one");
    }
    check_distances(records, thinned, shape);
    if (thinned.drawn().size() > shape.cap + 4) fault("thinned plot holds too many points");
  }
}

std::vector<Record> palette_records(std::span<const unsigned char> bytes) {
  static constexpr double Values[16] = {0,      0,      1,  -1,    0.5,    -0.5,  2,    0.25,
                                        1e-300, 5e-324, -3, 1e300, -1e300, 0.125, 1e-3, 100};
  std::vector<Record> records;
  for (const unsigned char b : bytes) records.push_back({Values[b & 15], Values[b >> 4]});
  return records;
}

void check_plot(const std::vector<Record>& records) {
  const PlotFrame frame = plan_plot(records);
  if (const std::string why = check::axes(frame); !why.empty()) fault("plot axes: " + why);
  const std::string svg = render_svg(records, "fuzz.dta");
  if (const std::string why = check::coordinates(svg, frame); !why.empty()) fault("plot: " + why);
  if (const std::string why = check::layout(svg, frame); !why.empty()) fault("plot layout: " + why);
  check_thinning(records);
  PlotPoints thinned({16, 3, 3});
  for (const Record& r : records) thinned.add(r);
  StringSink sink;
  OutputBuffer out(sink, 0, 1 << 16);
  render_svg(thinned, "fuzz.dta", out);
  out.flush();
  if (const std::string why = check::coordinates(sink.text, frame); !why.empty()) fault("thinned plot: " + why);
  if (const std::string why = check::layout(sink.text, frame); !why.empty()) fault("thinned plot layout: " + why);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  check_thinning(palette_records(bytes));
  const Decoded decoded = decode_records(bytes);
  check_pieces(bytes, decoded);
  if (!decoded.ok()) return 0;
  check_csv(decoded.records);
  check_table(decoded.records);
  check_plot(decoded.records);
  return 0;
}
