// SPDX-License-Identifier: MIT
#include "io/run_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "scratch.h"

namespace dxfcut {
namespace {

using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteBytes;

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
  if (test::DescribeStatus(status) != "exit 0") return test::DescribeStatus(status);
  return report;
}

class RunLogFileTest : public testing::Test {
 protected:
  ScratchDir dir_;
  const std::string log_ = dir_ / "quon.txt";
};

TEST_F(RunLogFileTest, EmptiesTheOldLogAndWrites) {
  WriteBytes(log_, "an older run's log, longer than the new one\r\n");
  LogOpenResult result = OpenRunLogFile(log_);
  ASSERT_EQ(result.status, LogOpenStatus::Opened) << result.reason;
  ASSERT_NE(result.file, nullptr);
  EXPECT_EQ(ReadFileBytes(log_), "");
  std::ostream out(result.file->Buffer());
  out << "Parsing file: a.dxf\r\n" << std::flush;
  EXPECT_EQ(ReadFileBytes(log_), "Parsing file: a.dxf\r\n");
  const int flags = ::fcntl(result.file->Fd(), F_GETFL);
  EXPECT_EQ(flags & O_NONBLOCK, 0) << "left non-blocking";
  EXPECT_NE(::fcntl(result.file->Fd(), F_GETFD) & FD_CLOEXEC, 0) << "would leak into child programs";
  out << "done\r\n";
  EXPECT_TRUE(result.file->Close());
  EXPECT_EQ(ReadFileBytes(log_), "Parsing file: a.dxf\r\ndone\r\n");
  EXPECT_EQ(result.file->Buffer(), nullptr);
}

TEST_F(RunLogFileTest, SecondRunFindsItLockedAndLeavesIt) {
  LogOpenResult first = OpenRunLogFile(log_);
  ASSERT_EQ(first.status, LogOpenStatus::Opened) << first.reason;
  std::ostream out(first.file->Buffer());
  out << "first run\r\n" << std::flush;

  EXPECT_EQ(OpenInChild(log_), "Locked");
  EXPECT_EQ(ReadFileBytes(log_), "first run\r\n") << "the second run truncated the first one's log";
  // Also from this process: the lock belongs to the open file, not the process.
  const LogOpenResult again = OpenRunLogFile(log_);
  EXPECT_EQ(again.status, LogOpenStatus::Locked);
  EXPECT_EQ(again.file, nullptr);
  EXPECT_EQ(again.reason, "Resource temporarily unavailable");

  out << "still first\r\n" << std::flush;
  EXPECT_EQ(ReadFileBytes(log_), "first run\r\nstill first\r\n");
  EXPECT_TRUE(first.file->Close());
  EXPECT_EQ(OpenInChild(log_), "Opened");
  EXPECT_EQ(ReadFileBytes(log_), "");
}

TEST_F(RunLogFileTest, FifoWithoutReaderDoesNotBlock) {
  ASSERT_EQ(::mkfifo(log_.c_str(), 0644), 0);
  EXPECT_EQ(OpenInChild(log_), "NotRegular");
}

TEST_F(RunLogFileTest, FifoWithReaderGetsNothing) {
  ASSERT_EQ(::mkfifo(log_.c_str(), 0644), 0);
  const int reader = ::open(log_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(OpenInChild(log_), "NotRegular");
  char byte;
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

}  // namespace
}  // namespace dxfcut
