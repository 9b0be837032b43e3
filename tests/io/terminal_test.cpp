// SPDX-License-Identifier: MIT
#include "io/terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace dxfcut {
namespace {

// Checks that control bytes below 0x20 and 0x7F come out as a backslash, an x and two hex digits
// while other bytes pass unchanged, and that a pseudo-terminal counts as a terminal but /dev/null
// and descriptor -1 do not.
TEST(EscapeForTerminal, ControlBytesOnlyAreEscaped) {
  using namespace std::string_literals;
  // The texts are std::string, not char pointers, so that the case with an embedded NUL keeps the
  // bytes after it.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"9\x1b]0;title\a", "9\\x1b]0;title\\x07"},  // a layer name that retitled the terminal
      {"CUT\r\nX", "CUT\\x0d\\x0aX"},
      {"a\tb", "a\\x09b"},
      {"del\x7f", "del\\x7f"},
      {"nul\0end"s, "nul\\x00end"},
      {"\x1f \x20~", "\\x1f  ~"},
      {"\xd8" "25", "\xd8" "25"},             // the diameter sign in Windows-1252
      {"\x80 \x9b \x9f \xff", "\x80 \x9b \x9f \xff"},  // printable in Windows-1252
      {"C:\\dxf\\x1b", "C:\\dxf\\x1b"},         // a backslash is kept as typed
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(EscapeForTerminal(c.text), c.shown);
  }
}

TEST(IsTerminal, TellsPseudoTerminalFromFile) {
  const int null = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  EXPECT_FALSE(IsTerminal(null));
  ::close(null);
  EXPECT_FALSE(IsTerminal(-1));

  // O_NOCTTY on both opens keeps the pair from becoming the test's controlling terminal; grantpt
  // and unlockpt must come before the other end is opened.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  EXPECT_TRUE(IsTerminal(terminal));
  ::close(terminal);
  ::close(master);
}

}  // namespace
}  // namespace dxfcut
