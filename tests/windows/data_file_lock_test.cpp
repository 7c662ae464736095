// Runs that write TEST.DTA at the same time take their turns on Windows too: gendata.exe
// locks every byte of the file (LockFileEx) before it cuts it. Another process holds a
// POSIX record lock on the file, which Wine's file locks respect: the run opens the
// file, waits without cutting it, and once the lock is released writes its file and
// ends with 0.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/windows/wine_run.h"

namespace wine {
namespace {

// `pid` or the first of its descendants that has `path` open; 0 when none has.
pid_t OpenerOf(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
  for (int fd = 0; fd < 256; ++fd) {
    char target[PATH_MAX];
    const ssize_t n = readlink((fds + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) return pid;
  }
  for (pid_t child : support::ChildrenOf(pid)) {
    if (const pid_t opener = OpenerOf(child, path)) return opener;
  }
  return 0;
}

TEST(DataFileLock, TheRunWaitsForAnotherProcesssLockBeforeCutting) {
  const std::string clock = "12:34:56.78";
  const RunResult reference = RunGendata("gendata", clock);
  ASSERT_TRUE(reference.dataFile.has_value());

  const Sandbox sandbox;
  const std::string earlier = "earlier contents, locked by another process\n";
  support::WriteFile(sandbox.dataFilePath(), earlier);
  // The run is the prefix's owner's.
  ASSERT_EQ(chmod(sandbox.dataFilePath().c_str(), 0666), 0);
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(sandbox.dataFilePath().c_str(), resolved), nullptr);
  int holder = open(resolved, O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(holder, F_SETLKW, &whole), 0);

  Invocation invocation;
  invocation.program = "gendata.exe";
  invocation.clock = clock;
  bool opened = false;
  bool waiting = false;
  std::string whileLocked;
  const RunResult run = sandbox.Run(invocation, [&](pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t opener = 0;
    while (opener == 0 && std::chrono::steady_clock::now() < deadline) {
      opener = OpenerOf(pid, resolved);
      if (opener == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    opened = opener != 0;
    // Wine sleeps in pselect6 for the run's Sleep between two refused tries of the
    // lock, and a run makes no other such call: once its process is seen there, the
    // lock has been refused and the run holds off; one that did not wait for it would
    // have cut the file by then.
    waiting = opened && support::WaitUntilInSystemCall(opener, SYS_pselect6, 0, 30);
    whileLocked = support::ReadFile(resolved);
    close(holder);
    holder = -1;
  });
  if (holder >= 0) close(holder);
  ASSERT_TRUE(opened) << "the run never opened TEST.DTA: status " << run.process.status;
  EXPECT_TRUE(waiting) << "the run never waited between tries of the lock";
  EXPECT_EQ(whileLocked, earlier) << "the file was written while another process held its lock";
  ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal;
  EXPECT_EQ(run.process.status, 0) << run.process.errors;
  EXPECT_EQ(run.process.output, reference.process.output);
  EXPECT_EQ(run.dataFile, reference.dataFile);
}

} // namespace
} // namespace wine
