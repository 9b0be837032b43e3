// SPDX-License-Identifier: MIT
#include "io/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch.h"

namespace dxfcut {
namespace {

using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteBytes;

// Both texts begin with the same line but differ in length and content, so comparing whole files
// tells old, new and a mixture apart.
constexpr char kOld[] = "G21\r\nG1 X10 Y10 F100\r\n";
constexpr char kNew[] = "G21\r\nG1 X25.4 Y0 F10\r\nM2\r\n";

std::string LinkText(const std::string& link) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), buffer, sizeof(buffer));
  // readlink does not end its result with a null byte, so the string is built from the returned
  // length. A failure gives a text that no link in these tests has, which reads well in a failed
  // comparison.
  return length < 0 ? "(not a link)" : std::string(buffer, static_cast<std::size_t>(length));
}

// Writes text through an open file and commits it.
CommitResult WriteAndCommit(AtomicFile& file, const std::string& text) {
  // Nothing is flushed here, so Commit itself has to write what the buffer still holds. If Open
  // failed, the buffer is null; the stream then goes bad, the text is dropped and Commit reports
  // its own failure, so calling this is allowed before the open result is checked.
  std::ostream out(file.Buffer());
  out << text;
  return file.Commit();
}

class AtomicFileTest : public testing::Test {
 protected:
  ScratchDir dir_;
};

TEST_F(AtomicFileTest, ReplacesOnlyAtCommit) {
  const std::string target = dir_ / "PART.TXT";
  WriteBytes(target, kOld);
  AtomicFile file;
  ASSERT_TRUE(file.Open(target).ok());
  std::ostream out(file.Buffer());
  // The flush pushes the bytes into the temporary, so that its content can be compared below while
  // the target still holds the old text.
  out << kNew << std::flush;
  EXPECT_EQ(ReadFileBytes(target), kOld) << "the target changed before the commit";
  ASSERT_EQ(dir_.Names().size(), 2u);
  const std::string temporary = file.TemporaryPath();
  // A search from the end that may start at position 0 alone is a test for the prefix. The
  // temporary has to lie in the target's own folder, because a rename cannot cross file systems.
  EXPECT_EQ(temporary.rfind(dir_.path() + "/.PART.TXT.", 0), 0u) << temporary;
  // Six characters of the name vary from run to run, so the length is compared instead of the
  // text.
  EXPECT_EQ(temporary.size(), (dir_ / ".PART.TXT.XXXXXX.tmp").size()) << temporary;
  EXPECT_EQ(ReadFileBytes(temporary), kNew);

  const CommitResult result = file.Commit();
  EXPECT_EQ(result.status, CommitStatus::Committed) << result.reason;
  EXPECT_TRUE(result.directory_synced);
  EXPECT_EQ(ReadFileBytes(target), kNew);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"PART.TXT"});
  // A commit closes the file: the buffer is gone, and a second commit reports NotOpen and leaves
  // the new file alone.
  EXPECT_EQ(file.Buffer(), nullptr);
  EXPECT_EQ(file.Commit().status, CommitStatus::NotOpen);
}

TEST_F(AtomicFileTest, AbortAndDestructorLeaveTheOldFile) {
  const std::string target = dir_ / "PART.TXT";
  WriteBytes(target, kOld);
  {
    // The two blocks share one target: the first gives up by an explicit Abort, the second by
    // leaving the scope. The checks after them cover both.
    AtomicFile file;
    ASSERT_TRUE(file.Open(target).ok());
    std::ostream(file.Buffer()) << kNew << std::flush;
    file.Abort();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Commit().status, CommitStatus::NotOpen);
  }
  {
    AtomicFile file;
    ASSERT_TRUE(file.Open(target).ok());
    std::ostream(file.Buffer()) << kNew << std::flush;
  }
  EXPECT_EQ(ReadFileBytes(target), kOld);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"PART.TXT"});
}

// CR LF line ends are the buffer's for one file: the next Open writes as written.
TEST_F(AtomicFileTest, LineEndsLastUntilTheNextOpen) {
  AtomicFile file;
  ASSERT_TRUE(file.Open(dir_ / "ONE.TXT").ok());
  // The setting follows Open because Open starts the file with its line ends unchanged. Here the 7
  // bytes written become 9, one CR for each of the two line feeds.
  ASSERT_TRUE(file.SetLineEnds(LineEnds::CrLf));
  EXPECT_TRUE(WriteAndCommit(file, "G21\nM2\n").ok());
  EXPECT_EQ(ReadFileBytes(dir_ / "ONE.TXT"), "G21\r\nM2\r\n");
  ASSERT_TRUE(file.Open(dir_ / "TWO.TXT").ok());
  EXPECT_TRUE(WriteAndCommit(file, "G21\nM2\n").ok());
  EXPECT_EQ(ReadFileBytes(dir_ / "TWO.TXT"), "G21\nM2\n");
}

