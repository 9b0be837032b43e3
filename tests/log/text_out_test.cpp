// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "log/text_out.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

TEST(TextStringOut, EveryNewlineBecomesCrLfAndNothingElseChanges) {
  TextStringOut out;
  out << "G21\n" << "a\rb" << std::endl << std::string(20000, 'x') << '\n' << "\xD8";
  EXPECT_EQ(out.str(), "G21\r\na\rb\r\n" + std::string(20000, 'x') + "\r\n\xD8");
}

TEST(TextFileOut, BareNewlineWaitsForFlushEndlReachesDisk) {
  const std::string path = testing::TempDir() + "text_out_flush.txt";
  TextFileOut out(path);
  ASSERT_TRUE(out.is_open());
  out << "one\n";
  EXPECT_EQ(test::ReadFileBytes(path), "");
  out << "two" << std::endl;
  EXPECT_EQ(test::ReadFileBytes(path), "one\r\ntwo\r\n");
  out << "three\n";
  out.close();
  EXPECT_TRUE(out.good());
  EXPECT_EQ(test::ReadFileBytes(path), "one\r\ntwo\r\nthree\r\n");
}

TEST(TextFileOut, OpenFailureLeavesFailedStream) {
  TextFileOut out(testing::TempDir() + "no/such/dir/out.txt");
  EXPECT_FALSE(out.is_open());
  EXPECT_TRUE(out.fail());
}

TEST(TextFileOut, WriteErrorOnFullDeviceSetsBadbit) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TextFileOut out("/dev/full");
  ASSERT_TRUE(out.is_open());
  out << "G21" << std::endl;
  EXPECT_TRUE(out.bad());
}

TEST(TextStringOut, NumbersIgnoreTheGlobalLocale) {
  TextStringOut out;
  out << 1234.567 << ' ' << 0.5 << ' ' << 1e6 << ' ' << -3;
  EXPECT_EQ(out.str(), "1234.57 0.5 1e+06 -3");
}

}  // namespace
}  // namespace dxfcut
