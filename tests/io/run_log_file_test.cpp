// SPDX-License-Identifier: MIT
#include "io/run_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <ostream>
#include <string>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#include <gtest/gtest.h>

#include "io/live_temporaries.h"
#include "scratch.h"

namespace dxfcut {
namespace {

using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteBytes;

// Names travel through the child's pipe as text and make failed comparisons readable.
const char* StatusName(LogOpenStatus status) {
  switch (status) {
    case LogOpenStatus::Opened:
      return "Opened";
    case LogOpenStatus::CannotOpen:
      return "CannotOpen";
    case LogOpenStatus::Locked:
      return "Locked";
    case LogOpenStatus::NotRegular:
      return "NotRegular";
  }
  // Reached only for a value outside the enumerators; without a default label, compilers can warn
  // when a new status is not handled above.
  return "?";
}

// Opens in a child that an alarm ends if the open blocks; reports the status name.
std::string OpenInChild(const std::string& path) {
  test::Child child([&](int report, int) {
    ::alarm(5);
    test::Report(report, StatusName(OpenRunLogFile(path).status));
  });
  std::string report;
  const int status = child.Wait(&report);
  // A child killed by the alarm returns its wait status as text, which equals no status name, so
  // the caller's comparison fails and shows how the child ended.
  if (test::DescribeStatus(status) != "exit 0") return test::DescribeStatus(status);
  return report;
}

class RunLogFileTest : public testing::Test {
 protected:
  // Must stay declared before log_, whose initializer uses it: members are initialized in order of
  // declaration.
  ScratchDir dir_;
  const std::string log_ = dir_ / "quon.txt";
};

TEST_F(RunLogFileTest, EmptiesTheOldLogAndWrites) {
  // The old text is longer than what follows, so a log overwritten without truncation would show a
  // leftover tail.
  WriteBytes(log_, "an older run's log, longer than the new one\r\n");
  LogOpenResult result = OpenRunLogFile(log_);
  ASSERT_EQ(result.status, LogOpenStatus::Opened) << result.reason;
  ASSERT_NE(result.file, nullptr);
  // Opening alone empties the file, before anything is written.
  EXPECT_EQ(ReadFileBytes(log_), "");
  std::ostream out(result.file->Buffer());
  out << "Parsing file: a.dxf\r\n" << std::flush;
  EXPECT_EQ(ReadFileBytes(log_), "Parsing file: a.dxf\r\n");
  // F_GETFL reads the flags of the open file, while the close-on-exec flag belongs to the
  // descriptor and needs F_GETFD.
  const int flags = ::fcntl(result.file->Fd(), F_GETFL);
  EXPECT_EQ(flags & O_NONBLOCK, 0) << "left non-blocking";
  EXPECT_NE(::fcntl(result.file->Fd(), F_GETFD) & FD_CLOEXEC, 0) << "would leak into child programs";
  // Not flushed here: Close has to write it.
  out << "done\r\n";
  EXPECT_TRUE(result.file->Close());
  EXPECT_EQ(ReadFileBytes(log_), "Parsing file: a.dxf\r\ndone\r\n");
  // After Close there is no buffer any more, so the stream above must not be used from here on.
  EXPECT_EQ(result.file->Buffer(), nullptr);
}

TEST_F(RunLogFileTest, SecondRunFindsItLockedAndLeavesIt) {
  // This result stays alive through the test, and its open file holds the lock until Close.
  LogOpenResult first = OpenRunLogFile(log_);
  ASSERT_EQ(first.status, LogOpenStatus::Opened) << first.reason;
  std::ostream out(first.file->Buffer());
  out << "first run\r\n" << std::flush;

  EXPECT_EQ(OpenInChild(log_), "Locked");
  // The text survives only if the lock is tried before the file is truncated.
  EXPECT_EQ(ReadFileBytes(log_), "first run\r\n") << "the second run truncated the first one's log";
  // Also from this process: the lock belongs to the open file, not the process.
  const LogOpenResult again = OpenRunLogFile(log_);
  EXPECT_EQ(again.status, LogOpenStatus::Locked);
  EXPECT_EQ(again.file, nullptr);
  EXPECT_EQ(again.reason, "Resource temporarily unavailable");

  // The refused attempts must leave the first run's position and descriptor working.
  out << "still first\r\n" << std::flush;
  EXPECT_EQ(ReadFileBytes(log_), "first run\r\nstill first\r\n");
  EXPECT_TRUE(first.file->Close());
  // Close gives up the lock, so the next open succeeds and, as usual, empties the log.
  EXPECT_EQ(OpenInChild(log_), "Opened");
  EXPECT_EQ(ReadFileBytes(log_), "");
}

TEST_F(RunLogFileTest, FifoWithoutReaderDoesNotBlock) {
  // A blocking write-only open of a FIFO waits for a reader; the child's alarm turns such a wait
  // into a failed comparison instead of a hung test run.
  ASSERT_EQ(::mkfifo(log_.c_str(), 0644), 0);
  EXPECT_EQ(OpenInChild(log_), "NotRegular");
}

TEST_F(RunLogFileTest, FifoWithReaderGetsNothing) {
  ASSERT_EQ(::mkfifo(log_.c_str(), 0644), 0);
  // With O_NONBLOCK the read end opens at once instead of waiting for a writer. It has to exist
  // before the child's open, which could then succeed and must be refused by file type.
  const int reader = ::open(log_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(OpenInChild(log_), "NotRegular");
  char byte;
  // Zero means end of file: no writer is left and no byte was queued. Leftover bytes would give 1,
  // and a writer still open would give -1.
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "something was written into the FIFO";
  ::close(reader);
}

TEST_F(RunLogFileTest, RefusalsSayWhy) {
  ASSERT_EQ(::mkdir((dir_ / "sub").c_str(), 0755), 0);
  struct Case {
    std::string path;
    LogOpenStatus status;
    const char* reason;
  };
  // The null device can be opened, so its refusal comes from the file type; the other two reasons
  // are the system's texts for EISDIR and ENOENT.
  const Case cases[] = {
      {"/dev/null", LogOpenStatus::NotRegular, "Not a regular file"},
      {dir_ / "sub", LogOpenStatus::CannotOpen, "Is a directory"},
      {dir_ / "nodir/quon.txt", LogOpenStatus::CannotOpen, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const LogOpenResult result = OpenRunLogFile(c.path);
    EXPECT_EQ(StatusName(result.status), std::string(StatusName(c.status)));
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(result.file, nullptr);
  }
}


// How a child's run is ended after it logged two lines and half of a third.
enum class Ending { Term, Int, Hup, OutOfMemory };

// The name becomes part of the test's name, so it may hold only letters and digits.
struct EndingCase {
  const char* name;
  Ending ending;
  const char* status;  // as DescribeStatus gives it
};

// By name: the padding of a case must not reach the test output.
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class EndedRun : public RunLogFileTest, public testing::WithParamInterface<EndingCase> {};

// The lines wait in the buffer when the run is ended: the handler writes the
// whole ones with their CR LF, and leaves out the line that was not ended.
TEST_P(EndedRun, LogKeepsTheWholeLinesBuffered) {
  const EndingCase& c = GetParam();
  if (c.ending == Ending::OutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reports a failed allocation before any new handler runs";
#endif
#if __has_include(<valgrind/valgrind.h>)
    if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "memcheck's operator new aborts where it should throw";
#endif
  }
  rlimit saved{};
  ::getrlimit(RLIMIT_CORE, &saved);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  test::Child child([&](int report, int) {
    if (::dup2(report, STDERR_FILENO) < 0) _exit(12);  // the out-of-memory line
    InstallCleanupOnSignals();
    InstallOutOfMemoryHandler("run");
    LogOpenResult opened = OpenRunLogFile(log_);
    // Exit codes tell the failures apart: 12 for the redirection, 10 for the log, 11 for a run
    // that outlived its ending.
    if (opened.file == nullptr) _exit(10);
    std::ostream out(opened.file->Buffer(LineEnds::CrLf));
    // Nothing is flushed, and the last piece has no newline, so "Vertex at 25" is the part that
    // must be missing from the file.
    out << "Parsing file: a.dxf\n" << "Save to a.TXT\n" << "Vertex at 25";
    switch (c.ending) {
      case Ending::Term:
        ::raise(SIGTERM);
        break;
      case Ending::Int:
        ::raise(SIGINT);
        break;
      case Ending::Hup:
        ::raise(SIGHUP);
        break;
      case Ending::OutOfMemory: {
        // 2 to the power of 62 bytes is beyond any address space, so the allocation fails and the
        // new handler runs. The volatile keeps the compiler from foreseeing the size or dropping
        // the unused allocation.
        volatile std::size_t huge = std::size_t{1} << 62;
        ::operator delete(::operator new(huge));
        break;
      }
    }
    _exit(11);
  });
  const int status = child.Wait();
  ::setrlimit(RLIMIT_CORE, &saved);
  // The signal endings must still show as death by that signal, so a parent process sees the true
  // cause; running out of memory is an ordinary exit with code 2.
  EXPECT_EQ(test::DescribeStatus(status), c.status);
  EXPECT_EQ(ReadFileBytes(log_), "Parsing file: a.dxf\r\nSave to a.TXT\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, EndedRun,
                         testing::Values(EndingCase{"Term", Ending::Term, "signal Terminated"},
                                         EndingCase{"Int", Ending::Int, "signal Interrupt"},
                                         EndingCase{"Hup", Ending::Hup, "signal Hangup"},
                                         EndingCase{"OutOfMemory", Ending::OutOfMemory, "exit 2"}),
                         [](const testing::TestParamInfo<EndingCase>& row) { return std::string(row.param.name); });

// A child forked while the parent's log has lines buffered inherits them; its
// death must not write them into the parent's log a second time.
TEST_F(RunLogFileTest, ForkedChildLeavesTheParentsLinesAlone) {
  LogOpenResult opened = OpenRunLogFile(log_);
  ASSERT_NE(opened.file, nullptr);
  std::ostream out(opened.file->Buffer(LineEnds::CrLf));
  // Left unflushed so that the line is in the buffer, and thus in the child's copy of it, at the
  // fork.
  out << "Parsing file: a.dxf\n";
  test::Child child([](int, int) {
    // Installed in the child itself, so that its handler runs while the inherited log is still
    // open there.
    InstallCleanupOnSignals();
    ::raise(SIGTERM);
  });
  EXPECT_EQ(test::DescribeStatus(child.Wait()), test::KilledBy(SIGTERM));
  // Still empty: the child wrote nothing, and the parent has not flushed yet.
  EXPECT_EQ(ReadFileBytes(log_), "");
  EXPECT_TRUE(opened.file->Close());
  // Exactly one copy, written by the parent's Close.
  EXPECT_EQ(ReadFileBytes(log_), "Parsing file: a.dxf\r\n");
}

}  // namespace
}  // namespace dxfcut
