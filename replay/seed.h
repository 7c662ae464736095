// Which clock reading made a data file. The first record's y pins the generator's first
// draw to a few states; undoing one generator step from each gives a candidate seed, and
// a candidate counts only when gendata's own run sequence, replayed from it, writes
// exactly the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "runtime/reading/clock_reading.h"

namespace dtaview {

// gendata's file: a record of 16 bytes for each of the run's 41 samples. Spelled here so
// that what uses --seed does not see the program; seed.cpp asserts both against the
// program's own (SamplesPerRun, SamplePoint).
inline constexpr std::size_t GendataRecordCount = 41;
inline constexpr std::size_t GendataRecordSize = 16;
inline constexpr std::size_t GendataFileSize = GendataRecordCount * GendataRecordSize;
// Read from a file: one byte more than gendata writes, enough to tell a longer file.
inline constexpr std::size_t SeedReadLimit = GendataFileSize + 1;

// A whole gendata run replayed from `seed` by the program's own start-up and run
// sequence: its exit status, what it wrote on standard output and into its data file,
// and the variance and mean of its noise as the run state holds them at the end.
struct ReplayedRun {
  int status;
  std::string report;
  std::string data_file;
  double variance;
  double expectation;
};
ReplayedRun replay_run(std::uint32_t seed);
// The same from the seed of `reading` (clock_reading::SeedOf).
ReplayedRun replay_run(clock_reading::Reading reading);

// The reading that gives exactly `bytes` (a whole file, or its first SeedReadLimit
// bytes), with the run's report; or, in `error`, one line saying why none does, without
// the file's name.
struct SeedFinding {
  std::optional<clock_reading::Reading> reading;
  std::uint32_t seed = 0;
  std::string report;
  std::string error;
};
SeedFinding find_seed(std::span<const unsigned char> bytes);

// The shell the reproduce line is written for: a POSIX shell, or Windows' cmd, where
// `set NAME=VALUE && command` would put the space before && into VALUE and the variable
// would stay set for the rest of the console.
enum class ShellForm { posix, cmd };
#ifdef _WIN32
inline constexpr ShellForm NativeShellForm = ShellForm::cmd;
#else
inline constexpr ShellForm NativeShellForm = ShellForm::posix;
#endif

// The command that runs gendata at `reading` in the current directory and leaves the
// shell's environment as it was:
//   posix: GENDATA_CLOCK=12:34:56.78 gendata
//   cmd:   cmd /c "set GENDATA_CLOCK=12:34:56.78&& gendata"   (a child cmd holds the
//          variable; && straight after the value, which then ends without a space)
std::string reproduce_command(clock_reading::Reading reading, ShellForm form);

// What --seed prints for a found reading: its own lines end in LF, the report's two
// lines are gendata's bytes, CR LF included; the last line is the reproduce command in
// `form`.
std::string format_seed_answer(const SeedFinding& found, ShellForm form = NativeShellForm);

// --seed on a file's first SeedReadLimit bytes (all of them when it is shorter): the
// text for standard output, or one line saying what went wrong (without the file's name).
struct SeedAnswer {
  std::string out;
  std::string error;
  bool ok() const { return error.empty(); }
};
SeedAnswer answer_seed(std::span<const unsigned char> head);

}  // namespace dtaview
