// SPDX-License-Identifier: MIT
// What the core shows the operator: lines of the on-screen log and message
// boxes. Each front end has its own; tests record them.
#pragma once

#include <string>

namespace dxfcut {

// Message box types, as the boxes' callers name them.
inline constexpr unsigned MB_OK = 0;
inline constexpr unsigned MB_ICONWARNING = 48;

class Ui {
 public:
  virtual ~Ui() = default;
  // Appends one line to the on-screen log and brings it into view.
  virtual void AddLogLine(const std::string& text) = 0;
  // Shows a modal message box and returns when the operator dismissed it.
  virtual void MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
  // False when nothing shown here reaches anyone, so callers may skip
  // composing their lines.
  virtual bool Shows() const { return true; }
};

// Shows nothing: for runs nobody watches (benchmarks, fuzzing).
class NullUi final : public Ui {
 public:
  void AddLogLine(const std::string&) override {}
  void MessageBox(const std::string&, const std::string&, unsigned) override {}
  bool Shows() const override { return false; }
};

}  // namespace dxfcut