TEST_F(AtomicFileTest, SecondOpenDropsTheFirstTemporary) {
  AtomicFile file;
  ASSERT_TRUE(file.Open(dir_ / "ONE.TXT").ok());
  ASSERT_TRUE(file.Open(dir_ / "TWO.TXT").ok());
  // The one name left is the second temporary. ONE.TXT itself was never made, since no commit took
  // place for it.
  EXPECT_EQ(dir_.Names().size(), 1u);
  EXPECT_TRUE(WriteAndCommit(file, kNew).ok());
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"TWO.TXT"});
}

// Names in the folder that are temporaries of PART.TXT.
std::vector<std::string> TemporariesOfPart(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : dir.Names()) {
    if (name.starts_with(".PART.TXT.")) names.push_back(name);
  }
  return names;
}

void MakeOld(const std::string& path) {
  // The access time is left as it is and the modification time goes two minutes back, so the file
  // looks abandoned without the test having to wait.
  struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 120, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A writer killed outright (SIGKILL, a power cut) once left its temporary
// for ever. The next save of the name removes it, and only it: not one a
// live writer holds, not a young one, not another name's.
TEST_F(AtomicFileTest, LeftoverOfAKilledWriterGoesAtTheNextSave) {
  const std::string target = dir_ / "PART.TXT";
  // Runs in a child process: it opens the target, reports one byte and waits. Once released, it
  // returns and its AtomicFile removes the temporary; a child killed while waiting does not get
  // that far.
  const auto writer = [&target](int report, int go) {
    AtomicFile file;
    if (!file.Open(target).ok()) return;
    test::Report(report, "o");
    test::WaitForGo(go);
  };
  test::Child live(writer);
  // Reading the byte first ensures that the child's temporary exists before the folder is listed.
  ASSERT_EQ(live.ReadByte(), 'o');
  const std::vector<std::string> held = TemporariesOfPart(dir_);
  ASSERT_EQ(held.size(), 1u);
  {
    test::Child killed(writer);
    ASSERT_EQ(killed.ReadByte(), 'o');
    // SIGKILL cannot be caught, so no destructor runs and the temporary stays behind. Waiting for
    // the child makes sure that it has ended before the next save looks at the file.
    ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
    EXPECT_EQ(test::DescribeStatus(killed.Wait()), test::KilledBy(SIGKILL));
  }
  std::vector<std::string> left = TemporariesOfPart(dir_);
  ASSERT_EQ(left.size(), 2u);
  // The varying part of the names is not known in advance, so the leftover is whichever of the two
  // is not the live writer's.
  const std::string leftover = left[0] == held[0] ? left[1] : left[0];
  // This name has the right form but a fresh time. The next has five characters where a temporary
  // has six, and the third belongs to another target.
  WriteBytes(dir_ / ".PART.TXT.Young1.tmp", "");
  WriteBytes(dir_ / ".PART.TXT.short.tmp", "");
  WriteBytes(dir_ / ".OTHER.TXT.AbCdEf.tmp", "");
  // The live writer's file is made old as well, so it can be spared only because its writer still
  // holds it. The young one is left out of this list on purpose.
  for (const std::string& name : {held[0], leftover, std::string(".PART.TXT.short.tmp"),
                                  std::string(".OTHER.TXT.AbCdEf.tmp")}) {
    MakeOld(dir_ / name);
  }

  AtomicFile file;
  ASSERT_TRUE(file.Open(target).ok());
  // The folder is listed before the commit, so the clean-up must already have happened in Open.
  left = dir_.Names();
  EXPECT_EQ(std::count(left.begin(), left.end(), leftover), 0);
  for (const std::string& kept : {held[0], std::string(".PART.TXT.Young1.tmp"), std::string(".PART.TXT.short.tmp"),
                                  std::string(".OTHER.TXT.AbCdEf.tmp")}) {
    EXPECT_EQ(std::count(left.begin(), left.end(), kept), 1) << kept;
  }
  ASSERT_TRUE(WriteAndCommit(file, kNew).ok());
  EXPECT_EQ(ReadFileBytes(target), kNew);
  live.SendGo();
  EXPECT_EQ(test::DescribeStatus(live.Wait()), "exit 0");
  // The released writer removed its own temporary on the way out, which leaves the two
  // look-alikes. The file of the other target is not listed because its prefix differs.
  EXPECT_EQ(TemporariesOfPart(dir_), (std::vector<std::string>{".PART.TXT.Young1.tmp", ".PART.TXT.short.tmp"}));
}

// The working directory for its lifetime: a folder below `base` deeper than
// PATH_MAX, made level by level and removed again.
class DeepFolder {
 public:
  // The starting directory is kept as an open descriptor, so the way back needs no path name. If a
  // step fails, the constructor stops with deep() false, and the levels counted so far are still
  // taken down by the destructor.
  explicit DeepFolder(const std::string& base) : back_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (back_ < 0 || ::chdir(base.c_str()) != 0) return;
    // Each level adds 201 bytes with its slash. Where PATH_MAX is 4096, the loop stops after 21
    // levels, since 20 give 4020 and 21 give 4221, and the base path comes on top.
    while (depth_ * (kLevel.size() + 1) <= PATH_MAX) {
      // Going down one short relative name at a time is what makes this possible; the full path
      // would be refused for its length.
      if (::mkdir(kLevel.c_str(), 0700) != 0 || ::chdir(kLevel.c_str()) != 0) return;
      ++depth_;
    }
    deep_ = true;
  }
  ~DeepFolder() {
    // rmdir takes empty directories only, so files go first and then each level is removed from
    // its parent, the deepest first.
    for (const std::string& name : ScratchDir::NamesIn(".")) ::unlink(name.c_str());
    for (; depth_ > 0; --depth_) {
      if (::chdir("..") != 0) break;
      ::rmdir(kLevel.c_str());
    }
    if (back_ >= 0) {
      static_cast<void>(::fchdir(back_));
      ::close(back_);
    }
  }
  // A copy would remove the same levels and close the same descriptor a second time.
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;
  bool deep() const { return deep_; }

 private:
  // 200 bytes stay below the usual limit of 255 for one name, so it is the depth and not a single
  // name that goes over a limit.
  inline static const std::string kLevel = std::string(200, 'd');
  int back_;
  std::size_t depth_ = 0;
  bool deep_ = false;
};

