// dtaview: checks a data file and prints it as a table or CSV, optionally plotting it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "src/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const dtaview::RunResult r = dtaview::run(args);
  std::fwrite(r.err.data(), 1, r.err.size(), stderr);
  // A full disk or closed pipe must not pass for success.
  errno = 0;
  const bool written = std::fwrite(r.out.data(), 1, r.out.size(), stdout) == r.out.size();
  if (!written || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "dtaview: write error on standard output: %s\n",
                 errno != 0 ? std::strerror(errno) : "unknown error");
    return dtaview::ExitFailure;
  }
  return r.status;
}
