// SPDX-License-Identifier: MIT
#include "platform/console_ui.h"

#include "io/terminal.h"

namespace dxfcut {

std::string ConsoleUi::Shown(const std::string& text) const { return escape_ ? EscapeForTerminal(text) : text; }

void ConsoleUi::AddLogLine(const std::string& text) { screen_ << Shown(text) << std::endl; }

void ConsoleUi::MessageBox(const std::string& text, const std::string& caption, unsigned) {
  screen_ << Shown(caption) << ": " << Shown(text) << std::endl;
}

}  // namespace dxfcut
