// SPDX-License-Identifier: MIT
#include "io/terminal.h"

#include <unistd.h>

namespace dxfcut {

std::string EscapeForTerminal(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, bytes from 0x80 up would compare below 0x20 and be escaped. LF (0x0a)
    // gives the digits 0x0a >> 4 = 0 and 0x0a & 0x0f = 10, so "\x0a".
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += ch;
      continue;
    }
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0x0f];
  }
  return shown;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace dxfcut
