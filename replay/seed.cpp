#include "replay/seed.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/runtime.h"
#include "model/gendata_model.h"
#include "replay/binding/replay_platform.h"
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"

namespace dtaview {

namespace {

static_assert(GendataRecordCount == SamplesPerRun && GendataRecordSize == sizeof(SamplePoint),
              "seed.h spells gendata's file as the program writes it");
constexpr std::size_t RecordSize = GendataRecordSize;

// The uniform of a draw is the new state with its top bit inverted, over 2^32.
constexpr std::uint32_t TopBit = 0x80000000u;

// How far the candidates reach on either side of the draw the first y points at. The
// estimate below is off by far less than a draw for any y gendata writes, so the nearest
// draw is the one; the neighbours are a margin, a replay each, and only ever replayed
// for a file that no reading gives.
constexpr int CandidateReach = 1;

std::string seed_text(std::uint32_t seed) { return clock_reading::SeedTextOf(seed).c_str(); }
std::string reading_text(clock_reading::Reading reading) { return clock_reading::TextOf(reading).c_str(); }

// ModelCurve(-10), the model at the first record, from the core.
double first_model() {
  static const double value = [] {
    const replay::Session session(clock_reading::Reading{});
    return ModelCurve(-10.0);
  }();
  return value;
}

// The draws (uniform numerators, 0 .. 2^32 - 1) that can give the first record's y,
// nearest first. y = f + f * e, e = (k / 2^31 - 1) * ErrorBound, so k comes back
// as (y / f - 1) / ErrorBound * 2^31 + 2^31; one draw moves y by |f| * 3.5e-11, some 250 000 of
// its units in the last place, so neighbouring draws never give the same y. Over a
// million draws across the whole range the estimate was never off by more than 6e-6.
std::vector<std::uint32_t> candidate_draws(double y) {
  constexpr double Scale = 2147483648.0;  // 2^31
  const double k = ((y / first_model() - 1.0) / ErrorBound + 1.0) * Scale;
  std::vector<std::uint32_t> draws;
  // Also false for a NaN.
  if (!(k > -CandidateReach - 1 && k < 2 * Scale + CandidateReach)) return draws;
  const long long nearest = std::llround(k);
  for (int step = 0; step <= 2 * CandidateReach; ++step) {
    // 0, -1, +1, -2, +2, ...
    const long long draw = nearest + (step % 2 == 0 ? step / 2 : -(step + 1) / 2);
    if (draw >= 0 && draw <= static_cast<long long>(2 * Scale - 1)) {
      draws.push_back(static_cast<std::uint32_t>(draw));
    }
  }
  return draws;
}

// Where `actual` first differs from `expected` (a missing or an extra byte counts), or
// npos when they are the same.
std::size_t first_difference(const std::string& expected, std::span<const unsigned char> actual) {
  const std::size_t common = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (static_cast<unsigned char>(expected[i]) != actual[i]) return i;
  }
  return expected.size() == actual.size() ? std::string::npos : common;
}

std::string record_name(std::size_t at) {
  return "record " + std::to_string(at / RecordSize + 1) + " (counting from 1)";
}

std::string size_clause(std::size_t size) {
  return "the file is " + std::to_string(size) + " bytes, gendata writes " +
         std::to_string(GendataFileSize);
}

// Why the closest run (from `seed`, first differing at byte `at`) is not this file.
std::string disagreement(std::size_t at, std::uint32_t seed, std::size_t file_size) {
  if (at >= GendataFileSize) {
    return record_name(at) + " should not be there: gendata writes " +
           std::to_string(GendataRecordCount) + " records (" + std::to_string(GendataFileSize) +
           " bytes)";
  }
  if (at >= file_size) {
    return record_name(at) + (file_size % RecordSize == 0 ? " is missing: " : " is incomplete: ") +
           size_clause(file_size);
  }
  return record_name(at) + ": " + (at % RecordSize < 8 ? "x" : "y") +
         " differs from the closest run's (generator seed " + seed_text(seed) + ")";
}

SeedFinding no_reading(const std::string& why) {
  SeedFinding finding;
  finding.error = "no clock reading gives this file: " + why;
  return finding;
}

}  // namespace

