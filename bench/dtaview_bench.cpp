// dtaview's speed and memory: the number text, the record path in process, and the real
// binary on files of 10^5, 10^6 and 10^7 records (records per second and peak resident
// memory, read from the child's resource usage).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/record_source.h"
#include "src/output_buffer.h"
#include "src/plot_points.h"
#include "src/records.h"
#include "src/svg_plot.h"
#include "src/text_output.h"

namespace {

using namespace dtaview;
using bench::Source;

class NullSink : public ByteSink {
 public:
  std::string write(std::span<const char> bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return {};
  }
};

void BM_ScientificToChars(benchmark::State& state) {
  Source source;
  char buffer[NumberRoom];
  for (auto _ : state) benchmark::DoNotOptimize(put_scientific(buffer, source.next().y));
}
BENCHMARK(BM_ScientificToChars);

// What the table used before: C's %.14E.
void BM_ScientificPrintf(benchmark::State& state) {
  Source source;
  char buffer[64];
  for (auto _ : state) benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.14E", source.next().y));
}
BENCHMARK(BM_ScientificPrintf);

// A table or CSV row for each record, into a sink that drops them.
template <class Writer>
void BM_Rows(benchmark::State& state) {
  Source source;
  NullSink sink;
  OutputBuffer out(sink, 0, 1 << 16);
  Writer writer(out);
  for (auto _ : state) writer.row(source.next());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_Rows, TableWriter);
BENCHMARK_TEMPLATE(BM_Rows, CsvWriter);

// Gathering points for the plot: below the cap every record is kept; far past it the
// thinning is on.
void BM_PlotPointsAdd(benchmark::State& state) {
  Source source;
  PlotPoints points;
  for (auto _ : state) points.add(source.next());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlotPointsAdd);

void BM_RenderThinnedPlot(benchmark::State& state) {
  Source source;
  PlotPoints points;
  for (int i = 0; i < 1'000'000; ++i) points.add(source.next());
  NullSink sink;
  for (auto _ : state) {
    OutputBuffer out(sink, 0, 1 << 16);
    render_svg(points, "bench.dta", out);
    out.flush();
  }
  state.counters["points"] = static_cast<double>(points.drawn().size());
}
BENCHMARK(BM_RenderThinnedPlot)->Unit(benchmark::kMillisecond);

// A scratch directory for the data files, removed at the end.
struct ScratchDir {
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dtaview-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

// A data file of n records, made once per size.
const std::string& data_file(std::int64_t n) {
  static ScratchDir dir;
  static std::vector<std::pair<std::int64_t, std::string>> made;
  for (const auto& [size, path] : made) {
    if (size == n) return path;
  }
  const std::string path = (dir.path / ("records-" + std::to_string(n) + ".dta")).string();
  std::ofstream f(path, std::ios::binary);
  Source source;
  std::vector<Record> block;
  for (std::int64_t left = n; left > 0;) {
    block.clear();
    for (int i = 0; i < 4096 && left > 0; ++i, --left) block.push_back(source.next());
    const std::vector<unsigned char> bytes = encode_records(block);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  made.emplace_back(n, path);
  return made.back().second;
}

// Runs the binary through peak_rss, standard output to /dev/null; its peak resident
// memory in KiB.
long run_binary(const std::vector<std::string>& args) {
  std::string line = PEAK_RSS " " DTAVIEW_BINARY;
  for (const std::string& a : args) line += " '" + a + "'";
  std::FILE* p = popen(line.c_str(), "r");
  long kib = -1;
  if (p == nullptr || std::fscanf(p, "%ld", &kib) != 1 || pclose(p) != 0) std::abort();
  return kib;
}

void process_bench(benchmark::State& state, const std::vector<std::string>& options) {
  const std::int64_t n = state.range(0);
  const std::string& path = data_file(n);
  const std::string plot = path + ".svg";
  long peak = 0;
  for (auto _ : state) {
    std::vector<std::string> args = options;
    for (std::string& a : args) {
      if (a == "@PLOT@") a = plot;
    }
    args.push_back(path);
    const auto start = std::chrono::steady_clock::now();
    peak = std::max(peak, run_binary(args));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024;
}

void BM_BinaryTable(benchmark::State& state) { process_bench(state, {}); }
void BM_BinaryCsv(benchmark::State& state) { process_bench(state, {"--csv"}); }
void BM_BinaryTableAndPlot(benchmark::State& state) { process_bench(state, {"--svg", "@PLOT@"}); }
BENCHMARK(BM_BinaryTable)->RangeMultiplier(10)->Range(100'000, 10'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryCsv)->RangeMultiplier(10)->Range(100'000, 10'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryTableAndPlot)->RangeMultiplier(10)->Range(100'000, 10'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
