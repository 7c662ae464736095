// Whole-file forms of dtaview's streaming parts, for the tests, the fuzz targets and the
// benchmarks: each takes every record at once and feeds it through the same parts the
// program streams through (RecordReader, ErrorStatistics, PlotPoints, OutputBuffer), so
// what they give is what the program gives for that file. dtaview itself never holds a
// whole file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/analysis.h"
#include "src/records.h"
#include "src/svg_plot.h"

namespace dtaview {

// A whole file image at once: the records or the first error (never both).
struct Decoded {
  std::vector<Record> records;
  std::string error;
  bool ok() const { return error.empty(); }
};
Decoded decode_records(std::span<const unsigned char> bytes);

// The table and the CSV of these records, written a row at a time (TableWriter::row,
// CsvWriter::row): the text the program's batched rows are held to.
std::string format_table(std::span<const Record> records);
std::string format_csv(std::span<const Record> records);

// The mean and variance of the records' relative errors, as the table's summary gives them.
Summary summarize(std::span<const Record> records);

// The plot's frame and the SVG document for these records, as --svg writes it.
PlotFrame plan_plot(std::span<const Record> records);
std::string render_svg(std::span<const Record> records, std::string_view title_name);

}  // namespace dtaview
