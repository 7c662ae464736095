// The whole program apart from the process: arguments in, text to each standard stream
// and an exit status out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/arguments.h"
#include "src/exit_status.h"
#include "src/output_buffer.h"
#include "src/platform/platform.h"

namespace dtaview {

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
