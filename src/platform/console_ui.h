// SPDX-License-Identifier: MIT
// The screen of the command-line converter: the on-screen log and the
// message boxes become lines on a text stream (standard error).
#pragma once

#include <ostream>
#include <string>

#include "log/ui.h"

namespace dxfcut {

class ConsoleUi final : public Ui {
 public:
  // escape: the screen is a terminal, whose state a control character in a
  // drawing's text must not change; they are shown escaped.
  explicit ConsoleUi(std::ostream& screen, bool escape = false) : screen_(screen), escape_(escape) {}

  void AddLogLine(const std::string& text) override;
  // Prints "CAPTION: TEXT"; the type plays no part on a console.
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override;

 private:
  std::string Shown(const std::string& text) const;

  std::ostream& screen_;
  bool escape_;
};

}  // namespace dxfcut
