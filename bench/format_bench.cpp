// Micro-benchmarks of the program's hot paths: FormatScientific at 15 digits against the
// C library's "%.14Le" on the same extended values, the random source, the model curve,
// and BuildSamples (the whole run sequence in-process, without its I/O).
//
// Built twice from this file (see CMakeLists.txt):
//   format_bench     the fake platform (tests/fake_platform.cpp): SeedFromClock reads a
//                    scripted clock, and the x87 control word is only a variable;
//   format_bench_hw  the real platform binding: FormatScientific executes the control
//                    word save/mask/restore it does in production, and SeedFromClock
//                    reads the real clock (clock_gettime + localtime_r).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/runtime_state.h" // x87::RunControl: the control word the run executes with
#include "synthesis/format_scientific.h"
#include "synthesis/run_state.h" // SamplesPerRun
#include "synthesis/synthesis.h"

#ifndef GENDATA_BENCH_REAL_PLATFORM
#define GENDATA_BENCH_REAL_PLATFORM 0
#endif
#if !GENDATA_BENCH_REAL_PLATFORM
#include "tests/fake_platform.h"
#endif

namespace {

// The report's field: 23 characters, so 15 significant digits.
constexpr int ReportDigits = 15;
constexpr int ReportFieldLength = ReportDigits + 8;

// Values per set; a power of two so the index wraps with a mask. Large enough that the
// branch predictor cannot learn the sequence, small enough to stay in L1/L2.
constexpr size_t SetSize = 4096;
static_assert((SetSize & (SetSize - 1)) == 0);

// Puts the run's x87 control word in force for a scope (the program calls
// FormatScientific under it, and a change of control word costs far more than reloading
// the same one), and puts the previous word back afterwards.
class RunControlWord {
public:
  RunControlWord() {
    __asm__ volatile("fnstcw %0" : "=m"(saved_));
    const uint16_t run = x87::RunControl;
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(run));
  }
  ~RunControlWord() { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(saved_)); }
  RunControlWord(const RunControlWord&) = delete;
  RunControlWord& operator=(const RunControlWord&) = delete;

private:
  uint16_t saved_;
};

// splitmix64: a fixed, reproducible stream of 64-bit patterns.
struct SplitMix64 {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1) with 53 random bits.
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
};

enum class ValueSet {
  WholeRange,   // random finite double bit patterns (subnormals included), widened
  VarianceLike, // doubles uniform in [1e-4, 1e-2], widened: the variance line
  MeanLike,     // doubles uniform in [-0.075, 0.075], widened: the expectation line
};

std::vector<Extended> MakeSet(ValueSet set) {
  SplitMix64 random{0x6E6461746131ull + static_cast<uint64_t>(set)};
  std::vector<Extended> values;
  values.reserve(SetSize);
  while (values.size() < SetSize) {
    double d = 0;
    switch (set) {
      case ValueSet::WholeRange: {
        const uint64_t bits = random.Next();
        if (((bits >> 52) & 0x7FF) == 0x7FF) continue; // infinity or NaN
        std::memcpy(&d, &bits, sizeof d);
        break;
      }
      case ValueSet::VarianceLike:
        d = 1e-4 + (1e-2 - 1e-4) * random.Uniform();
        break;
      case ValueSet::MeanLike:
        d = (2.0 * random.Uniform() - 1.0) * 0.075;
        break;
    }
    values.push_back(static_cast<Extended>(d));
  }
  return values;
}

const std::vector<Extended>& Values(ValueSet set) {
  static const std::vector<Extended> sets[] = {
      MakeSet(ValueSet::WholeRange), MakeSet(ValueSet::VarianceLike), MakeSet(ValueSet::MeanLike)};
  return sets[static_cast<int>(set)];
}

// Whether FormatScientific's text ([sign]d.<14 digits>E[+-]dddd) names the same 15
// digits, sign and decimal exponent as the C library's "%.14Le" text of the same value.
bool SameDigits(const char* ours, int ourLength, const char* library) {
  if (ourLength != ReportFieldLength) return false;
  const bool libraryNegative = library[0] == '-';
  if (libraryNegative) ++library;
  if ((ours[0] == '-') != libraryNegative) return false;
  if (ours[1] != library[0]) return false;
  if (std::memcmp(ours + 3, library + 2, ReportDigits - 1) != 0) return false;
  const char* libraryExponent = library + 2 + (ReportDigits - 1);
  if (*libraryExponent != 'e') return false;
  const long theirs = std::strtol(libraryExponent + 1, nullptr, 10);
  const long exponent = std::strtol(ours + 18, nullptr, 10);
  return theirs == exponent;
}