// From a folder deeper than PATH_MAX every save once failed as "Can't
// create file": its absolute name is too long to look anything up by.
TEST_F(AtomicFileTest, SavesBelowAFolderDeeperThanPathMax) {
  const DeepFolder folder(dir_.path());
  ASSERT_TRUE(folder.deep());
  char cwd[PATH_MAX];
  // getcwd must fail with this buffer. That proves the premise: the absolute name of this folder
  // does not fit into PATH_MAX.
  ASSERT_EQ(::getcwd(cwd, sizeof(cwd)), nullptr);
  // The first pass creates the file and the second replaces it, so both cases are tried at this
  // depth.
  for (const char* text : {kOld, kNew}) {
    AtomicFile file;
    const OutputOpenResult opened = file.Open("PART.TXT");
    ASSERT_TRUE(opened.ok()) << opened.reason;
    ASSERT_TRUE(WriteAndCommit(file, text).ok());
    EXPECT_EQ(ReadFileBytes("PART.TXT"), text);
  }
  AtomicFile aborted;
  ASSERT_TRUE(aborted.Open("PART.TXT").ok());
  aborted.Abort();
  EXPECT_EQ(ScratchDir::NamesIn("."), std::vector<std::string>{"PART.TXT"});
}

TEST_F(AtomicFileTest, RelativeNameSurvivesAChangeOfDirectory) {
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  AtomicFile file;
  const OutputOpenResult opened = file.Open("REL.TXT");
  // The directory changes between Open and Commit, and before the open result is checked, so a
  // failed check does not leave the process inside the scratch folder.
  ASSERT_EQ(::chdir("/"), 0);
  ASSERT_TRUE(opened.ok()) << opened.reason;
  // The name has become absolute while the old directory was still current. A relative one would
  // now lead the commit to the root folder.
  EXPECT_EQ(file.TargetPath()[0], '/');
  EXPECT_TRUE(WriteAndCommit(file, kNew).ok());
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(ReadFileBytes(dir_ / "REL.TXT"), kNew);
}

