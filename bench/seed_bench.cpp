// dtaview --seed: the cost of one answer, in process. A file gendata wrote is answered
// with one replay of the run (the nearest candidate is the one); a file no reading gives
// costs a replay per candidate. answer_seed adds the answer's text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>

#include "replay/seed.h"

namespace {

constexpr std::uint32_t Seed = 0x384E0C22u;  // 12:34:56.78

std::span<const unsigned char> bytes_of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

void BM_ReplayRun(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(dtaview::replay_run(Seed));
}
BENCHMARK(BM_ReplayRun);

void BM_FindSeed(benchmark::State& state) {
  const std::string file = dtaview::replay_run(Seed).data_file;
  for (auto _ : state) {
    const dtaview::SeedFinding found = dtaview::find_seed(bytes_of(file));
    if (!found.reading) state.SkipWithError("no reading found");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindSeed);

// The last record's y changed: every candidate replayed, none matches.
void BM_FindSeedRefused(benchmark::State& state) {
  std::string file = dtaview::replay_run(Seed).data_file;
  file.back() = static_cast<char>(file.back() ^ 1);
  for (auto _ : state) {
    const dtaview::SeedFinding found = dtaview::find_seed(bytes_of(file));
    if (found.reading) state.SkipWithError("a reading found for an edited file");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindSeedRefused);

// The whole answer to --seed from the file's first bytes (which the command line reads).
void BM_AnswerSeed(benchmark::State& state) {
  const std::string file = dtaview::replay_run(Seed).data_file;
  for (auto _ : state) {
    const dtaview::SeedAnswer answer = dtaview::answer_seed(bytes_of(file));
    if (!answer.ok()) state.SkipWithError(answer.error.c_str());
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_AnswerSeed);

}  // namespace

BENCHMARK_MAIN();
