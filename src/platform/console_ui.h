// SPDX-License-Identifier: MIT
// The screen of the command-line converter: the on-screen log and the
// message boxes become lines on a text stream (standard error).
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

#include "log/ui.h"

namespace dxfcut {

class ConsoleUi final : public Ui {
 public:
  static constexpr std::chrono::milliseconds kLinesEvery{100};
  static constexpr std::size_t kHeldBytes = 64 * 1024;

  // escape: the screen is a terminal, whose state a control character in a
  // drawing's text must not change; they are shown escaped.
  // every: how long lines may be held back (kLinesEvery).
  explicit ConsoleUi(std::ostream& screen, bool escape = false, std::chrono::milliseconds every = kLinesEvery)
      : screen_(screen), escape_(escape), every_(every) {}
  ~ConsoleUi() override { Flush(); }
  ConsoleUi(const ConsoleUi&) = delete;
  ConsoleUi& operator=(const ConsoleUi&) = delete;

  // Held back and written together at most every `every`, or once
  // kHeldBytes are held (memory stays small): a line per write made the
  // screen the slowest part of a large conversion.
  void AddLogLine(const std::string& text) override;
  // Prints "CAPTION: TEXT" at once, after the lines held back; the type plays
  // no part on a console.
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  // Writes the lines held back; for the end of a command, and before the
  // caller writes to the same stream itself.
  void Flush();

 private:
  std::string Shown(const std::string& text) const;

  std::ostream& screen_;
  bool escape_;
  std::chrono::milliseconds every_;
  std::string held_;
  std::chrono::steady_clock::time_point written_ = std::chrono::steady_clock::now();
};

}  // namespace dxfcut