// The temporary name adds 12 bytes; the longest name a directory takes must still work.
TEST_F(AtomicFileTest, LongestNameFits) {
  // Where NAME_MAX is 255, adding 12 bytes to such a name would make 267, so the temporary cannot
  // simply contain the full target name.
  const std::string name(NAME_MAX, 'n');
  AtomicFile file;
  const OutputOpenResult opened = file.Open(dir_ / name);
  ASSERT_TRUE(opened.ok()) << opened.reason;
  EXPECT_TRUE(WriteAndCommit(file, kNew).ok());
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{name});
}

TEST_F(AtomicFileTest, SymlinkChainIsFollowedAndKept) {
  ASSERT_EQ(::mkdir((dir_ / "real").c_str(), 0755), 0);
  WriteBytes(dir_ / "real/part.txt", kOld);
  // The first link is relative and counts from the folder it lies in; the second is absolute. The
  // chain thus tests both kinds of link text.
  ASSERT_EQ(::symlink("real/part.txt", (dir_ / "near").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ / "near").c_str(), (dir_ / "far").c_str()), 0);

  AtomicFile file;
  ASSERT_TRUE(file.Open(dir_ / "far").ok());
  // The target is the file at the end of the chain. Renaming onto the name that was passed in
  // would replace the link itself with a plain file.
  EXPECT_EQ(file.TargetPath(), dir_ / "real/part.txt");
  ASSERT_TRUE(WriteAndCommit(file, kNew).ok());

  EXPECT_EQ(LinkText(dir_ / "far"), dir_ / "near");
  EXPECT_EQ(LinkText(dir_ / "near"), "real/part.txt");
  EXPECT_EQ(ReadFileBytes(dir_ / "real/part.txt"), kNew);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"far", "near", "real"}));
  EXPECT_EQ(ScratchDir::NamesIn(dir_ / "real"), std::vector<std::string>{"part.txt"});
}

TEST_F(AtomicFileTest, AbortThroughSymlinkKeepsLinkAndTarget) {
  WriteBytes(dir_ / "part.txt", kOld);
  ASSERT_EQ(::symlink("part.txt", (dir_ / "link").c_str()), 0);
  AtomicFile file;
  ASSERT_TRUE(file.Open(dir_ / "link").ok());
  std::ostream(file.Buffer()) << kNew << std::flush;
  file.Abort();
  EXPECT_EQ(LinkText(dir_ / "link"), "part.txt");
  EXPECT_EQ(ReadFileBytes(dir_ / "part.txt"), kOld);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"link", "part.txt"}));
}

TEST_F(AtomicFileTest, DanglingSymlinkCreatesItsTarget) {
  ASSERT_EQ(::mkdir((dir_ / "out").c_str(), 0755), 0);
  // The file is missing but its folder exists, which is enough to create it. With the folder
  // missing as well, Open fails, as a case in the table below shows.
  ASSERT_EQ(::symlink("out/later.txt", (dir_ / "link").c_str()), 0);
  AtomicFile file;
  ASSERT_TRUE(file.Open(dir_ / "link").ok());
  ASSERT_TRUE(WriteAndCommit(file, kNew).ok());
  EXPECT_EQ(LinkText(dir_ / "link"), "out/later.txt");
  EXPECT_EQ(ReadFileBytes(dir_ / "out/later.txt"), kNew);
  EXPECT_EQ(ReadFileBytes(dir_ / "link"), kNew);
}

// prepare builds the scene in an empty folder and returns the name to open. It is a plain function
// pointer, so the lambdas in the table capture nothing. error_number is 0 where the refusal comes
// from the kind of file and not from a failed system call.
struct OpenFailureCase {
  const char* what;
  std::string (*prepare)(const ScratchDir& dir);  // returns the target path
  OutputOpenStatus status;
  int error_number;
  const char* reason;
};

// GoogleTest finds this by the type's namespace and prints the short text; otherwise a failed case
// would show the raw bytes of the struct.
void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.what; }

