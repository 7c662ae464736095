// dtaview --strd: the certification in process (a gendata file, a file of 1000 records,
// one decided at a higher precision), its global search over b2 alone (a gendata file,
// and 200 readings spread over the day), its double-double building blocks (an
// arctangent, a decision of the digits) beside the same in 128-bit numbers, the whole
// text, and the whole command beside dtaview --seed on the same gendata file. After the
// benchmarks, the two commands run in alternation and their medians are compared with
// the target: --strd within 1.5 times
// --seed. Exits 1 when the target is missed.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "certify/bounded_arctangent.h"
#include "certify/bounded_rounding.h"
#include "certify/certify.h"
#include "certify/precision.h"
#include "certify/rounding.h"
#include "certify/search.h"
#include "src/records.h"
#include "replay/seed.h"
#include "certify/layout/strd.h"
#include "tests/whole_file.h"

// main writes one replayed run to a data file, and each spawned command reads it, so the file must
// exist before the command benchmarks start and stay until the last timed run. The three
// certification benchmarks work on columns in memory and share certify_bench as their timed loop.
// run_once supplies the times both for the BM_WholeCommand captures and for main's closing
// comparison, which runs separately from the library's measurements.
extern char** environ;

namespace {

constexpr std::uint32_t Seed = 0x384E0C22u;  // 12:34:56.78
constexpr const char* BenchDataFile = "strd_bench.dta";

struct Columns {
  std::vector<double> x, y;
};

Columns gendata_columns(std::uint32_t seed = Seed) {
  const std::string file = dtaview::replay_run(seed).data_file;
  Columns c;
  for (const dtaview::Record& r :
       dtaview::decode_records({reinterpret_cast<const unsigned char*>(file.data()), file.size()}).records) {
    c.x.push_back(r.x);
    c.y.push_back(r.y);
  }
  return c;
}

void certify_bench(benchmark::State& state, const Columns& c) {
  for (auto _ : state) {
    const dtaview::Certification found = dtaview::certify(c.x, c.y);
    if (!found.fit) state.SkipWithError(found.error.c_str());
    benchmark::DoNotOptimize(found);
  }
  // Items are records, so the reported rate is records per second and files of different lengths
  // can be compared.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.x.size()));
}

void BM_CertifyGendataFile(benchmark::State& state) { certify_bench(state, gendata_columns()); }
BENCHMARK(BM_CertifyGendataFile)->Unit(benchmark::kMillisecond);

void BM_CertifyThousandRecords(benchmark::State& state) {
  Columns c;
  for (int i = 0; i < 1000; ++i) {
    c.x.push_back(-10 + 0.02 * i);
    // The sine varies y by up to 5% of the model without a random source, so every run certifies
    // the same data.
    c.y.push_back(std::atan(c.x.back() / 0.1) * (1 + 0.05 * std::sin(7.0 * i)));
  }
  certify_bench(state, c);
}
BENCHMARK(BM_CertifyThousandRecords)->Unit(benchmark::kMillisecond);

// b1 within 10^-16 of a rounding boundary: the first precision, then the second.
void BM_CertifyNearABoundary(benchmark::State& state) {
  Columns c;
  for (int i = -20; i <= 20; ++i) {
    // Dividing by 2.0 keeps the halves: x runs from -10 to 10 in steps of 0.5, where integer
    // division would give repeated values.
    c.x.push_back(i / 2.0);
    // The final 5 puts b1 halfway between the eleven-digit values 1.2345678901 and 1.2345678902.
    c.y.push_back(1.23456789015 * std::atan(c.x.back() / 0.1));
  }
  certify_bench(state, c);
}
BENCHMARK(BM_CertifyNearABoundary)->Unit(benchmark::kMillisecond);

// One arctangent of a value with an error bound in double-double, beside one of Boost's
// at 128 bits, over the arguments of a gendata fit (x / b2, b2 near 0.1): a call per
// iteration.
std::vector<dtaview::certified::Bounded> arctangent_arguments() {
  std::vector<dtaview::certified::Bounded> z;
  for (int i = -20; i <= 20; ++i) z.push_back({{i / 2.0 / 0.10234, 0}, 0x1p-90});
  return z;
}

void BM_BoundedArctangent(benchmark::State& state) {
  const std::vector<dtaview::certified::Bounded> z = arctangent_arguments();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dtaview::certified::arctangent(z[i]));
    i = i + 1 == z.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_BoundedArctangent);

void BM_Cpp128Arctangent(benchmark::State& state) {
  std::vector<dtaview::certified::Real<128>> z;
  for (const dtaview::certified::Bounded& b : arctangent_arguments()) z.emplace_back(b.value.hi);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(atan(z[i]));
    i = i + 1 == z.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_Cpp128Arctangent);

