// gendata::write_file: the bytes in place whole under any name the system takes, the
// replaced file's mode kept, every target that is not a regular file refused and left
// as it was, no new file left behind by a failure.
#include "gendata/gendata.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/support/process_runner.h"

namespace {

const std::string Bytes = gendata::dataset("12:34:56.78").file;

// What a directory holds: each name with its type and inode.
std::set<std::string> listing(const std::string& directory) {
  std::set<std::string> names;
  DIR* d = ::opendir(directory.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    struct stat s {};
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    ::lstat((directory + "/" + name).c_str(), &s);
    names.insert(name + " " + std::to_string(s.st_mode) + " " + std::to_string(s.st_ino));
  }
  ::closedir(d);
  return names;
}

TEST(LibraryWriteFile, WritesAndReplacesWholeKeepingTheMode) {
  const support::TempDirectory work;
  const std::string target = work.file("TEST.DTA");
  gendata::write_file(target, Bytes);
  EXPECT_EQ(support::ReadFile(target), Bytes);
  support::WriteFile(target, std::string(2000, 'o'));
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  gendata::write_file(target, "new");
  EXPECT_EQ(support::ReadFile(target), "new");
  struct stat s {};
  ASSERT_EQ(::stat(target.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0640u);
  // The longest last part the system takes: the new file's own name must fit too.
  const std::string longest = work.file(std::string(NAME_MAX, 'n'));
  gendata::write_file(longest, Bytes);
  EXPECT_EQ(support::ReadFile(longest), Bytes);
  EXPECT_EQ(listing(work.path()).size(), 2u);
}

// Each target kind that is not a regular file, the error it gives, and the directory
// exactly as it was.
TEST(LibraryWriteFile, RefusesWhatIsNotARegularFile) {
  struct Case {
    const char* kind;
    int error;
  };
  for (const Case c : {Case{"directory", EISDIR}, Case{"symbolic link", ELOOP}, Case{"FIFO", EINVAL},
                       Case{"character device", EINVAL}, Case{"socket", EINVAL}}) {
    const support::TempDirectory work;
    const std::string target = work.file("TEST.DTA");
    const std::string kind = c.kind;
    int made = 0;
    if (kind == "directory") made = ::mkdir(target.c_str(), 0755);
    if (kind == "symbolic link") {
      support::WriteFile(work.file("victim"), "keep");
      made = ::symlink("victim", target.c_str());
    }
    if (kind == "FIFO") made = ::mkfifo(target.c_str(), 0644);
    if (kind == "character device") made = ::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3));
    if (kind == "socket") {
      const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, target.c_str(), sizeof address.sun_path - 1);
      made = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      ::close(s);
    }
    ASSERT_EQ(made, 0) << kind << ": " << std::strerror(errno);
    const std::set<std::string> before = listing(work.path());
    try {
      gendata::write_file(target, Bytes);
      ADD_FAILURE() << kind << " replaced";
    } catch (const gendata::FileError& e) {
      EXPECT_EQ(e.code().value(), c.error) << kind;
      EXPECT_EQ(e.path(), target);
      EXPECT_EQ(e.step(), "is a " + kind + "; not replacing it");
    }
    EXPECT_EQ(listing(work.path()), before) << kind;
    if (kind == "symbolic link") {
      EXPECT_EQ(support::ReadFile(work.file("victim")), "keep");
    }
  }
}

TEST(LibraryWriteFile, RefusedNamesSayWhy) {
  const support::TempDirectory work;
  EXPECT_THROW(gendata::write_file(std::string("out.dta\0evil", 12), Bytes), std::invalid_argument);
  const auto error_of = [](const std::string& path) {
    try {
      gendata::write_file(path, Bytes);
    } catch (const gendata::FileError& e) {
      return e.code().value();
    }
    return 0;
  };
  EXPECT_EQ(error_of(work.file(std::string(NAME_MAX + 1, 'l'))), ENAMETOOLONG);
  EXPECT_EQ(error_of(work.file("missing/TEST.DTA")), ENOENT);
  EXPECT_EQ(error_of(work.path() + "/"), EISDIR);
  EXPECT_EQ(error_of(work.path() + "/.."), EISDIR);
  EXPECT_TRUE(listing(work.path()).empty());
}

}  // namespace