const OpenFailureCase kOpenFailures[] = {
    {"directory",
     [](const ScratchDir& dir) {
       ::mkdir((dir / "sub").c_str(), 0755);
       return dir / "sub";
     },
     OutputOpenStatus::TargetIsDirectory, EISDIR, "Is a directory"},
    {"name ending in a slash", [](const ScratchDir& dir) { return dir / "new/"; },
     OutputOpenStatus::TargetIsDirectory, EISDIR, "Is a directory"},
    {"symlink to a directory",
     [](const ScratchDir& dir) {
       ::mkdir((dir / "sub").c_str(), 0755);
       ::symlink("sub", (dir / "link").c_str());
       return dir / "link";
     },
     OutputOpenStatus::TargetIsDirectory, EISDIR, "Is a directory"},
    {"missing directory", [](const ScratchDir& dir) { return dir / "nodir/PART.TXT"; },
     OutputOpenStatus::DirectoryMissing, ENOENT, "No such file or directory"},
    {"dangling link into a missing directory",
     [](const ScratchDir& dir) {
       ::symlink("nodir/PART.TXT", (dir / "link").c_str());
       // The link itself exists, so the missing folder comes to light only once the link has been
       // followed.
       return dir / "link";
     },
     OutputOpenStatus::DirectoryMissing, ENOENT, "No such file or directory"},
    {"file used as a directory",
     [](const ScratchDir& dir) {
       WriteBytes(dir / "file", kOld);
       // The status is the same as for a missing folder, since there is no folder to write in; the
       // error number tells the two apart.
       return dir / "file/PART.TXT";
     },
     OutputOpenStatus::DirectoryMissing, ENOTDIR, "Not a directory"},
    {"symlink loop",
     [](const ScratchDir& dir) {
       ::symlink("b", (dir / "a").c_str());
       ::symlink("a", (dir / "b").c_str());
       // The links point at each other, so following them has no end and must stop with an error
       // instead of hanging.
       return dir / "a";
     },
     OutputOpenStatus::OtherError, ELOOP, "Too many levels of symbolic links"},
    {"FIFO",
     [](const ScratchDir& dir) {
       ::mkfifo((dir / "fifo").c_str(), 0644);
       // Opening a FIFO for writing can block until a reader comes, so it has to be refused by its
       // type.
       return dir / "fifo";
     },
     OutputOpenStatus::TargetNotRegular, 0, "Not a regular file"},
    {"empty name", [](const ScratchDir&) { return std::string(); }, OutputOpenStatus::DirectoryMissing,
     ENOENT, "No such file or directory"},
};

