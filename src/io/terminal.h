// SPDX-License-Identifier: MIT
// Text from a drawing shown on a terminal: its bytes must not drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace dxfcut {

// Each C0 control byte (0x00-0x1F, TAB, CR and LF included) and DEL (0x7F)
// becomes "\xHH" with two lowercase hex digits, e.g. ESC as "\x1b". Bytes
// from 0x80 up are kept: the text is Windows-1252, where 0x80-0x9F are
// printable (0x80 is the euro sign). A backslash stays as it is.
std::string EscapeForTerminal(std::string_view text);

bool IsTerminal(int fd);

}  // namespace dxfcut
