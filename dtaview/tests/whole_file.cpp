/*
 * Collects streamed output and results into single return values. The text functions run the
 * records through a writer or the plotter into an OutputBuffer over a StringSink, and flush that
 * buffer before reading the sink's string. The plot functions first gather the records into
 * PlotPoints, while decoding and summarizing feed a reader or a statistics object directly.
 */
#include "tests/whole_file.h"

#include <utility>

#include "src/output_buffer.h"
#include "src/plot_points.h"
#include "src/text_output.h"

namespace dtaview {

namespace {

PlotPoints points_of(std::span<const Record> records) {
  PlotPoints points;
  for (const Record& r : records) points.add(r);
  return points;
}

template <class Writer>
std::string format_all(std::span<const Record> records) {
  StringSink sink;
  OutputBuffer out(sink, 0, 1 << 16);
  Writer writer(out);
  for (const Record& r : records) writer.row(r);
  // Decided at compile time, so a writer type without finish() can use this template too.
  if constexpr (requires { writer.finish(); }) writer.finish();
  out.flush();
  return sink.text;
}

}  // namespace

std::string format_table(std::span<const Record> records) { return format_all<TableWriter>(records); }
std::string format_csv(std::span<const Record> records) { return format_all<CsvWriter>(records); }

Decoded decode_records(std::span<const unsigned char> bytes) {
  Decoded out;
  if (std::string early = size_error(bytes.size()); !early.empty()) {
    out.error = std::move(early);
    return out;
  }
  RecordReader reader;
  out.records.reserve(bytes.size() / RecordSize);
  // Either call can fail after records have been appended, hence the clear() that keeps records
  // and error exclusive.
  if (!reader.feed(bytes, [&](const Record& r) { out.records.push_back(r); }) || !reader.finish()) {
    out.records.clear();
    out.error = reader.error();
  }
  return out;
}

Summary summarize(std::span<const Record> records) {
  ErrorStatistics statistics;
  for (const Record& r : records) {
    if (const auto e = relative_error(r)) statistics.add_error(*e);
  }
  // The full count goes in, including records for which relative_error gave nothing.
  return statistics.summary(records.size());
}

PlotFrame plan_plot(std::span<const Record> records) { return plan_plot(points_of(records).extent()); }

std::string render_svg(std::span<const Record> records, std::string_view title_name) {
  const PlotPoints points = points_of(records);
  StringSink sink;
  OutputBuffer out(sink, 0, 1 << 16);
  render_svg(points, title_name, out);
  out.flush();
  return sink.text;
}

}  // namespace dtaview
