// dtaview: checks a data file and prints it as a table or CSV, optionally plotting it.
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "src/cli.h"
#include "src/platform/platform.h"

namespace {

class StandardOutput : public dtaview::ByteSink {
 public:
  std::string write(std::span<const char> bytes) override {
    return dtaview::platform::write_standard_output(bytes);
  }
};

class StandardError : public dtaview::ByteSink {
 public:
  std::string write(std::span<const char> bytes) override {
    dtaview::platform::write_standard_error(bytes);
    return {};
  }
};

void say(std::string_view line) { dtaview::platform::write_standard_error(line); }

}  // namespace

int main(int argc, char** argv) {
  dtaview::platform::reserve_standard_handles();
  StandardOutput out;
  StandardError err;
  // Unwinding removes a temporary plot file; the held-back output is dropped.
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dtaview::run(args, {out, err, dtaview::platform::standard_output_info()});
  } catch (const std::bad_alloc&) {
    say("dtaview: out of memory\n");
  } catch (const std::exception& e) {
    say("dtaview: internal error: ");
    say(e.what());
    say("\n");
  }
  return dtaview::ExitFailure;
}
