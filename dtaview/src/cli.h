// The whole program apart from the process: arguments in, exit status and the text for
// each standard stream out. Nothing reaches standard output unless the run succeeds.
#pragma once

#include <string>
#include <vector>

namespace dtaview {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;  // bad or unreadable input, a file that cannot be written
inline constexpr int ExitUsage = 2;

struct RunResult {
  int status = ExitOk;
  std::string out;
  std::string err;
};

// args excludes the program name. The only side effect is the --svg file, written
// after the input has been checked and never left half-written.
RunResult run(const std::vector<std::string>& args);

}  // namespace dtaview
