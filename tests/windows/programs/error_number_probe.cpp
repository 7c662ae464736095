// Prints the program's error number for each platform reason given as a decimal
// argument, one "reason number" line each: the error table as the Windows build has it,
// read by the tests under Wine.
#include <cstdio>
#include <cstdlib>

#include "runtime/platform/platform.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const long reason = std::strtol(argv[i], nullptr, 10);
    std::printf("%ld %u\n", reason,
                static_cast<unsigned>(platform::ErrorNumberOf(static_cast<platform::OsError>(reason))));
  }
  return 0;
}
