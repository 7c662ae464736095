// The real gendata binary, run once at a clock reading in a fresh directory through the
// suite's process runner: what it printed and the TEST.DTA it wrote, for the library's
// bytes to be held against.
#pragma once

#include <string>

namespace library_test {

struct ProgramRun {
  int status = -1;     // the exit status, or -1 when it did not exit normally
  std::string report;  // its standard output
  std::string errors;  // its standard error
  std::string file;    // TEST.DTA's bytes; empty when it wrote none
};

// GENDATA_CLOCK=<reading> gendata, with nothing else in its environment.
ProgramRun run_gendata(const std::string& reading);

}  // namespace library_test
