// What dtaview prints on standard output: the table (default) or CSV, a row at a time.
#pragma once

#include <string>

#include "src/analysis.h"
#include "src/output_buffer.h"
#include "src/records.h"
#include "src/row_batches.h"

namespace dtaview {

// A NaN computed from the records (an error that is infinite) carries the sign that
// each processor gives its default NaN: numbers are shown through this, without it, so
// that every processor prints the same text.
double unsigned_nan(double v);

// Room for any number below, e.g. "-2.2250738585072014e-308" (24) or
// "-1.23456789012345E-308" (22).
inline constexpr std::size_t NumberRoom = 32;

// The shortest decimal that reads back to the same bits ("-0", "0.1", "5e-324"), written
// at `at`; the end of the text.
char* put_shortest(char* at, double v);
// 15 significant digits, as in "-1.23456789012345E-03" (C's %.14E).
char* put_scientific(char* at, double v);

std::string shortest(double v);
std::string scientific(double v);

// One row per record (index from 1, x, y, model, relative error), then the record count
// and the mean and population variance of the relative errors.
class TableWriter {
 public:
  explicit TableWriter(OutputBuffer& out);  // writes the header
  // One record's row, formatted here. The program passes rows on in batches (rows());
  // this one-record form stays beside it as the reference the batches are held to
  // (tests/whole_file.h) and what the benchmark times, as it needs the writer's count
  // and running figures.
  void row(const Record& r);
  // The rows of a batch format_table_rows() has formatted, the next after those so far.
  void rows(const RowBatch& b);
  void finish();  // the summary

 private:
  OutputBuffer& out_;
  std::uint64_t rows_ = 0;
  ErrorStatistics statistics_;
};

// "x,y" header, then one line per record in shortest round-trip form.
class CsvWriter {
 public:
  explicit CsvWriter(OutputBuffer& out);
  // One record's line; kept, as TableWriter::row is, for the tests and the benchmark.
  void row(const Record& r);
  // The lines of a batch format_csv_rows() has formatted.
  void rows(const RowBatch& b);

 private:
  OutputBuffer& out_;
};

// A batch's table rows or CSV lines, as row() would append them, and (table) its
// relative errors: for RowBatches, on any thread. A row or line takes at most
// TableRowRoom or CsvLineRoom bytes.
void format_table_rows(RowBatch& b);
void format_csv_rows(RowBatch& b);
inline constexpr std::size_t TableRowRoom = NumberRoom * 5 + 2 * 4 + 1;
inline constexpr std::size_t CsvLineRoom = NumberRoom * 2 + 2;

}  // namespace dtaview
