// Writes a sample data file: make_sample OUT [SEED]. For documentation and manual tests.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/sample_data.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: dtaview_make_sample OUT [SEED]\n", stderr);
    return 2;
  }
  const std::uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const auto bytes = dtaview::encode_records(dtaview::make_sample(seed).records);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
