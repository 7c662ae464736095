#include "src/cli.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "src/plot_file.h"
#include "src/plot_points.h"
#include "src/quoting.h"
#include "src/records.h"
#include "replay/seed.h"
#if DTAVIEW_STRD
#include "certify/certify.h"
#include "certify/layout/strd.h"
#endif
#include "src/svg_plot.h"
#include "src/text_output.h"

namespace dtaview {

namespace {

// Memory: the held-back start of the output, then blocks of this size each way.
constexpr std::size_t HeldOutput = std::size_t{1} << 20;
constexpr std::size_t Block = std::size_t{1} << 16;
static_assert(Block % RecordSize == 0, "a block holds whole records");
// The text of a batch of rows formatted on a worker thread (RowBatches) at the most.
constexpr std::size_t BatchText = std::size_t{128} << 10;

void say(ByteSink& err, const std::string& line) { err.write(std::span(line.data(), line.size())); }

// name is a data file or a plot file; "-" can only be the data file here (the plot on
// standard output fails as standard output does).
int fail(const Streams& s, const std::string& name, const std::string& what) {
  const std::string shown = name == StandardStream ? "standard input" : quote_name(name);
  say(s.err, "dtaview: " + shown + ": " + what + "\n");
  return ExitFailure;
}

// Once output has begun, a failure still ends it at a whole line: what was built before
// the failure is passed on first. Output still held back is dropped.
int fail_after(OutputBuffer& out, const Streams& s, const std::string& name, const std::string& what) {
  if (out.started()) out.flush();
  return fail(s, name, what);
}

int output_failed(const Streams& s, const std::string& why) {
  say(s.err, "dtaview: write error on standard output: " + why + "\n");
  return ExitFailure;
}

// The whole of a mode's text to standard output, at once.
int print(const Streams& s, const std::string& text) {
  const std::string why = s.out.write(std::span(text.data(), text.size()));
  return why.empty() ? ExitOk : output_failed(s, why);
}

// Help, version or a usage error: printed, and the status the run ends with.
int end_at_once(const Arguments& parsed, const Streams& s) {
  say(s.err, parsed.err);
  if (parsed.out.empty()) return parsed.status;
  const int status = print(s, parsed.out);
  return status == ExitOk ? parsed.status : status;
}

// Opens the data file of every mode, standard input for "-", and refuses one that is
// also standard output, which no mode may read while it writes there. Empty or why not.
std::string open_data(const std::string& file, const Streams& s, platform::InputFile& input) {
  const std::string why = file == StandardStream ? input.open_standard_input() : input.open(file);
  if (!why.empty()) return "cannot open: " + why;
  const platform::FileInfo& data = input.info();
  using platform::FileKind;
  if (data.kind == FileKind::regular && s.out_info && s.out_info->kind == FileKind::regular &&
      s.out_info->id == data.id) {
    return "is also standard output; not reading it while writing to it";
  }
  return {};
}

// Reads until `limit` bytes are in `head` or the data ends; empty or the read error.
std::string read_head(platform::InputFile& input, std::size_t limit, std::vector<unsigned char>& head) {
  head.assign(limit, 0);
  std::size_t have = 0;
  while (have < limit) {
    const platform::InputFile::Read got = input.read(std::span(head).subspan(have));
    if (!got.error.empty()) return got.error;
    if (got.count == 0) break;
    have += got.count;
  }
  head.resize(have);
  return {};
}

int show_seed(platform::InputFile& input, const std::string& file, const Streams& s) {
  std::vector<unsigned char> head;
  if (std::string why = read_head(input, SeedReadLimit, head); !why.empty()) {
    return fail(s, file, "read error: " + why);
  }
  const SeedAnswer answer = answer_seed(head);
  if (!answer.ok()) return fail(s, file, answer.error);
  return print(s, answer.out);
}

#if DTAVIEW_STRD
// What --strd reads: every record (at most CertifyMaxRecords), and the first bytes, for
// the gendata run that wrote them.
struct StrdInput {
  std::vector<double> x, y;
  std::vector<unsigned char> head;
};

// Reads the whole data file into `in`; empty or why not (the message's text).
std::string read_strd_input(platform::InputFile& input, StrdInput& in) {
  bool too_many = false;
  const auto each = [&](const Record& r) {
    if (in.x.size() == CertifyMaxRecords) {
      too_many = true;
      return;
    }
    in.x.push_back(r.x);
    in.y.push_back(r.y);
  };
  RecordReader reader;
  std::vector<unsigned char> buffer(Block);
  for (;;) {
    const platform::InputFile::Read got = input.read(buffer);
    if (!got.error.empty()) return "read error: " + got.error;
    if (got.count == 0) break;
    const std::size_t keep = std::min(got.count, SeedReadLimit - std::min(in.head.size(), SeedReadLimit));
    in.head.insert(in.head.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(keep));
    if (!reader.feed(std::span(buffer.data(), got.count), each)) return reader.error();
    if (too_many) return "more than " + std::to_string(CertifyMaxRecords) + " records: too many to certify";
  }
  return reader.finish() ? std::string() : reader.error();
}

// --strd: every record in memory, then the whole text at once. `name` is the data
// file's name in messages, `title` in the text.
int run_strd(platform::InputFile& input, const std::string& name, const std::string& title, const Streams& s) {
  StrdInput in;
  if (std::string why = read_strd_input(input, in); !why.empty()) return fail(s, name, why);
  const StrdText text = strd_text(in.x, in.y, title, gendata_reading(in.head));
  if (!text.error.empty()) return fail(s, name, text.error);
  return print(s, text.text);
}
#endif

template <class Writer>
void pass_rows(void* writer, const RowBatch& b) { static_cast<Writer*>(writer)->rows(b); }

// Where each record of the table, CSV and plot mode goes as it arrives: the table's or
// the CSV's rows (formatted on worker threads a batch at a time and passed on in order),
// and the plot's points. With the plot on standard output there is no writer, and no
// row is added.
class RecordSinks {
 public:
  RecordSinks(const Options& o, OutputBuffer& out)
      : csv_(o.csv ? std::optional<CsvWriter>(std::in_place, out) : std::nullopt),
        table_(!o.csv && o.svg != StandardStream ? std::optional<TableWriter>(std::in_place, out) : std::nullopt),
        rows_(csv_ ? format_csv_rows : format_table_rows, csv_ ? pass_rows<CsvWriter> : pass_rows<TableWriter>,
              csv_ ? static_cast<void*>(&*csv_) : table_ ? static_cast<void*>(&*table_) : nullptr,
              RowBatches::default_workers(), BatchText / line_room(), line_room()),
        points_(o.svg ? std::optional<PlotPoints>(std::in_place) : std::nullopt) {}

