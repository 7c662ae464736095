// A symbolic link named TEST.DTA. In a sticky, world-writable directory (/tmp and the
// like) it is followed only when it belongs to the user who runs the program or to the
// directory's owner: anyone else's link there is refused as access denied, with nothing
// written through it, as a kernel with fs.protected_symlinks=1 would refuse it (this
// machine's does not). Everywhere else, and for the user's own links, a link is followed.
// Runs as another user go through setpriv.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

constexpr uint16_t DataFileGroup = 0x0002;
constexpr uint16_t CreateSite = 0x0001;


uid_t UserId(const char* name) {
  const passwd* entry = getpwnam(name);
  if (entry == nullptr) ADD_FAILURE() << "no user " << name;
  return entry != nullptr ? entry->pw_uid : 0;
}

enum class User { Root, Nobody, Daemon };

uid_t IdOf(User user) {
  switch (user) {
  case User::Root: return 0;
  case User::Nobody: return UserId("nobody");
  case User::Daemon: return UserId("daemon");
  }
  return 0;
}

// A file outside the run's directory that a planted link points at.
class Target {
 public:
  explicit Target(bool exists) : path_(directory_.path() + "/target") {
    if (chmod(directory_.path().c_str(), 0755) != 0) ADD_FAILURE() << "cannot chmod " << directory_.path();
    if (exists) {
      WriteFile(path_, Contents);
      // Anyone may write it: a refusal comes from the link rule, not the file's mode.
      if (chmod(path_.c_str(), 0666) != 0) ADD_FAILURE() << "cannot chmod " << path_;
    }
  }
  const std::string& path() const { return path_; }
  static constexpr char Contents[] = "the target's own contents\n";

 private:
  TempDirectory directory_;
  std::string path_;
};

// Plants TEST.DTA as a link to `target`, owned by `owner` (the owner is all the rule
// looks at, so the link is made and then given away).
void PlantLink(const Sandbox& sandbox, const std::string& target, User owner) {
  ASSERT_EQ(symlink(target.c_str(), sandbox.dataFilePath().c_str()), 0);
  const uid_t id = IdOf(owner);
  ASSERT_EQ(lchown(sandbox.dataFilePath().c_str(), id, static_cast<gid_t>(-1)), 0);
}

struct LinkCase {
  const char* name;
  mode_t directoryMode;
  User directoryOwner;
  User linkOwner;
  User runner; // Root or Nobody
  bool targetExists;
  bool followed;
};

class DataFileIsALink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(DataFileIsALink, IsFollowedOnlyWhereTheLinkRuleAllows) {
  const LinkCase& c = GetParam();
  if (c.runner != User::Root) SUPPORT_REQUIRE_TOOL("setpriv", SetprivPath);
  const Sandbox sandbox;
  const Target target(c.targetExists);
  ASSERT_EQ(chown(sandbox.directory().c_str(), IdOf(c.directoryOwner), static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chmod(sandbox.directory().c_str(), c.directoryMode), 0);
  PlantLink(sandbox, target.path(), c.linkOwner);
  Invocation invocation;
  invocation.asNobody = c.runner == User::Nobody;
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  struct stat link;
  ASSERT_EQ(lstat(sandbox.dataFilePath().c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link itself was replaced";
  if (c.followed) {
    EXPECT_EQ(run.process.status, 0) << run.process.errors;
    EXPECT_EQ(run.process.output, ReferenceRun().process.output);
    EXPECT_EQ(ReadFile(target.path()), *ReferenceRun().dataFile);
  } else {
    EXPECT_EQ(run.process.status, 5);
    EXPECT_EQ(run.process.output,
              ReferenceRun().process.output + RuntimeErrorMessage(5, DataFileGroup, CreateSite));
    if (c.targetExists) {
      EXPECT_EQ(ReadFile(target.path()), Target::Contents);
    } else {
      EXPECT_FALSE(PathExists(target.path())) << "created through the refused link";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Directories, DataFileIsALink,
    ::testing::Values(
        // Sticky and world-writable: only the runner's and the directory owner's links.
        LinkCase{"StickyOtherUsersLink", 01777, User::Root, User::Nobody, User::Root, true, false},
        LinkCase{"StickyOtherUsersLinkToNothing", 01777, User::Root, User::Nobody, User::Root, false, false},
        LinkCase{"StickyOtherUsersLinkRunByNobody", 01777, User::Root, User::Daemon, User::Nobody, true, false},
        LinkCase{"StickyOwnLink", 01777, User::Root, User::Root, User::Root, true, true},
        LinkCase{"StickyOwnLinkRunByNobody", 01777, User::Root, User::Nobody, User::Nobody, true, true},
        LinkCase{"StickyOwnLinkToNothing", 01777, User::Root, User::Root, User::Root, false, true},
        LinkCase{"StickyDirectoryOwnersLink", 01777, User::Nobody, User::Nobody, User::Root, true, true},
        LinkCase{"StickyDirectoryOwnersLinkRunByNobody", 01777, User::Root, User::Root, User::Nobody, true, true},
        // Anywhere else whoever planted the link could have replaced the file as well.
        LinkCase{"WorldWritableNotSticky", 0777, User::Root, User::Nobody, User::Root, true, true},
        LinkCase{"StickyNotWorldWritable", 01775, User::Root, User::Nobody, User::Root, true, true},
        LinkCase{"Private", 0755, User::Root, User::Nobody, User::Root, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The create looks at the name before it opens it. Another user's link planted in
// between must not be followed all the same: the open never follows a link it was not
// allowed, and the name is looked at again.
TEST(DataFileLink, PlantedBetweenTheLookAndTheOpenIsRefused) {
  SUPPORT_REQUIRE_TOOL("strace", StracePath);
  const Sandbox sandbox;
  const Target target(true);
  ASSERT_EQ(chmod(sandbox.directory().c_str(), 01777), 0);
  Invocation invocation;
  invocation.traceOptions = sandbox.StopAfterTheLook();
  bool planted = false;
  const RunResult run = sandbox.Run(invocation, [&](pid_t tracer) {
    planted = sandbox.PlantAfterTheLook(tracer, [&] { PlantLink(sandbox, target.path(), User::Nobody); });
  });
  ASSERT_TRUE(planted) << "the run did not stop after its look at the name";
  ASSERT_TRUE(run.process.exited) << run.process.errors;
  EXPECT_EQ(run.process.status, 5);
  EXPECT_EQ(run.process.output, ReferenceRun().process.output + RuntimeErrorMessage(5, DataFileGroup, CreateSite));
  EXPECT_EQ(ReadFile(target.path()), Target::Contents);
}

} // namespace
} // namespace e2e