ReplayedRun replay_run(clock_reading::Reading reading) { return replay_run(clock_reading::SeedOf(reading)); }

ReplayedRun replay_run(std::uint32_t seed) {
  const replay::Session session(clock_reading::OfSeed(seed));
  int status = -1;
  try {
    // A fresh process: the program's state at zero, then its own start-up and run.
    ClearRunState();
    Startup();
    RunSequence();
  } catch (const replay::RunEnded& end) {
    status = end.status;
  }
  return {status, session.capture().standard_output, session.capture().data_file, Program.Variance, Program.Expectation};
}

SeedFinding find_seed(std::span<const unsigned char> bytes) {
  if (bytes.empty()) {
    return no_reading("it is empty, gendata writes " + std::to_string(GendataFileSize) + " bytes");
  }
  if (bytes.size() < RecordSize) {
    return no_reading(record_name(0) + " is incomplete: " + size_clause(bytes.size()));
  }
  const std::vector<std::uint32_t> draws = candidate_draws(FromLittleEndian(&bytes[8]));
  if (draws.empty()) {
    return no_reading(record_name(0) + ": no draw of the generator gives its y");
  }

  // The closest run: the one that agrees with the file longest; the nearer draw on a tie.
  std::size_t closest_at = 0;
  std::uint32_t closest_seed = 0;
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const std::uint32_t seed = GeneratorStateBefore(draws[i] ^ TopBit);
    const ReplayedRun run = replay_run(seed);
    if (run.status != 0 || run.report.size() != std::size_t{ReportSize} ||
        run.data_file.size() != GendataFileSize) {
      // The run has no input that could make it fail; should it ever, nothing of it counts.
      return no_reading("the replay of generator seed " + seed_text(seed) + " ended with status " +
                        std::to_string(run.status));
    }
    const std::size_t at = first_difference(run.data_file, bytes);
    if (at == std::string::npos) {
      // No other draw gives this first y: this is the only run that writes the file.
      const clock_reading::Reading fields = clock_reading::OfSeed(seed);
      const clock_reading::FieldList list = clock_reading::FieldsOf(fields);
      if (const clock_reading::Field* field = clock_reading::FirstOutOfRange(list); field != nullptr) {
        return no_reading("it is the run from generator seed " + seed_text(seed) + ", which is no clock reading (" +
                          field->name + " " + std::to_string(field->value) + ")");
      }
      SeedFinding found;
      found.reading = fields;
      found.seed = seed;
      found.report = run.report;
      return found;
    }
    if (i == 0 || at > closest_at) {
      closest_at = at;
      closest_seed = seed;
    }
  }
  return no_reading(disagreement(closest_at, closest_seed, bytes.size()));
}

std::string reproduce_command(clock_reading::Reading reading, ShellForm form) {
  const std::string setting = "GENDATA_CLOCK=" + reading_text(reading);
  switch (form) {
    case ShellForm::cmd:
      return "cmd /c \"set " + setting + "&& gendata\"";
    case ShellForm::posix:
      break;
  }
  return setting + " gendata";
}

std::string format_seed_answer(const SeedFinding& found, ShellForm form) {
  return "clock reading: " + reading_text(*found.reading) + " (generator seed " + seed_text(found.seed) +
         ")\n" + found.report + "reproduce with: " + reproduce_command(*found.reading, form) + "\n";
}

SeedAnswer answer_seed(std::span<const unsigned char> head) {
  SeedAnswer answer;
  const SeedFinding found = find_seed(head);
  if (found.reading) {
    answer.out = format_seed_answer(found);
  } else {
    answer.error = found.error;
  }
  return answer;
}

}  // namespace dtaview
