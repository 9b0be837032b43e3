#include <gtest/gtest.h>

#include "log/run_log.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

TEST(RunLog, DiscardsEverythingUntilOpened) {
  CloseRunLog();
  RunLog() << "lost" << std::endl;
  EXPECT_TRUE(RunLog().fail());
}

TEST(RunLog, OpenTruncatesAndWritesCrLf) {
  const std::string path = testing::TempDir() + "run_log_test.txt";
  ASSERT_TRUE(OpenRunLog(path));
  RunLog() << "first run" << std::endl;
  CloseRunLog();
  ASSERT_TRUE(OpenRunLog(path));
  EXPECT_EQ(test::ReadFileBytes(path), "");
  RunLog() << "Parsing file: " << 25.4 << '\n' << 7 << std::endl;
  CloseRunLog();
  EXPECT_EQ(test::ReadFileBytes(path), "Parsing file: 25.4\r\n7\r\n");
}

TEST(RunLog, UnwritableLocationIsSilent) {
  EXPECT_FALSE(OpenRunLog(testing::TempDir() + "missing/dir/quon.txt"));
  RunLog() << "nothing" << std::endl;
  EXPECT_TRUE(RunLog().fail());
  CloseRunLog();
}

}  // namespace
}  // namespace dxfcut
