// The whole program apart from the process: arguments in, text to each standard stream
// and an exit status out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/output_buffer.h"
#include "src/platform.h"

namespace dtaview {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;  // bad or unreadable input, a file that cannot be written
inline constexpr int ExitUsage = 2;

struct Options {
  bool csv = false;
  bool seed = false;
  bool strd = false;
  std::optional<std::string> svg;  // "-": standard output, which then takes the plot alone
  std::string file = "TEST.DTA";   // "-": standard input
};

// Either options to run with, or what to print and the status to end with at once
// (help, version, a usage error).
struct Arguments {
  std::optional<Options> options;
  int status = ExitOk;
  std::string out;
  std::string err;
};
Arguments parse_arguments(const std::vector<std::string>& args);

// Where a run's text goes. out_info is what standard output is (none when it was
// closed): the data file and the plot must not be that file.
struct Streams {
  ByteSink& out;
  ByteSink& err;
  std::optional<platform::FileInfo> out_info;
};

// args excludes the program name. Output is held back until a run has built 1 MiB of
// it: a smaller run that fails prints nothing. The --svg file is put in place last,
// after standard output has been written in full, with the mode of the file it
// replaces, synced before and after the rename, and never left half-written.
int run(const std::vector<std::string>& args, const Streams& streams);

}  // namespace dtaview
