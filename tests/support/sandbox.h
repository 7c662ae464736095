// A fresh working directory for the runs of one test, and what a run left there: the
// suite's one sandbox, which the end-to-end tests (tests/e2e) and the Windows tests
// (tests/windows) start their programs in, each with its own way of building the command.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dtaview/src/records.h"
#include "tests/support/process_runner.h"

namespace support {

// The data file's layout, as the viewer decodes it.
using dtaview::Record;
inline constexpr size_t RecordSize = dtaview::RecordSize;
inline constexpr size_t RecordCount = 41;
inline constexpr size_t DataFileSize = RecordSize * RecordCount; // 656

// Records as (x, y) pairs; the size must be a multiple of 16 (else a failure of the
// current test, and the whole records alone).
std::vector<Record> Records(const std::string& bytes);

struct RunResult {
  Outcome process;
  std::optional<std::string> dataFile; // TEST.DTA's bytes, when it is a regular file
  std::vector<std::string> files;      // the working directory's entries, sorted
  std::string trace;                   // the log at tracePath(), when the run wrote one
};

// Who owns the working directory (and may search the root above it).
enum class WorkOwner {
  Caller,
  Nobody, // nobody:nogroup, for runs as that user; the caller must be root
};

// root/work is the working directory (TEST.DTA lives there); root/stdout and
// root/strace.log sit beside it, out of the run's own listing. Everything is removed
// when the object goes.
class Sandbox {
 public:
  explicit Sandbox(WorkOwner owner = WorkOwner::Caller);
  const std::string& root() const { return root_.path(); }
  std::string directory() const { return root() + "/work"; }
  std::string dataFilePath() const { return directory() + "/TEST.DTA"; }
  std::string outputPath() const { return root() + "/stdout"; }
  std::string tracePath() const { return root() + "/strace.log"; }

  // Runs `command` (its directory set to directory()) through the runner and collects
  // TEST.DTA, the directory's entries and the trace; a run that timed out fails the
  // current test.
  RunResult Start(Command command, const std::function<void(pid_t)>& whileRunning = {}) const;

  // Lets any user search the root (the working directory's owner aside).
  void OpenRoot() const;

 private:
  TempDirectory root_;
};

} // namespace support
