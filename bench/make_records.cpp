// Writes a data file of N records from bench::Source (the records dtaview_bench uses),
// for throughput.sh.
//
//   make_records N FILE
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/record_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_records N FILE\n", stderr);
    return 2;
  }
  const long long n = std::atoll(argv[1]);
  std::FILE* f = std::fopen(argv[2], "wb");
  if (f == nullptr || n <= 0) return 1;
  bench::Source source;
  std::vector<dtaview::Record> block;
  for (long long left = n; left > 0;) {
    block.clear();
    for (int i = 0; i < 4096 && left > 0; ++i, --left) block.push_back(source.next());
    const std::vector<unsigned char> bytes = dtaview::encode_records(block);
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
