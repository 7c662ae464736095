// Standard output is refused as the data file only when it is that very file: the same
// inode on the same device. Two fresh tmpfs mounts number their first files alike, so a
// file on each gives two files with one inode number; with standard output on one and
// TEST.DTA on the other the run is a normal one.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

// A tmpfs mounted on `path` for the object's lifetime, in this process's own mount
// namespace (made on first use, so the mounts are seen by this process and its
// children only, and vanish with it should the test fail before unmounting).
class TmpfsMount {
 public:
  explicit TmpfsMount(std::string path) : path_(std::move(path)) {
    static const int unshared = unshare(CLONE_NEWNS) == 0 ? 0 : errno;
    static const int privatised =
        unshared == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ? errno : 0;
    error_ = unshared != 0 ? unshared : privatised;
    if (error_ == 0 && mount("tmpfs", path_.c_str(), "tmpfs", 0, "mode=0755") != 0) error_ = errno;
  }
  ~TmpfsMount() {
    if (error_ == 0) umount2(path_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  // Empty, or why the mount could not be made.
  std::string error() const { return error_ == 0 ? std::string() : std::strerror(error_); }

 private:
  std::string path_;
  int error_ = 0;
};

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) ADD_FAILURE() << "cannot stat " << path;
  return status;
}

TEST(StandardOutputOnAnotherDevice, WithTheDataFilesInodeNumberIsNotTheDataFile) {
  const RunResult& reference = ReferenceRun();
  const Sandbox sandbox;
  const std::string elsewhere = sandbox.directory() + "-elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
  {
    const TmpfsMount work(sandbox.directory());
    const TmpfsMount other(elsewhere);
    if (!work.error().empty() || !other.error().empty()) {
      GTEST_SKIP() << "no tmpfs can be mounted in a mount namespace of this process: "
                   << work.error() << other.error();
    }
    const std::string output = elsewhere + "/stdout";
    WriteFile(sandbox.dataFilePath(), std::string(1000, '\xAB'));
    WriteFile(output, "");
    const struct stat data = StatusOf(sandbox.dataFilePath());
    const struct stat out = StatusOf(output);
    ASSERT_EQ(data.st_ino, out.st_ino) << "the two mounts' first files should share an inode number";
    ASSERT_NE(data.st_dev, out.st_dev);

    Invocation invocation;
    invocation.outputPath = output;
    const RunResult run = sandbox.Run(invocation);
    ASSERT_TRUE(run.process.exited) << run.process.errors;
    EXPECT_EQ(run.process.status, 0);
    EXPECT_EQ(run.process.output, reference.process.output);
    EXPECT_EQ(run.dataFile, reference.dataFile);
  }
  rmdir(elsewhere.c_str());
}

} // namespace
} // namespace e2e