  void add(const Record& r) {
    if (csv_ || table_) rows_.add(r);
    if (points_) points_->add(r);
  }
  // Passes on every row added so far.
  void finish_rows() { rows_.finish(); }
  // After finish_rows(): the table's summary, where there is a table.
  void finish_table() {
    if (table_) table_->finish();
  }
  // The plot's points; only with --svg.
  const PlotPoints& points() const { return *points_; }

 private:
  std::size_t line_room() const { return csv_ ? CsvLineRoom : TableRowRoom; }

  std::optional<CsvWriter> csv_;
  std::optional<TableWriter> table_;
  RowBatches rows_;
  std::optional<PlotPoints> points_;
};

// Reads every record into `sinks`, then passes on every row; a fault in the records
// first passes on the rows before it. None when all went through, else the status the
// run ends with.
std::optional<int> stream_records(platform::InputFile& input, RecordSinks& sinks, OutputBuffer& out,
                                  const std::string& file, const Streams& s) {
  const auto stop = [&](const std::string& why) {
    sinks.finish_rows();
    return fail_after(out, s, file, why);
  };
  const auto each = [&](const Record& r) { sinks.add(r); };
  RecordReader reader;
  std::vector<unsigned char> buffer(Block);
  for (;;) {
    const platform::InputFile::Read got = input.read(buffer);
    if (!got.error.empty()) return stop("read error: " + got.error);
    if (got.count == 0) break;
    if (!reader.feed(std::span(buffer.data(), got.count), each)) return stop(reader.error());
    if (out.failed()) return output_failed(s, out.error());
  }
  if (!reader.finish()) return stop(reader.error());
  sinks.finish_rows();
  if (out.failed()) return output_failed(s, out.error());
  return std::nullopt;
}

// Everything that can be checked before the first record is read: the data file's size
// and the plot file's target. None when the run goes on, else its status.
std::optional<int> check_before_reading(const Options& o, const platform::FileInfo& data,
                                        std::optional<PlotFile>& plot_file, const Streams& s) {
  if (data.kind == platform::FileKind::regular) {
    if (std::string why = size_error(data.size); !why.empty()) return fail(s, o.file, why);
  }
  if (!o.svg || *o.svg == StandardStream) return std::nullopt;
  plot_file.emplace(*o.svg, data, s.out_info);
  if (std::string why = plot_file->prepare(); !why.empty()) return fail(s, *o.svg, why);
  if (!plot_file->named_as_svg()) {
    say(s.err, "dtaview: warning: " + quote_name(*o.svg) + ": the plot is SVG, but the name does not end in .svg\n");
  }
  return std::nullopt;
}

// The plot into its temporary file, then the rest of standard output, and only when
// both are whole, the plot into place, and the rename made durable.
int finish_with_plot_file(PlotFile& plot_file, const PlotPoints& points, OutputBuffer& out,
                          const std::string& title_name, const std::string& name, const Streams& s) {
  if (std::string why = plot_file.write(points, title_name, Block); !why.empty()) {
    return fail_after(out, s, name, why);
  }
  if (!out.flush()) return output_failed(s, out.error());
  if (std::string why = plot_file.place(); !why.empty()) return fail(s, name, why);
  return ExitOk;
}

// The table (default), the CSV, and with --svg the plot: the records streamed, each
// printed, counted into the figures and offered to the plot as it arrives. A plot on
// standard output is all that goes there.
int show_records(const Options& o, platform::InputFile& input, const std::string& title_name, const Streams& s) {
  std::optional<PlotFile> plot_file;
  if (std::optional<int> status = check_before_reading(o, input.info(), plot_file, s)) return *status;
  platform::widen_standard_output_pipe();
  OutputBuffer out(s.out, HeldOutput, Block);
  RecordSinks sinks(o, out);
  if (std::optional<int> status = stream_records(input, sinks, out, o.file, s)) return *status;
  sinks.finish_table();
  if (plot_file) return finish_with_plot_file(*plot_file, sinks.points(), out, title_name, *o.svg, s);
  if (o.svg) render_svg(sinks.points(), title_name, out);  // on standard output
  return out.flush() ? ExitOk : output_failed(s, out.error());
}

// Every mode reads its data only through `input`, opened and checked here, never by its
// name: so each takes "-" as standard input, and refuses a data file that is also
// standard output, alike. A mode of its own branches off after this, as --seed does.
int run_mode(const Options& o, const Streams& s) {
#if !DTAVIEW_STRD
  if (o.strd) {
    say(s.err, "dtaview: --strd is not in this build: it needs Boost.Multiprecision (Debian package libboost-dev)\n");
    return ExitUsage;
  }
#endif
  platform::InputFile input;
  if (std::string why = open_data(o.file, s, input); !why.empty()) return fail(s, o.file, why);
  const std::string title_name = o.file == StandardStream ? "standard input" : o.file;
  if (o.seed) return show_seed(input, o.file, s);
#if DTAVIEW_STRD
  if (o.strd) return run_strd(input, o.file, title_name, s);
#endif
  return show_records(o, input, title_name, s);
}

}  // namespace

int run(const std::vector<std::string>& args, const Streams& s) {
  const Arguments parsed = parse_arguments(args);
  return parsed.options ? run_mode(*parsed.options, s) : end_at_once(parsed, s);
}

}  // namespace dtaview
