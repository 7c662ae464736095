/*
 * Fixture files are written and read whole, and child processes are described as support::Command
 * values that small functions build up before anything starts. command_in makes the base command,
 * and as_nobody and traced each wrap one by putting a tool in front of its argv, so the wrapper
 * applied last is the program started first. run then starts the finished command and reduces what
 * it left to one status and two texts, while at_stop can serve as its callback during a traced
 * run.
 */
#include "tests/test_files.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dtaview::fixture {

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so this check reports it too.
  if (!f) throw std::runtime_error("cannot write " + path);
}

void write_records(const std::string& path, const std::vector<Record>& records) {
  write_bytes(path, encode_records(records));
}

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened gives an empty string, just as an empty file does.
  s << f.rdbuf();
  return s.str();
}

double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

namespace {

std::vector<std::string> this_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.push_back(*entry);
  return entries;
}

// A build tree may sit in a private directory: nobody runs a copy in a public one.
const std::string& public_binary() {
  // Declared before the copy because the copy's initializer uses it; both are made once, on the
  // first call, and last until the process exits.
  static support::TempDirectory dir;
  static const std::string copy = [] {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const std::string path = dir.file("dtaview");
    std::filesystem::copy_file(DTAVIEW_BINARY, path);
    // Replaces the copied mode with 0777 less the two write bits, 0755.
    std::filesystem::permissions(path, std::filesystem::perms::all & ~std::filesystem::perms::group_write &
                                           ~std::filesystem::perms::others_write);
    return path;
  }();
  return copy;
}

// Only argv changes; environment, directory and output settings stay with the command.
support::Command with_prefix(std::vector<std::string> prefix, support::Command command) {
  prefix.insert(prefix.end(), command.argv.begin(), command.argv.end());
  command.argv = std::move(prefix);
  return command;
}

}  // namespace

support::Command command_in(const std::string& directory, std::vector<std::string> argv) {
  support::Command command;
  command.argv = std::move(argv);
  command.environment = this_environment();
  command.directory = directory.empty() ? std::filesystem::current_path().string() : directory;
  return command;
}

support::Command dtaview_command(const std::vector<std::string>& args, const std::string& directory) {
  std::vector<std::string> argv = {DTAVIEW_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return command_in(directory, std::move(argv));
}

support::Command as_nobody(support::Command command) {
  return with_prefix({DTAVIEW_SETPRIV, "--reuid", "nobody", "--regid", "nogroup", "--clear-groups"}, std::move(command));
}

support::Command nobody_dtaview_command(const std::vector<std::string>& args, const std::string& directory) {
  support::Command command = dtaview_command(args, directory);
  // Must come before as_nobody, after which the front of argv is setpriv.
  command.argv.front() = public_binary();
  return as_nobody(std::move(command));
}

bool is_root() { return ::geteuid() == 0; }

support::Command traced(const std::vector<std::string>& options, support::Command command) {
  std::vector<std::string> prefix = {DTAVIEW_STRACE, "-qq"};
  prefix.insert(prefix.end(), options.begin(), options.end());
  command.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  return with_prefix(std::move(prefix), std::move(command));
}

Outcome run(support::Command command, const std::function<void(pid_t)>& whileRunning, int timeoutSeconds) {
  const support::TempDirectory capture;
  // The capture directory lives until this function returns, so it outlasts the child that writes
  // there.
  if (command.output == support::Output::File && command.outputPath.empty()) command.outputPath = capture.file("out");
  const support::Outcome outcome = support::Run(command, whileRunning, timeoutSeconds);
  EXPECT_FALSE(outcome.timedOut) << command.argv.front() << " did not end within " << timeoutSeconds << " s";
  // A child ended by signal 9 gives 128 + 9 = 137.
  return {outcome.exited ? outcome.status : 128 + outcome.signal, outcome.output, outcome.errors};
}

Outcome run_gendata(const std::string& directory, const std::string& reading) {
  return run(support::GendataAt(reading, directory, this_environment()));
}

bool at_stop(pid_t tracer, const std::function<bool()>& reached, const std::function<void(pid_t)>& act) {
  const pid_t child = support::TracedChild(tracer);
  bool seen = false;
  // 5000 polls of 2 ms make the 10 s limit. Signal 0 only probes whether the child still exists,
  // and it is tested after reached(), so a state reached just before the child ended still counts.
  for (int i = 0; child != 0 && i < 5000 && !(seen = reached()) && kill(child, 0) == 0; ++i) usleep(2000);
  if (seen) act(child);
  // Done even when the state was never seen, so that a stopped child does not hold up the run.
  if (child != 0) support::ContinueUntilEnded(child);
  return seen;
}

std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dtaview::fixture
