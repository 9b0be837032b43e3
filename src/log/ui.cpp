/*
 * Holds a non-owning pointer to the current screen and forwards lines and boxes to it, dropping
 * them while it is null.
 */
#include "log/ui.h"

namespace dxfcut {

namespace {
Ui* current = nullptr;
}

void SetUi(Ui* ui) { current = ui; }
Ui* CurrentUi() { return current; }

void AddLogLine(const std::string& text) {
  if (current != nullptr) current->AddLogLine(text);
}

void MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  if (current != nullptr) current->MessageBox(text, caption, type);
}

}  // namespace dxfcut
