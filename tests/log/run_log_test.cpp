// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "log/run_log.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

// Checks that a run log drops text written before it is opened, starts empty at each Open and ends
// lines with CR LF, and that a location it cannot open gives a status and a failed stream.
TEST(RunLog, DiscardsEverythingUntilOpened) {
  RunLogFile log;
  log.stream() << "lost" << std::endl;
  EXPECT_TRUE(log.stream().fail());
}

TEST(RunLog, OpenTruncatesAndWritesCrLf) {
  const std::string path = testing::TempDir() + "run_log_test.txt";
  RunLogFile log;
  ASSERT_EQ(log.Open(path), LogOpenStatus::Opened);
  log.stream() << "first run" << std::endl;
  EXPECT_TRUE(log.Close());
  ASSERT_EQ(log.Open(path), LogOpenStatus::Opened);
  // The second Open has already removed "first run", before anything new is written.
  EXPECT_EQ(test::ReadFileBytes(path), "");
  log.stream() << "Parsing file: " << 25.4 << '\n' << 7 << std::endl;
  EXPECT_TRUE(log.Close());
  EXPECT_EQ(test::ReadFileBytes(path), "Parsing file: 25.4\r\n7\r\n");
}

TEST(RunLog, UnwritableLocationIsSilent) {
  RunLogFile log;
  EXPECT_EQ(log.Open(testing::TempDir() + "missing/dir/quon.txt"), LogOpenStatus::CannotOpen);
  log.stream() << "nothing" << std::endl;
  EXPECT_TRUE(log.stream().fail());
}

}  // namespace
}  // namespace dxfcut