// One decision of a value's 11 digits (guard 4, as the first precision's) and nearest
// double, for values of a fit's size with radii of 10^-25 of them: a call per iteration.
void BM_BoundedDecide(benchmark::State& state) {
  std::vector<dtaview::certified::Bounded> v;
  for (const double x : {1.5707963267948966, -0.10234567890123, 2.2183906251e-3, 8.25e+7, 3.3e-12, 0.70833}) {
    v.push_back({{x, x * 0x1p-60}, std::fabs(x) * 1e-25});
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dtaview::certified::decide(v[i], 11, 4));
    i = i + 1 == v.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_BoundedDecide);

// The same through a 128-bit number's expansion, as the multiprecision levels decide.
void BM_Cpp128Decide(benchmark::State& state) {
  std::vector<dtaview::certified::Real<128>> v;
  for (const double x : {1.5707963267948966, -0.10234567890123, 2.2183906251e-3, 8.25e+7, 3.3e-12, 0.70833}) {
    v.push_back(dtaview::certified::Real<128>(x) * (1 + dtaview::certified::Real<128>(0x1p-60)));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dtaview::round_scientific(v[i].str(11 + 4 + 8, std::ios_base::scientific), 11, 4));
    benchmark::DoNotOptimize(dtaview::certified::nearest_double(v[i]));
    i = i + 1 == v.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_Cpp128Decide);
// The search alone, on each of `files`' records in turn: one iteration is one search.
void search_bench(benchmark::State& state, const std::vector<Columns>& files) {
  namespace certified = dtaview::certified;
  std::vector<certified::Grouping> groupings;
  for (const Columns& c : files) groupings.push_back(certified::group_records(c.x, c.y));
  std::size_t next = 0;
  for (auto _ : state) {
    certified::Budget budget(nullptr);
    const certified::Search found = certified::search(groupings[next], budget);
    if (found.kind != certified::Search::Kind::Basins) state.SkipWithError(found.reason.c_str());
    benchmark::DoNotOptimize(found);
    next = (next + 1) % groupings.size();
  }
}

void BM_SearchGendataFile(benchmark::State& state) { search_bench(state, {gendata_columns()}); }
BENCHMARK(BM_SearchGendataFile)->Unit(benchmark::kMicrosecond);

// Readings 7 minutes 12 seconds apart, from 00:02:03.45 on.
void BM_SearchReadingsOfTheDay(benchmark::State& state) {
  std::vector<Columns> files;
  for (long k = 0; k < 200; ++k) {
    files.push_back(gendata_columns(clock_reading::SeedOf(clock_reading::AtIndex(12'345 + k * 43'200))));
  }
  search_bench(state, files);
}
BENCHMARK(BM_SearchReadingsOfTheDay)->Unit(benchmark::kMicrosecond);

void BM_StrdText(benchmark::State& state) {
  const Columns c = gendata_columns();
  const clock_reading::Reading reading = clock_reading::OfSeed(Seed);
  for (auto _ : state) benchmark::DoNotOptimize(dtaview::strd_text(c.x, c.y, "TEST.DTA", reading));
}
BENCHMARK(BM_StrdText)->Unit(benchmark::kMillisecond);

// One run of the real binary on the data file, standard output to /dev/null; seconds.
double run_once(const char* option) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(DTAVIEW_BINARY), const_cast<char*>(option), const_cast<char*>(BenchDataFile),
                  nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 0;
  // The order matters: pid is valid only after a successful spawn, and status can be examined only
  // after waitpid has filled it.
  if (posix_spawn(&pid, DTAVIEW_BINARY, &actions, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "strd_bench: dtaview %s %s failed\n", option, BenchDataFile);
    std::exit(2);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return seconds;
}

void BM_WholeCommand(benchmark::State& state, const char* option) {
  // The measured time is handed over by hand, which UseManualTime in the registrations requires.
  for (auto _ : state) state.SetIterationTime(run_once(option));
}
BENCHMARK_CAPTURE(BM_WholeCommand, seed, "--seed")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeCommand, strd, "--strd")->UseManualTime()->Unit(benchmark::kMillisecond);

// Takes a copy, so sorting leaves the caller's order alone; v must not be empty. An even count
// averages the middle two: 1, 2, 3, 4 gives 2.5.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string file = dtaview::replay_run(Seed).data_file;
  std::FILE* f = std::fopen(BenchDataFile, "wb");
  if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "strd_bench: cannot write %s\n", BenchDataFile);
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::vector<double> seed, strd;
  for (int round = 0; round < 200; ++round) {
    if (round % 2 == 0) {
      seed.push_back(run_once("--seed"));
      strd.push_back(run_once("--strd"));
    } else {
      strd.push_back(run_once("--strd"));
      seed.push_back(run_once("--seed"));
    }
  }
  std::remove(BenchDataFile);
  const double ratio = median(strd) / median(seed);
  constexpr double Target = 1.5;
  std::printf("whole command, median of 200 in alternation: --seed %.2f ms, --strd %.2f ms, ratio %.2f "
              "(target <= %.1f): %s\n",
              median(seed) * 1e3, median(strd) * 1e3, ratio, Target, ratio <= Target ? "PASS" : "FAIL");
  return ratio <= Target ? 0 : 1;
}