class OpenFailure : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailure, SaysWhyAndLeavesNothing) {
  const OpenFailureCase& c = GetParam();
  ScratchDir dir;
  const std::string target = c.prepare(dir);
  // The names are taken after prepare, so the links and folders of the scene count as already
  // there, and a temporary left by the failed Open would be an extra name.
  const std::vector<std::string> before = dir.Names();
  AtomicFile file;
  const OutputOpenResult result = file.Open(target);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.error_number, c.error_number);
  EXPECT_EQ(result.reason, c.reason);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Buffer(), nullptr);
  EXPECT_EQ(dir.Names(), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, OpenFailure, testing::ValuesIn(kOpenFailures),
                         [](const testing::TestParamInfo<OpenFailureCase>& test_info) {
                           std::string name;
                           for (const char* p = test_info.param.what; *p != '\0'; ++p) {
                             // Test names may not contain spaces, so "symlink loop" becomes
                             // "symlinkloop". The cast is needed because isalnum is undefined for
                             // negative char values.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// Renaming a file over a directory that appeared meanwhile fails: nothing is lost.
TEST_F(AtomicFileTest, FailedRenameRemovesTheTemporary) {
  const std::string target = dir_ / "PART.TXT";
  AtomicFile file;
  ASSERT_TRUE(file.Open(target).ok());
  // The name was free when Open looked at it, so the conflict appears first in the rename, which
  // cannot put a file in the place of a directory.
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  WriteBytes(target + "/keep", kOld);
  const CommitResult result = WriteAndCommit(file, kNew);
  EXPECT_EQ(result.status, CommitStatus::RenameFailed);
  EXPECT_EQ(result.reason, "Is a directory");
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"PART.TXT"});
  EXPECT_EQ(ReadFileBytes(target + "/keep"), kOld);
}

// old_mode counts only when exists is true. A new file starts from 0666 less the umask: 022 gives
// 0644 and 077 gives 0600.
struct ModeCase {
  const char* what;
  bool exists;
  unsigned old_mode;  // of the replaced file
  unsigned umask;
  unsigned expected;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.what; }

class KeptMode : public testing::TestWithParam<ModeCase> {};

TEST_P(KeptMode, OfReplacedFileOrFromUmask) {
  const ModeCase& c = GetParam();
  ScratchDir dir;
  const std::string target = dir / "PART.TXT";
  if (c.exists) {
    WriteBytes(target, kOld);
    // The mode is set explicitly because the one given at creation depends on the umask of whoever
    // runs the tests.
    ASSERT_EQ(::chmod(target.c_str(), c.old_mode), 0);
  }
  // The umask belongs to the whole process, so it is put back before the first assertion; a failed
  // one returns at once and would leave it changed for later tests.
  const mode_t saved = ::umask(c.umask);
  AtomicFile file;
  const OutputOpenResult opened = file.Open(target);
  const CommitResult committed = WriteAndCommit(file, kNew);
  ::umask(saved);
  ASSERT_TRUE(opened.ok()) << opened.reason;
  ASSERT_TRUE(committed.ok()) << committed.reason;
  // With a umask of 077 the 0640 of a replaced file must still be 0640, so its mode is carried
  // over and not filtered again.
  EXPECT_EQ(test::ModeOf(target), c.expected) << std::oct << test::ModeOf(target);
}

INSTANTIATE_TEST_SUITE_P(Modes, KeptMode,
                         testing::Values(ModeCase{"private", true, 0600, 022, 0600},
                                         ModeCase{"group", true, 0640, 077, 0640},
                                         ModeCase{"executable", true, 0755, 077, 0755},
                                         ModeCase{"new_umask_022", false, 0, 022, 0644},
                                         ModeCase{"new_umask_077", false, 0, 077, 0600},
                                         ModeCase{"new_umask_0", false, 0, 0, 0666}),
                         [](const testing::TestParamInfo<ModeCase>& test_info) { return test_info.param.what; });

TEST_F(AtomicFileTest, OwnerOfReplacedFileIsKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const std::string target = dir_ / "PART.TXT";
  WriteBytes(target, kOld);
  // The replacement is a new file made by root, so without an explicit change of owner it would
  // belong to root and fail the checks below.
  ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  AtomicFile file;
  ASSERT_TRUE(file.Open(target).ok());
  ASSERT_TRUE(WriteAndCommit(file, kNew).ok());
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
}

// Permissions bind root only in part, so these run as "nobody" in a child.
TEST_F(AtomicFileTest, NoPermissionIsRefused) {
  // The child runs as another user and must be able to enter the scratch folder to reach the two
  // cases.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir_ / "locked").c_str(), 0555), 0);
  ASSERT_EQ(::mkdir((dir_ / "open").c_str(), 0777), 0);
  WriteBytes(dir_ / "open/READONLY.TXT", kOld);
  // Replacing a file by rename takes write permission on its folder, not on the file, so Open has
  // to look at the mode of the target itself to refuse this one.
  ASSERT_EQ(::chmod((dir_ / "open/READONLY.TXT").c_str(), 0444), 0);

  // Dropping root changes the whole process, so it happens in a child. Failed expectations there
  // would not reach this process; the child sends its findings as text, and the parent compares
  // them.
  test::Child child([&](int report, int) {
    if (!test::DropRoot()) return test::Report(report, "cannot drop root");
    for (const char* name : {"locked/PART.TXT", "open/READONLY.TXT"}) {
      AtomicFile file;
      const OutputOpenResult result = file.Open(dir_ / name);
      test::Report(report, std::string(name) + ": " +
                               (result.status == OutputOpenStatus::PermissionDenied ? "denied" : "not denied") +
                               ", " + result.reason + "\n");
    }
  });
  std::string report;
  const int status = child.Wait(&report);
  EXPECT_EQ(test::DescribeStatus(status), "exit 0");
  EXPECT_EQ(report,
            "locked/PART.TXT: denied, Permission denied\n"
            "open/READONLY.TXT: denied, Permission denied\n");
  // A refused Open must leave no temporary behind in either folder.
  EXPECT_EQ(ScratchDir::NamesIn(dir_ / "locked"), std::vector<std::string>{});
  EXPECT_EQ(ScratchDir::NamesIn(dir_ / "open"), std::vector<std::string>{"READONLY.TXT"});
  EXPECT_EQ(ReadFileBytes(dir_ / "open/READONLY.TXT"), kOld);
}

}  // namespace
}  // namespace dxfcut
