// example READING: writes the data set of READING ("HH:MM:SS.hh" or its index) to
// standard output, the same 656 bytes `GENDATA_CLOCK=READING gendata` writes to
// TEST.DTA:
//   example 12:34:56.78 | cmp - TEST.DTA
#include <gendata/gendata.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: example HH:MM:SS.hh | INDEX\n", stderr);
    return 2;
  }
  const std::string reading = argv[1];
  try {
    // All digits: an index (one too large for a long is out of range all the same).
    const bool is_index = !reading.empty() && reading.find_first_not_of("0123456789") == std::string::npos;
    const gendata::DataSet set = is_index ? gendata::dataset(std::strtol(reading.c_str(), nullptr, 10))
                                          : gendata::dataset(reading);
    if (std::fwrite(set.file.data(), 1, set.file.size(), stdout) != set.file.size() ||
        std::fflush(stdout) != 0) {
      std::perror("example: standard output");
      return 1;
    }
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "example: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "example: %s\n", e.what());
    return 1;
  }
  return 0;
}
