#include "platform/console_ui.h"

namespace dxfcut {

void ConsoleUi::AddLogLine(const std::string& text) { screen_ << text << std::endl; }

void ConsoleUi::MessageBox(const std::string& text, const std::string& caption, unsigned) {
  screen_ << caption << ": " << text << std::endl;
}

}  // namespace dxfcut
