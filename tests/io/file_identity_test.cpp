// SPDX-License-Identifier: MIT
#include "io/file_identity.h"

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "scratch.h"

namespace dxfcut {
namespace {

// Relative names are resolved from the scratch directory.
class FileIdentityTest : public testing::Test {
 protected:
  // The old working directory is stored first, as TearDown() needs it. The scratch path goes
  // through realpath because it may itself contain symlinks, while the identities hold resolved
  // paths; the string realpath allocates is copied, then freed.
  void SetUp() override {
    ASSERT_NE(::getcwd(cwd_, sizeof(cwd_)), nullptr);
    char* real = ::realpath(dir_.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    real_dir_ = real;
    ::free(real);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    test::WriteBytes("a.txt", "a");
    test::WriteBytes("b.txt", "b");
    test::WriteBytes("B.txt", "B");
    ASSERT_EQ(::link("a.txt", "hard.txt"), 0);
    ASSERT_EQ(::symlink("a.txt", "sym.txt"), 0);
    ASSERT_EQ(::mkdir("a", 0755), 0);
    ASSERT_EQ(::mkdir("a/b", 0755), 0);
    ASSERT_EQ(::symlink("a/b", "lnk"), 0);
    ASSERT_EQ(::symlink("future.txt", "dang"), 0);
  }
  // Runs before the members are destroyed, so the process has left the scratch directory by the
  // time dir_ goes away.
  void TearDown() override { ASSERT_EQ(::chdir(cwd_), 0); }

  test::ScratchDir dir_;
  std::string real_dir_;
  char cwd_[PATH_MAX];
};

struct SameCase {
  const char* first;
  const char* second;  // "@" in front: the scratch directory's absolute path
  bool same;
};

const SameCase kSameCases[] = {
    {"a.txt", "hard.txt", true},
    {"a.txt", "sym.txt", true},
    {"a.txt", "a/../a.txt", true},
    {"a.txt", "./a.txt", true},
    {"a.txt", "@/a.txt", true},
    {"a.txt", "b.txt", false},
    {"a.txt", "A.TXT", false},  // only a.txt exists: no case folding on Linux
    {"b.txt", "B.txt", false},  // two files that differ in case
    {"a", "a/b/..", true},
    {"a.txt", "new.txt", false},
    {"new.txt", "./new.txt", true},
    {"new.txt", "a/../new.txt", true},
    {"new.txt", "@//new.txt", true},
    {"new.txt", "NEW.TXT", false},
    {"new.txt", "new.txt/", true},
    {"lnk/new.txt", "a/b/new.txt", true},
    {"lnk/../new.txt", "a/new.txt", true},  // ".." after a symlink goes up from its target
    {"lnk/../new.txt", "new.txt", false},
    {"dang", "future.txt", true},  // writing through the dangling link creates future.txt
    {"nodir/x.txt", "nodir/./x.txt", true},
    {"nodir/x.txt", "nodir/y.txt", false},
    {"nodir/sub/../x.txt", "nodir/x.txt", true},
    {"a.txt/x", "./a.txt/x", true},  // unresolvable (ENOTDIR): same text is taken as same
    {"a.txt/x", "a.txt/y", false},
    // The null device keeps nothing: it may be the run log and the output.
    {"/dev/null", "/dev/null", false},
    {"/dev/null", "/dev/../dev/null", false},
    {"/dev/zero", "/dev/zero", true},
};

TEST_F(FileIdentityTest, SameFileTable) {
  for (const SameCase& c : kSameCases) {
    // Adding 1 skips the "@", so "@//new.txt" becomes the scratch path followed by "//new.txt",
    // which tests doubled slashes too.
    const std::string second = c.second[0] == '@' ? dir_.path() + (c.second + 1) : c.second;
    SCOPED_TRACE(std::string(c.first) + " vs " + second);
    const FileIdentity a = IdentityOf(c.first);
    const FileIdentity b = IdentityOf(second);
    EXPECT_EQ(SameFile(a, b), c.same) << a.path << " / " << b.path;
    // The comparison must give the same answer in either order.
    EXPECT_EQ(SameFile(b, a), c.same);
  }
}

TEST_F(FileIdentityTest, KindsAndPaths) {
  const FileIdentity existing = IdentityOf("sym.txt");
  EXPECT_EQ(existing.kind, IdentityKind::Existing);
  EXPECT_EQ(existing.path, real_dir_ + "/a.txt");

  const FileIdentity fresh = IdentityOf("lnk/../new.txt");
  EXPECT_EQ(fresh.kind, IdentityKind::NotExisting);
  EXPECT_EQ(fresh.path, real_dir_ + "/a/new.txt");

  // Two directory levels are missing here; the path is still built from the deepest existing
  // directory plus the remaining names.
  const FileIdentity deep = IdentityOf("nodir/deeper/x.txt");
  EXPECT_EQ(deep.kind, IdentityKind::NotExisting);
  EXPECT_EQ(deep.path, real_dir_ + "/nodir/deeper/x.txt");

  EXPECT_EQ(IdentityOf("a.txt/x").kind, IdentityKind::Unresolved);
  EXPECT_EQ(IdentityOf("").kind, IdentityKind::Unresolved);
}

TEST_F(FileIdentityTest, SymlinkLoopIsUnresolved) {
  ASSERT_EQ(::symlink("loop2", "loop1"), 0);
  ASSERT_EQ(::symlink("loop1", "loop2"), 0);
  EXPECT_EQ(IdentityOf("loop1").kind, IdentityKind::Unresolved);
  // Both names lead into the same loop, yet neither resolves, so their differing texts decide and
  // they count as different.
  EXPECT_FALSE(SameFile(IdentityOf("loop1"), IdentityOf("loop2")));
}

// A name replaced by a rename is another file: the inode, not the name, decides.
TEST_F(FileIdentityTest, RenamedOverIsAnotherFile) {
  // Must be taken before the rename. The old inode lives on under hard.txt, which is why that name
  // still matches afterwards while a.txt no longer does.
  const FileIdentity before = IdentityOf("a.txt");
  test::WriteBytes("c.txt", "c");
  ASSERT_EQ(::rename("c.txt", "a.txt"), 0);
  EXPECT_FALSE(SameFile(before, IdentityOf("a.txt")));
  EXPECT_TRUE(SameFile(before, IdentityOf("hard.txt")));
}

}  // namespace
}  // namespace dxfcut
