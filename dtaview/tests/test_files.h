// Scratch files for tests: a private temporary directory, removed with its contents.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "src/records.h"

namespace dtaview::fixture {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
void write_records(const std::string& path, const std::vector<Record>& records);
std::string read_text(const std::string& path);

// A double from its bit pattern, so fixtures can hold exact and non-finite values.
double from_bits(std::uint64_t bits);

// A path as one shell word.
std::string quoted(const std::string& path);

// Runs a shell command line; the exit status, or -1 if it did not exit normally.
int shell(const std::string& command);

}  // namespace dtaview::fixture