// Checks the set before timing: every value must take the ordinary path (a full-length
// field), or the benchmark would time something else. Reports the share of values on
// which both conversions give the same digits (they need not always agree: ours rounds
// the 18 digits of a scaled extended value, the library the exact expansion).
bool CheckSet(benchmark::State& state, const std::vector<Extended>& values) {
  size_t same = 0;
  for (Extended v : values) {
    char text[ScientificTextCapacity];
    char library[40];
    const int length = FormatScientific(v, ReportDigits, text);
    std::snprintf(library, sizeof library, "%.14Le", static_cast<long double>(v));
    if (length != ReportFieldLength) {
      state.SkipWithError("a value of the set does not give a 23-character field");
      return false;
    }
    if (SameDigits(text, length, library)) ++same;
  }
  state.counters["same_digits"] = static_cast<double>(same) / static_cast<double>(values.size());
  return true;
}

void BM_FormatScientific(benchmark::State& state, ValueSet set) {
  const std::vector<Extended>& values = Values(set);
  if (!CheckSet(state, values)) return;
  char text[ScientificTextCapacity];
  size_t i = 0;
  const RunControlWord run;
  for (auto _ : state) {
    const int length = FormatScientific(values[i++ & (SetSize - 1)], ReportDigits, text);
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_Snprintf(benchmark::State& state, ValueSet set) {
  const std::vector<Extended>& values = Values(set);
  char text[40];
  size_t i = 0;
  const RunControlWord run;
  for (auto _ : state) {
    const int length = std::snprintf(text, sizeof text, "%.14Le", static_cast<long double>(values[i++ & (SetSize - 1)]));
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK_CAPTURE(BM_FormatScientific, whole_range, ValueSet::WholeRange);
BENCHMARK_CAPTURE(BM_Snprintf, whole_range, ValueSet::WholeRange);
BENCHMARK_CAPTURE(BM_FormatScientific, variance_like, ValueSet::VarianceLike);
BENCHMARK_CAPTURE(BM_Snprintf, variance_like, ValueSet::VarianceLike);
BENCHMARK_CAPTURE(BM_FormatScientific, mean_like, ValueSet::MeanLike);
BENCHMARK_CAPTURE(BM_Snprintf, mean_like, ValueSet::MeanLike);

// What FormatScientific spends on keeping the unit from trapping: the masked section
// alone, entered from the run's control word. For a value that can raise every
// exception (an unnormal) the control word changes twice; for a normal value, which
// can raise only the (masked) precision exception, it stays and only the flags clear.
void BM_MaskedSection(benchmark::State& state) {
  const RunControlWord run;
  const auto raisable = static_cast<uint16_t>(state.range(0));
  for (auto _ : state) {
    const MaskedSection section = EnterMaskedArithmetic(raisable);
    benchmark::ClobberMemory();
    LeaveMaskedArithmetic(section);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_MaskedSection)->Arg(x87::AllExceptions)->Arg(x87::Precision);

void BM_NextUniform(benchmark::State& state) {
  RunTime.GeneratorState = 0x12345678u;
  for (auto _ : state) {
    Extended u = NextUniform();
    benchmark::DoNotOptimize(u);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_NextUniform);

// The run's grid abscissae, -10 to 10 in steps of 0.5.
void BM_ModelCurve(benchmark::State& state) {
  double grid[SamplesPerRun];
  for (int i = 0; i < SamplesPerRun; ++i) grid[i] = -10.0 + 0.5 * i;
  int i = 0;
  for (auto _ : state) {
    double y = ModelCurve(grid[i]);
    benchmark::DoNotOptimize(y);
    i = i == SamplesPerRun - 1 ? 0 : i + 1;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ModelCurve);

// Grid, seed, 41 draws and ordinates, both statistics, under the run's control word.
void BM_BuildSamples(benchmark::State& state) {
  const RunControlWord run;
#if !GENDATA_BENCH_REAL_PLATFORM
  fake::Platform& platform = fake::Reset();
  platform.clock = clock_reading::Reading{12, 34, 56, 0};
  uint8_t hundredths = 0;
#endif
  for (auto _ : state) {
#if !GENDATA_BENCH_REAL_PLATFORM
    platform.clock.hundredths = hundredths; // a new seed each run, as the clock moves on
    hundredths = hundredths == 99 ? 0 : static_cast<uint8_t>(hundredths + 1);
#endif
    BuildSamples();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
#if GENDATA_BENCH_REAL_PLATFORM
BENCHMARK(BM_BuildSamples)->Name("BM_BuildSamples/real_clock");
#else
BENCHMARK(BM_BuildSamples)->Name("BM_BuildSamples/fake_clock");
#endif

} // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("platform_binding", GENDATA_BENCH_REAL_PLATFORM ? "real" : "fake");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
