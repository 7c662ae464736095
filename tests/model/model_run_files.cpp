// Writes what the exact model says a run at a clock reading writes, for tests outside
// C++ to compare a program's bytes with: DIRECTORY/stdout (the report) and
// DIRECTORY/TEST.DTA.
//   model_run_files HH:MM:SS.hh DIRECTORY
#include <cstdio>
#include <string>

#include "tests/model/model_output.h"

namespace {

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
  unsigned hours, minutes, seconds, hundredths;
  char end;
  if (argc != 3 || std::sscanf(argv[1], "%2u:%2u:%2u.%2u%c", &hours, &minutes, &seconds, &hundredths, &end) != 4 ||
      hours > 23 || minutes > 59 || seconds > 59 || hundredths > 99) {
    std::fprintf(stderr, "usage: model_run_files HH:MM:SS.hh DIRECTORY\n");
    return 2;
  }
  const model::ModelOutput output = model::ModelRunOutput(
      model::ModelSeed(static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds),
                       static_cast<int>(hundredths)));
  const std::string directory = argv[2];
  for (const auto& [name, bytes] : {std::pair{"/stdout", &output.report}, std::pair{"/TEST.DTA", &output.dataFile}}) {
    if (!WriteWhole(directory + name, *bytes)) {
      std::perror((directory + name).c_str());
      return 1;
    }
  }
  return 0;
}
