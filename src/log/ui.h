// What the core shows the operator: lines of the on-screen log and message
// boxes. A front end installs its own Ui; without one both are dropped.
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
};

void SetUi(Ui* ui);
Ui* CurrentUi();

void AddLogLine(const std::string& text);
void MessageBox(const std::string& text, const std::string& caption, unsigned type);

}  // namespace dxfcut
