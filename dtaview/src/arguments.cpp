#include "src/arguments.h"

#include <cstddef>

#include "model/gendata_model.h"
#include "src/quoting.h"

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
    "each record against the model " DTAVIEW_MODEL_TEXT ", with the mean and population\n"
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

Arguments usage_error(const std::string& what) {
  return {std::nullopt, ExitUsage, "", "dtaview: " + what + "\n" + Usage};
}

// --svg NAME or --svg=NAME at args[i]; i moves past a separate NAME. None when taken,
// else the usage error.
std::optional<Arguments> take_svg(const std::vector<std::string>& args, std::size_t& i, Options& o) {
  if (o.svg) return usage_error("--svg given more than once");
  if (args[i] == "--svg") {
    if (i + 1 == args.size()) return usage_error("--svg needs an output file name");
    o.svg = args[++i];
  } else {
    o.svg = args[i].substr(std::string_view("--svg=").size());
  }
  if (o.svg->empty()) return usage_error("--svg needs an output file name");
  return std::nullopt;
}

// The option at args[i] (a word of two or more bytes starting with '-', before any
// "--"): none when taken into o, else what the run ends with at once.
std::optional<Arguments> take_option(const std::vector<std::string>& args, std::size_t& i, Options& o) {
  const std::string& a = args[i];
  if (a == "--help" || a == "-h") return Arguments{std::nullopt, ExitOk, Help, ""};
  if (a == "--version") return Arguments{std::nullopt, ExitOk, std::string("dtaview ") + DTAVIEW_VERSION + "\n", ""};
  if (a == "--svg" || a.starts_with("--svg=")) return take_svg(args, i, o);
  if (a == "--csv") {
    o.csv = true;
  } else if (a == "--seed") {
    o.seed = true;
  } else if (a == "--strd") {
    o.strd = true;
  } else {
    return usage_error("unknown option " + quote_always(a));
  }
  return std::nullopt;
}

// The modes no run may combine, judged once every argument is in.
Arguments checked(const Options& o) {
  if (o.seed && (o.csv || o.svg)) return usage_error("--seed cannot be combined with --csv or --svg");
  if (o.csv && o.svg == StandardStream) return usage_error("--csv and --svg - would both write to standard output");
  if (o.strd && (o.csv || o.svg || o.seed)) return usage_error("--strd cannot be combined with --csv, --svg or --seed");
  return {o, ExitOk, "", ""};
}

}  // namespace

// Options are taken in any order until "--"; after it every word is the data file. A
// lone "-" is the data file too.
Arguments parse_arguments(const std::vector<std::string>& args) {
  Options o;
  std::optional<std::string> file;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && a.size() > 1 && a[0] == '-') {
      if (std::optional<Arguments> end = take_option(args, i, o)) return *end;
    } else if (file) {
      return usage_error("more than one data file (" + quote_always(*file) + ", " + quote_always(a) + ")");
    } else {
      file = a;
    }
  }
  if (file) o.file = *file;
  return checked(o);
}

}  // namespace dtaview
