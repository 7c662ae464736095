/*
 * Creates the work directory in the constructor, then runs one command there per Start call and
 * gathers what is left behind. Setup errors are recorded as test failures without stopping, so a
 * later Start still runs. Start removes the old trace but does not empty the directory, so files
 * of an earlier run appear in a later result.
 */
#include "tests/support/sandbox.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace support {

std::vector<Record> Records(const std::string& bytes) {
  EXPECT_EQ(bytes.size() % RecordSize, 0u) << "not a whole number of records";
  std::vector<Record> records;
  // A trailing partial record is skipped: 40 bytes give the records at 0 and 16, and 32 stops the
  // loop because 48 exceeds 40.
  for (size_t at = 0; at + RecordSize <= bytes.size(); at += RecordSize) {
    records.push_back(dtaview::decode_record(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
  }
  return records;
}

Sandbox::Sandbox(WorkOwner owner) {
  const std::string work = directory();
  if (mkdir(work.c_str(), 0755) != 0) ADD_FAILURE() << "cannot create " << work;
  if (owner == WorkOwner::Nobody) {
    // Owning work is not enough: nobody must also be able to search the root to reach it.
    OpenRoot();
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    if (nobody == nullptr || nogroup == nullptr || chown(work.c_str(), nobody->pw_uid, nogroup->gr_gid) != 0) {
      ADD_FAILURE() << "cannot give " << work << " to nobody:nogroup";
    }
  }
}

void Sandbox::OpenRoot() const {
  if (chmod(root().c_str(), 0755) != 0) ADD_FAILURE() << "cannot chmod " << root();
}

RunResult Sandbox::Start(Command command, const std::function<void(pid_t)>& whileRunning) const {
  command.directory = directory();
  // A log only this run can have written.
  std::remove(tracePath().c_str());
  RunResult result;
  result.process = Run(command, whileRunning);
  if (result.process.timedOut) {
    std::string line;
    for (const std::string& arg : command.argv) line += " " + arg;
    ADD_FAILURE() << "run timed out:" << line;
  }
  struct stat status;
  // A missing file or a directory of that name leaves dataFile unset instead of failing the test.
  if (stat(dataFilePath().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    result.dataFile = ReadFile(dataFilePath());
  }
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory(), ignored)) {
    result.files.push_back(entry.path().filename().string());
  }
  std::sort(result.files.begin(), result.files.end());
  if (PathExists(tracePath())) result.trace = ReadFile(tracePath());
  return result;
}

} // namespace support
