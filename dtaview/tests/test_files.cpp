#include "tests/test_files.h"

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
  if (!f) throw std::runtime_error("cannot write " + path);
}

void write_records(const std::string& path, const std::vector<Record>& records) {
  write_bytes(path, encode_records(records));
}

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

std::string quoted(const std::string& path) {
  std::string out = "'";
  for (const char c : path) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

namespace {

std::vector<std::string> this_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.push_back(*entry);
  return entries;
}

}  // namespace

support::Command dtaview_command(const std::vector<std::string>& args) {
  support::Command command;
  command.argv = {DTAVIEW_BINARY};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  command.environment = this_environment();
  command.directory = std::filesystem::current_path().string();
  return command;
}

Outcome run_line(const std::string& line, const std::string& directory) {
  // Standard output is a regular file. The line runs in a subshell whose standard error
  // is the capture; the outer shell's
  // own report of how the subshell ended (a signal's name) is not the line's output.
  const support::TempDirectory capture;
  support::Command command;
  command.argv = {"/bin/sh", "-c", "( " + line + " ) 2>" + quoted(capture.file("err"))};
  command.environment = this_environment();
  command.directory = directory;
  command.output = support::Output::File; // a regular file, as a shell's >
  command.outputPath = capture.file("out");
  const support::Outcome outcome = support::Run(command, {}, 300);
  return {outcome.exited ? outcome.status : -1, outcome.output, read_text(capture.file("err"))};
}

int shell(const std::string& command) {
  return run_line(command, std::filesystem::current_path().string()).status;
}

namespace {

std::string command_line(const std::string& program, const std::vector<std::string>& args) {
  std::string line = quoted(program);
  for (const std::string& a : args) line.append(" ").append(quoted(a));
  return line;
}

}  // namespace

std::string dtaview_line(const std::vector<std::string>& args) { return command_line(DTAVIEW_BINARY, args); }

namespace {

// A build tree may sit in a private directory: nobody runs a copy in a public one.
const std::string& public_binary() {
  static support::TempDirectory dir;
  static const std::string copy = [] {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const std::string path = dir.file("dtaview");
    std::filesystem::copy_file(DTAVIEW_BINARY, path);
    std::filesystem::permissions(path, std::filesystem::perms::all & ~std::filesystem::perms::group_write &
                                           ~std::filesystem::perms::others_write);
    return path;
  }();
  return copy;
}

}  // namespace

std::string as_nobody(const std::string& line) {
  return quoted(DTAVIEW_SETPRIV) + " --reuid nobody --regid nogroup --clear-groups " + line;
}

std::string nobody_dtaview_line(const std::vector<std::string>& args) {
  return as_nobody(command_line(public_binary(), args));
}

bool is_root() { return ::geteuid() == 0; }

std::string traced(const std::string& options) {
  return "ASAN_OPTIONS=detect_leaks=0 " + quoted(Strace) + " -qq " + options + " ";
}

std::string stopped_child(const std::string& condition) {
  return "child=; i=0; until [ -n \"$child\" ] && " + condition +
         " || [ $i -gt 1000 ]; do sleep 0.01; i=$((i+1)); child=$(pgrep -x dtaview -P $!); done; ";
}

std::string continue_child() {
  return "while kill -CONT $child 2>/dev/null; do sleep 0.002; done; wait $!; ";
}

std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dtaview::fixture
