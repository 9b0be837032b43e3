// SPDX-License-Identifier: MIT
#include "io/fd_out.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "scratch.h"

namespace dxfcut {
namespace {

// Mixed single bytes, short and long pieces through a small buffer arrive in order.
TEST(FdOutBuf, BytesArriveInOrderAcrossBufferSizes) {
  test::ScratchDir dir;
  const std::string path = dir / "out";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    FdOutBuf buffer(fd, 7);
    std::ostream out(&buffer);
    for (int i = 0; i < 50; ++i) {
      const std::string piece(static_cast<std::size_t>(i % 17), static_cast<char>('a' + i % 26));
      out << piece << static_cast<char>('0' + i % 10);
      expected += piece + static_cast<char>('0' + i % 10);
    }
    ASSERT_TRUE(buffer.Flush());
    EXPECT_EQ(buffer.Error(), 0);
  }
  ::close(fd);
  EXPECT_EQ(test::ReadFileBytes(path), expected);
}

TEST(FdOutBuf, KeepsTheFirstErrorAndRefusesMore) {
  const int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  FdOutBuf buffer(fd, 16);
  std::ostream out(&buffer);
  out << "G21\r\n";
  EXPECT_FALSE(buffer.Flush());
  EXPECT_EQ(buffer.Error(), ENOSPC);
  out << "G1 X1\r\n" << std::flush;
  EXPECT_TRUE(out.bad());
  EXPECT_FALSE(buffer.Flush());
  EXPECT_EQ(buffer.Error(), ENOSPC);
  ::close(fd);
}

TEST(FdOutBuf, NoDescriptorIsAnError) {
  FdOutBuf buffer;
  std::ostream out(&buffer);
  out << "x" << std::flush;
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(buffer.Error(), EBADF);
}

}  // namespace
}  // namespace dxfcut
