#include <gtest/gtest.h>

#include "log/run_log.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

TEST(RunLog, DiscardsEverythingUntilOpened) {
  RunLogFile log;
  log.stream() << "lost" << std::endl;
  EXPECT_TRUE(log.stream().fail());
}

TEST(RunLog, OpenTruncatesAndWritesCrLf) {
  const std::string path = testing::TempDir() + "run_log_test.txt";
  RunLogFile log;
  ASSERT_TRUE(log.Open(path));
  log.stream() << "first run" << std::endl;
  log.Close();
  ASSERT_TRUE(log.Open(path));
  EXPECT_EQ(test::ReadFileBytes(path), "");
  log.stream() << "Parsing file: " << 25.4 << '\n' << 7 << std::endl;
  log.Close();
  EXPECT_EQ(test::ReadFileBytes(path), "Parsing file: 25.4\r\n7\r\n");
}

TEST(RunLog, UnwritableLocationIsSilent) {
  RunLogFile log;
  EXPECT_FALSE(log.Open(testing::TempDir() + "missing/dir/quon.txt"));
  log.stream() << "nothing" << std::endl;
  EXPECT_TRUE(log.stream().fail());
}

}  // namespace
}  // namespace dxfcut
