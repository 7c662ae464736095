#include "src/cli.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>

#include "src/plot_points.h"
#include "src/quoting.h"
#include "src/records.h"
#include "src/seed.h"
#if DTAVIEW_STRD
#include "src/certify.h"
#include "src/strd.h"
#endif
#include "src/svg_plot.h"
#include "src/text_output.h"

#ifndef DTAVIEW_VERSION
#error "the build defines DTAVIEW_VERSION"
#endif

namespace dtaview {

namespace {

constexpr const char* Usage =
    "usage: dtaview [--csv] [--svg OUT.svg] [FILE]\n"
    "       dtaview --seed [FILE]\n"
    "       dtaview --strd [FILE]\n";

constexpr const char* Help =
    "usage: dtaview [--csv] [--svg OUT.svg] [FILE]\n"
    "       dtaview --seed [FILE]\n"
    "       dtaview --strd [FILE]\n"
    "Check a data file of 16-byte records (x, then y, little-endian binary64) and show\n"
    "each record against the model arctan(x / 0.1), with the mean and population\n"
    "variance of the relative errors y / model - 1.\n"
    "\n"
    "  FILE           the data file (default TEST.DTA); - reads standard input\n"
    "  --csv          print the records as CSV (x,y) instead of the table\n"
    "  --svg OUT.svg  also write a plot of the records over the model to OUT.svg;\n"
    "                 --svg - writes the plot alone to standard output, instead of\n"
    "                 the table\n"
    "  --seed         print the clock reading of the gendata run that wrote FILE, that\n"
    "                 run's report, and the command that writes FILE again\n"
    "  --strd         print FILE as a reference problem for least-squares fitters:\n"
    "                 the model y = b1 * arctan(x / b2) with its certified solution,\n"
    "                 in the layout of the statistical reference data sets\n"
#if !DTAVIEW_STRD
    "                 (not in this build: it needs libboost-dev)\n"
#endif
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Records are numbered from 1. Exit status: 0 success, 1 bad or unreadable input or\n"
    "an output that cannot be written, 2 wrong usage.\n";

// Memory: the held-back start of the output, then blocks of this size each way.
constexpr std::size_t HeldOutput = std::size_t{1} << 20;
constexpr std::size_t Block = std::size_t{1} << 16;
static_assert(Block % RecordSize == 0, "a block holds whole records");
// The text of a batch of rows formatted on a worker thread (RowBatches) at the most.
constexpr std::size_t BatchText = std::size_t{128} << 10;

// As the data file, standard input; as the plot, standard output.
constexpr std::string_view StandardStream = "-";

Arguments usage_error(const std::string& what) {
  return {std::nullopt, ExitUsage, "", "dtaview: " + what + "\n" + Usage};
}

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

const char* kind_name(platform::FileKind kind) {
  using platform::FileKind;
  switch (kind) {
    case FileKind::directory: return "is a directory";
    case FileKind::symbolic_link: return "is a symbolic link";
    case FileKind::character_device: return "is a character device";
    case FileKind::block_device: return "is a block device";
    case FileKind::fifo: return "is a FIFO";
    case FileKind::socket: return "is a socket";
    default: return "is not a regular file";
  }
}

// Empty when the plot may take the target's name as it is now; else why not. Only a
// regular file is replaced, and never the data file or standard output, judged by
// identity (device and inode), not by name; nor a file, or in a directory, whose
// attributes forbid the rename.
std::string refusal(const platform::NameInfo& target, const platform::FileInfo& directory,
                    const platform::FileInfo& data, const std::optional<platform::FileInfo>& out) {
  using platform::FileKind;
  if (!target.error.empty()) return "cannot create: " + target.error;
  if (directory.immutable || directory.append_only) {
    return std::string("is in an ") + (directory.immutable ? "immutable" : "append-only") +
           " directory; cannot rename the plot into place";
  }
  const platform::FileInfo& t = target.info;
  if (t.kind == FileKind::absent) return {};
  if (t.kind != FileKind::regular) return std::string(kind_name(t.kind)) + "; not replacing it with the plot";
  if (t.id == data.id) return "is the data file itself; not overwriting it with the plot";
  if (out && t.id == out->id) return "is standard output; not overwriting it with the plot";
  if (t.immutable) return "is immutable; cannot replace it with the plot";
  if (t.append_only) return "is append-only; cannot replace it with the plot";
  return {};
}

// Whether a plot's name says what it holds; a name that does not is still written.
bool named_as_svg(const std::string& name) {
  constexpr std::string_view Suffix = ".svg";
  return name.size() > Suffix.size() &&
         std::equal(Suffix.begin(), Suffix.end(), name.end() - static_cast<std::ptrdiff_t>(Suffix.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

class PlotFileSink : public ByteSink {
 public:
  explicit PlotFileSink(platform::ReplacementFile& file) : file_(file) {}
  std::string write(std::span<const char> bytes) override { return file_.write(bytes); }

 private:
  platform::ReplacementFile& file_;
};

// Writes the plot into a new temporary file beside the target, with the target's mode,
// and makes it durable; empty or why not.
std::string write_plot(platform::ReplacementFile& file, const PlotPoints& points,
                       const std::string& title_name) {
  if (std::string why = file.create(); !why.empty()) return "cannot create: " + why;
  PlotFileSink sink(file);
  OutputBuffer svg(sink, 0, Block);
  render_svg(points, title_name, svg);
  if (!svg.flush()) return "write error: " + svg.error();
  if (std::string why = file.keep_attributes(); !why.empty()) {
    return "cannot give the plot the mode of the file it replaces: " + why;
  }
  if (std::string why = file.close(); !why.empty()) return "write error: " + why;
  return {};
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
  const std::string why = s.out.write(std::span(answer.out.data(), answer.out.size()));
  return why.empty() ? ExitOk : output_failed(s, why);
}

template <class Writer>
void pass_rows(void* writer, const RowBatch& b) { static_cast<Writer*>(writer)->rows(b); }

#if DTAVIEW_STRD
// --strd: every record in memory (at most CertifyMaxRecords), then the whole text at once.
// `name` is the data file's name in messages, `title` in the text.
int run_strd(platform::InputFile& input, const std::string& name, const std::string& title, const Streams& s) {
  std::vector<double> x, y;
  std::vector<unsigned char> head;  // the first bytes, for the gendata run that wrote them
  bool too_many = false;
  const auto each = [&](const Record& r) {
    if (x.size() == CertifyMaxRecords) {
      too_many = true;
      return;
    }
    x.push_back(r.x);
    y.push_back(r.y);
  };
  RecordReader reader;
  std::vector<unsigned char> buffer(Block);
  for (;;) {
    const platform::InputFile::Read got = input.read(buffer);
    if (!got.error.empty()) return fail(s, name, "read error: " + got.error);
    if (got.count == 0) break;
    const std::size_t keep = std::min(got.count, SeedReadLimit - std::min(head.size(), SeedReadLimit));
    head.insert(head.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(keep));
    if (!reader.feed(std::span(buffer.data(), got.count), each)) return fail(s, name, reader.error());
    if (too_many) {
      return fail(s, name, "more than " + std::to_string(CertifyMaxRecords) + " records: too many to certify");
    }
  }
  if (!reader.finish()) return fail(s, name, reader.error());
  const StrdText text = strd_text(x, y, title, gendata_reading(head));
  if (!text.error.empty()) return fail(s, name, text.error);
  const std::string why = s.out.write(std::span(text.text.data(), text.text.size()));
  return why.empty() ? ExitOk : output_failed(s, why);
}
#endif

}  // namespace

Arguments parse_arguments(const std::vector<std::string>& args) {
  Options o;
  std::optional<std::string> file;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && (a == "--help" || a == "-h")) {
      return {std::nullopt, ExitOk, Help, ""};
    } else if (!options_done && a == "--version") {
      return {std::nullopt, ExitOk, std::string("dtaview ") + DTAVIEW_VERSION + "\n", ""};
    } else if (!options_done && a == "--csv") {
      o.csv = true;
    } else if (!options_done && a == "--seed") {
      o.seed = true;
    } else if (!options_done && a == "--strd") {
      o.strd = true;
    } else if (!options_done && (a == "--svg" || a.starts_with("--svg="))) {
      if (o.svg) return usage_error("--svg given more than once");
      if (a == "--svg") {
        if (i + 1 == args.size()) return usage_error("--svg needs an output file name");
        o.svg = args[++i];
      } else {
        o.svg = a.substr(6);
      }
      if (o.svg->empty()) return usage_error("--svg needs an output file name");
    } else if (!options_done && a.size() > 1 && a[0] == '-') {
      return usage_error("unknown option " + quote_always(a));
    } else if (file) {
      return usage_error("more than one data file (" + quote_always(*file) + ", " +
                         quote_always(a) + ")");
    } else {
      file = a;
    }
  }
  if (file) o.file = *file;
  if (o.seed && (o.csv || o.svg)) return usage_error("--seed cannot be combined with --csv or --svg");
  if (o.csv && o.svg == StandardStream) return usage_error("--csv and --svg - would both write to standard output");
  if (o.strd && (o.csv || o.svg || o.seed)) return usage_error("--strd cannot be combined with --csv, --svg or --seed");
  return {o, ExitOk, "", ""};
}

int run(const std::vector<std::string>& args, const Streams& s) {
  const Arguments parsed = parse_arguments(args);
  if (!parsed.options) {
    say(s.err, parsed.err);
    if (parsed.out.empty()) return parsed.status;
    const std::string why = s.out.write(std::span(parsed.out.data(), parsed.out.size()));
    return why.empty() ? parsed.status : output_failed(s, why);
  }
  const Options& o = *parsed.options;
#if !DTAVIEW_STRD
  if (o.strd) {
    say(s.err, "dtaview: --strd is not in this build: it needs Boost.Multiprecision (Debian package libboost-dev)\n");
    return ExitUsage;
  }
#endif
  // Every mode reads its data only through `input`, opened and checked here, never by
  // its name: so each takes "-" as standard input, and refuses a data file that is also
  // standard output, alike. A mode of its own branches off after this, as --seed does.
  platform::InputFile input;
  if (std::string why = open_data(o.file, s, input); !why.empty()) return fail(s, o.file, why);
  const std::string title_name = o.file == StandardStream ? "standard input" : o.file;
  if (o.seed) return show_seed(input, o.file, s);
#if DTAVIEW_STRD
  if (o.strd) return run_strd(input, o.file, title_name, s);
#endif

  // 1. Everything that can be checked before the first record is read.
  const platform::FileInfo& data = input.info();
  using platform::FileKind;
  if (data.kind == FileKind::regular) {
    if (std::string why = size_error(data.size); !why.empty()) return fail(s, o.file, why);
  }
  const bool plot_to_output = o.svg == StandardStream;
  const bool plot_to_file = o.svg && !plot_to_output;
  platform::ReplacementFile plot_file;
  if (plot_to_file) {
    if (std::string why = refusal(platform::inspect(*o.svg), {}, data, s.out_info); !why.empty()) {
      return fail(s, *o.svg, why);
    }
    if (std::string why = plot_file.prepare(*o.svg); !why.empty()) {
      return fail(s, *o.svg, "cannot create: " + why);
    }
    if (std::string why = refusal(plot_file.target(), plot_file.directory(), data, s.out_info); !why.empty()) {
      return fail(s, *o.svg, why);
    }
    if (!named_as_svg(*o.svg)) {
      say(s.err, "dtaview: warning: " + quote_name(*o.svg) + ": the plot is SVG, but the name does not end in .svg\n");
    }
  }

  // 2. The records, streamed: each is printed, counted into the figures and offered to
  // the plot as it arrives. A plot on standard output is all that goes there.
  platform::widen_standard_output_pipe();
  OutputBuffer out(s.out, HeldOutput, Block);
  std::optional<TableWriter> table;
  std::optional<CsvWriter> csv;
  if (o.csv) {
    csv.emplace(out);
  } else if (!plot_to_output) {
    table.emplace(out);
  }
  // Rows are formatted on worker threads a batch at a time and passed on in order; a
  // fault in the records first passes on the rows before it.
  const std::size_t line_room = csv ? CsvLineRoom : TableRowRoom;
  // With the plot on standard output there is no writer, and no row is added.
  void* const writer = csv ? static_cast<void*>(&*csv) : table ? static_cast<void*>(&*table) : nullptr;
  RowBatches rows(csv ? format_csv_rows : format_table_rows, csv ? pass_rows<CsvWriter> : pass_rows<TableWriter>,
                  writer, RowBatches::default_workers(), BatchText / line_room, line_room);
  std::optional<PlotPoints> points;
  if (o.svg) points.emplace();
  const auto each = [&](const Record& r) {
    if (csv || table) rows.add(r);
    if (points) points->add(r);
  };
  const auto stop = [&](const std::string& why) {
    rows.finish();
    return fail_after(out, s, o.file, why);
  };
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
  rows.finish();
  if (out.failed()) return output_failed(s, out.error());
  if (table) table->finish();
  if (plot_to_output) {
    render_svg(*points, title_name, out);
    return out.flush() ? ExitOk : output_failed(s, out.error());
  }

  // 3. The plot into its temporary file, then the rest of standard output, and only
  // when both are whole, the plot into place, and the rename made durable.
  if (plot_to_file) {
    if (std::string why = write_plot(plot_file, *points, title_name); !why.empty()) {
      return fail_after(out, s, *o.svg, why);
    }
  }
  if (!out.flush()) return output_failed(s, out.error());
  if (plot_to_file) {
    if (std::string why = refusal(plot_file.target(), plot_file.directory(), data, s.out_info); !why.empty()) {
      return fail(s, *o.svg, why);
    }
    if (std::string why = plot_file.commit(); !why.empty()) {
      return fail(s, *o.svg, "cannot rename the plot into place: " + why);
    }
    if (std::string why = plot_file.sync_directory(); !why.empty()) {
      return fail(s, *o.svg, "the plot is in place, but its directory cannot be synced: " + why);
    }
  }
  return ExitOk;
}

}  // namespace dtaview
