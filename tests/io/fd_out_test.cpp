// SPDX-License-Identifier: MIT
#include "io/fd_out.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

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
    // The inner block destroys the buffer before the descriptor it writes to is closed.
    FdOutBuf buffer(fd, 7);
    std::ostream out(&buffer);
    for (int i = 0; i < 50; ++i) {
      // Lengths run from 0 to 16 against a buffer of 7, so some pieces fit, some straddle its end
      // and some exceed it. For i = 20 the piece is "uuu" followed by "0"; for i = 17 it is empty
      // and only the digit goes out.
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
  // On Linux, writes to this device fail with ENOSPC, which gives a full disk on demand.
  const int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  FdOutBuf buffer(fd, 16);
  std::ostream out(&buffer);
  // Five bytes fit in the buffer of 16, so the failure first shows at the Flush below.
  out << "G21\r\n";
  EXPECT_FALSE(buffer.Flush());
  EXPECT_EQ(buffer.Error(), ENOSPC);
  // Flush was called on the buffer directly, so the stream learns of the error only through this
  // flush of its own. The error number must still be the first one afterwards.
  out << "G1 X1\r\n" << std::flush;
  EXPECT_TRUE(out.bad());
  EXPECT_FALSE(buffer.Flush());
  EXPECT_EQ(buffer.Error(), ENOSPC);
  ::close(fd);
}

TEST(FdOutBuf, NoDescriptorIsAnError) {
  // Without a descriptor the failure must be reported as EBADF instead of the byte vanishing
  // silently.
  FdOutBuf buffer;
  std::ostream out(&buffer);
  out << "x" << std::flush;
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(buffer.Error(), EBADF);
}


// CR LF on the way out, whatever path a piece takes: the buffer, past its
// room, larger than the whole buffer, across the converter's blocks (8 KiB
// for a small buffer, a ninth more than a 64 KiB buffer).
TEST(FdOutBuf, CrLfTurnsEveryNewlineIntoCrLf) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string expected;
  };
  // With its newline this makes 8192 bytes, so the newline is the last byte of an 8 KiB block; in
  // the case below, the final extra newline then opens the third block.
  const std::string block(8191, 'x');
  // That is 73727 letters, and the newline is byte 73728, which is 72 KiB.
  const std::string large(64 * 1024 + 8 * 1024 - 1, 'w');
  const Case cases[] = {
      {"plain lines", {"G21\n", "G1 X1\n"}, "G21\r\nG1 X1\r\n"},
      {"empty lines and no end", {"\n\n", "a"}, "\r\n\r\na"},
      {"a CR of its own stays", {"a\r\n"}, "a\r\r\n"},
      {"longer than the buffer", {std::string(40, 'y') + "\n" + std::string(40, 'z') + "\n"},
       std::string(40, 'y') + "\r\n" + std::string(40, 'z') + "\r\n"},
      {"newline at a block's end", {block + "\n" + block + "\n\n"}, block + "\r\n" + block + "\r\n\r\n"},
      {"newline at a large block's end", {large + "\n" + large + "\n\n"}, large + "\r\n" + large + "\r\n\r\n"},
      {"only newlines", {std::string(20000, '\n')}, [] {
         // Every input byte doubles here: 20000 newlines must give 40000 bytes, the most the
         // conversion can grow a text.
         std::string crlf;
         for (int i = 0; i < 20000; ++i) crlf += "\r\n";
         return crlf;
       }()},
  };
  // The 41-byte lines overflow the buffer of 16 but fit in the one of 64 KiB, so the same table
  // takes different paths.
  for (const std::size_t capacity : {std::size_t{16}, std::size_t{64 * 1024}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", buffer of " + std::to_string(capacity));
      test::ScratchDir dir;
      const std::string path = dir / "out";
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      {
        FdOutBuf buffer(fd, capacity);
        ASSERT_TRUE(buffer.SetLineEnds(LineEnds::CrLf));
        std::ostream out(&buffer);
        for (const std::string& piece : c.pieces) out << piece;
        ASSERT_TRUE(buffer.Flush());
      }
      ::close(fd);
      EXPECT_EQ(test::ReadFileBytes(path), c.expected);
    }
  }
}

// What was written before the switch keeps its line ends.
TEST(FdOutBuf, LineEndsApplyFromTheSwitchOn) {
  test::ScratchDir dir;
  const std::string path = dir / "out";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  {
    FdOutBuf buffer(fd, 64);
    std::ostream out(&buffer);
    // These four bytes still wait in the buffer of 64 when the line ends change, so the switch
    // must not convert what is pending.
    out << "raw\n";
    ASSERT_TRUE(buffer.SetLineEnds(LineEnds::CrLf));
    out << "text\n";
    ASSERT_TRUE(buffer.Flush());
  }
  ::close(fd);
  EXPECT_EQ(test::ReadFileBytes(path), "raw\ntext\r\n");
}

}  // namespace
}  // namespace dxfcut
