// The screen of the command-line converter: the on-screen log and the
// message boxes become lines on a text stream (standard error).
#pragma once

#include <ostream>
#include <string>

#include "log/ui.h"

namespace dxfcut {

class ConsoleUi final : public Ui {
 public:
  explicit ConsoleUi(std::ostream& screen) : screen_(screen) {}

  void AddLogLine(const std::string& text) override;
  // Prints "CAPTION: TEXT"; the type plays no part on a console.
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override;

 private:
  std::ostream& screen_;
};

}  // namespace dxfcut
