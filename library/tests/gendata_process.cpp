#include "gendata_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace library_test {

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "gendata-library-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProgramRun run_gendata(const std::string& reading) {
  const ScratchDirectory work;
  const std::string out = work.path() + "/stdout";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, work.path().c_str());
  std::string entry = "GENDATA_CLOCK=" + reading;
  char* const argv[] = {const_cast<char*>(GENDATA_BINARY), nullptr};
  char* const envp[] = {entry.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, GENDATA_BINARY, &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot run " GENDATA_BINARY);
  int wait_status = 0;
  if (::waitpid(pid, &wait_status, 0) != pid) throw std::runtime_error("waitpid failed");
  ProgramRun run;
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.report = read_file(out);
  run.file = read_file(work.path() + "/TEST.DTA");
  return run;
}

}  // namespace library_test
