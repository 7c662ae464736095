// The command line: the options a run takes, or what to print at once instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/exit_status.h"

namespace dtaview {

// As the data file, standard input; as the plot, standard output.
inline constexpr std::string_view StandardStream = "-";

struct Options {
  bool csv = false;
  bool seed = false;
  bool strd = false;
  std::optional<std::string> svg;  // "-": standard output, which then takes the plot alone
  std::string file = "TEST.DTA";   // "-": standard input
};

// Either options to run with, or what to print and the status to end with at once
// (help, version, a usage error: its one message line, then the usage lines).
struct Arguments {
  std::optional<Options> options;
  int status = ExitOk;
  std::string out;
  std::string err;
};
// args excludes the program name. Options given are never a combination refused: an
// empty plot name, --seed with --csv or --svg, --csv with the plot on standard output,
// --strd with any other mode.
Arguments parse_arguments(const std::vector<std::string>& args);

}  // namespace dtaview
