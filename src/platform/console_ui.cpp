// SPDX-License-Identifier: MIT
#include "platform/console_ui.h"

#include "io/terminal.h"

namespace dxfcut {

// Gathers log lines in one buffer and writes them to the stream in batches; a message box forces
// the write.
std::string ConsoleUi::Shown(const std::string& text) const { return escape_ ? EscapeForTerminal(text) : text; }

void ConsoleUi::AddLogLine(const std::string& text) {
  held_ += Shown(text);
  held_ += '\n';
  // Time is checked only when a line arrives, so held lines wait through a pause.
  if (held_.size() >= kHeldBytes || std::chrono::steady_clock::now() - written_ >= every_) Flush();
}

void ConsoleUi::MessageBox(const std::string& text, const std::string& caption, unsigned) {
  held_ += Shown(caption);
  held_ += ": ";
  held_ += Shown(text);
  held_ += '\n';
  Flush();
}

void ConsoleUi::Flush() {
  // An empty flush restarts the interval too.
  written_ = std::chrono::steady_clock::now();
  if (held_.empty()) return;
  screen_.write(held_.data(), static_cast<std::streamsize>(held_.size()));
  screen_.flush();
  held_.clear();
}

}  // namespace dxfcut
