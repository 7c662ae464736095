// The real gendata of this build run at a chosen clock reading (GENDATA_CLOCK): the one
// way the C++ tests that run it at a reading build that command, and a whole run of it in
// a sandbox of its own.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process_runner.h"
#include "tests/support/sandbox.h"

namespace support {

// This build's gendata.
extern const char* const GendataPath;

// The environment entry that runs gendata at `reading`: GENDATA_CLOCK=<reading>.
std::string ClockEntry(const std::string& reading);

// `GENDATA_CLOCK=<reading> gendata` in `directory`: its environment is `environment`
// without any GENDATA_CLOCK entry of its own, then ClockEntry(reading), so the reading
// decides; everything else is Command's default (standard output a file at outputPath,
// which the caller gives).
Command GendataAt(const std::string& reading, const std::string& directory,
                  std::vector<std::string> environment = {});

// GendataAt(reading) with nothing else in its environment, run to its end in a fresh
// sandbox with standard output `output` (a File goes to the sandbox's outputPath and is
// read back): its outcome, TEST.DTA and the working directory's entries.
RunResult RunGendataAt(const std::string& reading, Output output = Output::Pipe);

} // namespace support
