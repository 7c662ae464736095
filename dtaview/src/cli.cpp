#include "src/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "src/records.h"
#include "src/seed.h"
#include "src/svg_plot.h"
#include "src/text_output.h"

#ifndef DTAVIEW_VERSION
#error "the build defines DTAVIEW_VERSION"
#endif

namespace dtaview {

namespace {

constexpr const char* Usage =
    "usage: dtaview [--csv] [--svg OUT.svg] [FILE]\n"
    "       dtaview --seed [FILE]\n";

constexpr const char* Help =
    "usage: dtaview [--csv] [--svg OUT.svg] [FILE]\n"
    "       dtaview --seed [FILE]\n"
    "Check a data file of 16-byte records (x, then y, little-endian binary64) and show\n"
    "each record against the model arctan(x / 0.1), with the mean and population\n"
    "variance of the relative errors y / model - 1.\n"
    "\n"
    "  FILE           the data file (default TEST.DTA)\n"
    "  --csv          print the records as CSV (x,y) instead of the table\n"
    "  --svg OUT.svg  also write a plot of the records over the model to OUT.svg\n"
    "  --seed         print the clock reading of the gendata run that wrote FILE, that\n"
    "                 run's report, and the command that writes FILE again\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Records are numbered from 1. Exit status: 0 success, 1 bad or unreadable input or\n"
    "an output that cannot be written, 2 wrong usage.\n";

RunResult usage_error(const std::string& what) {
  return {ExitUsage, "", "dtaview: " + what + "\n" + Usage};
}

RunResult failure(const std::string& path, const std::string& what) {
  return {ExitFailure, "", "dtaview: " + path + ": " + what + "\n"};
}

struct Options {
  bool csv = false;
  bool seed = false;
  std::optional<std::string> svg;
  std::optional<std::string> file;
};

// Writes through a file beside the target and renames it over, so a failed write leaves
// neither a truncated plot nor a damaged earlier file. Empty on success.
std::string write_whole_file(const std::string& path, const std::string& text) {
  const std::string temp = path + ".dtaview-tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return std::string("cannot create: ") + std::strerror(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int write_errno = errno;
  const bool closed = std::fclose(f) == 0;
  const int close_errno = errno;
  if (!written || !closed) {
    std::remove(temp.c_str());
    return std::string("write error: ") + std::strerror(written ? close_errno : write_errno);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int rename_errno = errno;
    std::remove(temp.c_str());
    return std::string("cannot create: ") + std::strerror(rename_errno);
  }
  return {};
}

}  // namespace

RunResult run(const std::vector<std::string>& args) {
  Options o;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && (a == "--help" || a == "-h")) {
      return {ExitOk, Help, ""};
    } else if (!options_done && a == "--version") {
      return {ExitOk, std::string("dtaview ") + DTAVIEW_VERSION + "\n", ""};
    } else if (!options_done && a == "--csv") {
      o.csv = true;
    } else if (!options_done && a == "--seed") {
      o.seed = true;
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
      return usage_error("unknown option '" + a + "'");
    } else if (o.file) {
      return usage_error("more than one data file ('" + *o.file + "', '" + a + "')");
    } else {
      o.file = a;
    }
  }
  const std::string path = o.file.value_or("TEST.DTA");

  if (o.seed) {
    if (o.csv || o.svg) return usage_error("--seed cannot be combined with --csv or --svg");
    const SeedAnswer answer = answer_seed(path);
    if (!answer.ok()) return failure(path, answer.error);
    return {ExitOk, answer.out, ""};
  }

  const FileImage image = read_file(path);
  if (!image.ok()) return failure(path, image.error);
  const Decoded decoded = decode_records(image.bytes);
  if (!decoded.ok()) return failure(path, decoded.error);

  RunResult result;
  result.out = o.csv ? format_csv(decoded.records) : format_table(decoded.records);
  if (o.svg) {
    std::error_code ec;
    if (std::filesystem::equivalent(path, *o.svg, ec)) {
      return failure(*o.svg, "is the data file itself; not overwriting it with the plot");
    }
    if (std::string why = write_whole_file(*o.svg, render_svg(decoded.records, path));
        !why.empty()) {
      return failure(*o.svg, why);
    }
  }
  return result;
}

}  // namespace dtaview
