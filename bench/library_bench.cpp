// The library against the program: one data set in process (gendata::dataset), the
// reading of a file (gendata::find_reading), and one gendata process at a pinned
// reading with its TEST.DTA read back, the way a test suite without the library gets a
// data set. Calls on several threads at once. Memory: the peak resident size after 10^4
// calls and after 10^6.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "gendata/gendata.h"

namespace {

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_DataSetInProcess(benchmark::State& state) {
  long index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gendata::dataset(index));
    index = (index + 7919) % gendata::readings;
  }
}
BENCHMARK(BM_DataSetInProcess);

void BM_FindReading(benchmark::State& state) {
  const std::string file = gendata::dataset("12:34:56.78").file;
  for (auto _ : state) benchmark::DoNotOptimize(gendata::find_reading(file));
}
BENCHMARK(BM_FindReading);

// GENDATA_CLOCK=12:34:56.78 gendata in a scratch directory, standard output to
// /dev/null, then TEST.DTA read.
void BM_GendataProcess(benchmark::State& state) {
  char directory[] = "/tmp/gendata-bench-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const std::string data_file = std::string(directory) + "/TEST.DTA";
  char entry[] = "GENDATA_CLOCK=12:34:56.78";
  char* const argv[] = {const_cast<char*>(GENDATA_BINARY), nullptr};
  char* const envp[] = {entry, nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, directory);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, GENDATA_BINARY, &actions, nullptr, argv, envp) != 0 ||
        waitpid(pid, &status, 0) != pid || status != 0) {
      state.SkipWithError("gendata did not run");
    }
    posix_spawn_file_actions_destroy(&actions);
    char bytes[gendata::file_size + 1];
    std::FILE* f = std::fopen(data_file.c_str(), "rb");
    if (f == nullptr || std::fread(bytes, 1, sizeof bytes, f) != gendata::file_size) {
      state.SkipWithError("no TEST.DTA");
    }
    if (f != nullptr) std::fclose(f);
    benchmark::DoNotOptimize(bytes);
  }
  std::remove(data_file.c_str());
  rmdir(directory);
}
BENCHMARK(BM_GendataProcess)->UseRealTime();

// Data sets and certified fits on 1, 8 and 15 threads at once, each thread through its
// own readings: items_per_second is the calls of all threads together a second of real
// time (target: 8 threads at least 5 times the one thread's).
void BM_DataSetThreads(benchmark::State& state) {
  long index = state.thread_index() * 104729L % gendata::readings;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gendata::dataset(index));
    index = (index + 7919) % gendata::readings;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataSetThreads)->Threads(1)->Threads(8)->Threads(15)->UseRealTime();

void BM_CertifyThreads(benchmark::State& state) {
  const gendata::DataSet set = gendata::dataset(4529678L + state.thread_index());
  for (auto _ : state) benchmark::DoNotOptimize(gendata::certify(set.x, set.y));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CertifyThreads)->Threads(1)->Threads(8)->Threads(15)->UseRealTime();

// 10^6 data sets, each a different reading: the peak resident size must not grow after
// the first 10^4.
void BM_MillionCallsMemory(benchmark::State& state) {
  for (auto _ : state) {
    long index = 0;
    for (long i = 0; i < 10000; ++i, index = (index + 7919) % gendata::readings) {
      benchmark::DoNotOptimize(gendata::dataset(index));
    }
    const long after_first = peak_rss_kb();
    for (long i = 10000; i < 1000000; ++i, index = (index + 7919) % gendata::readings) {
      benchmark::DoNotOptimize(gendata::dataset(index));
    }
    state.counters["peak_rss_kb_after_1e4"] = static_cast<double>(after_first);
    state.counters["peak_rss_kb_after_1e6"] = static_cast<double>(peak_rss_kb());
  }
}
BENCHMARK(BM_MillionCallsMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
