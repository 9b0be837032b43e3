// SPDX-License-Identifier: MIT
// The machine profile chooser behind File, Profile...: the bundled profiles
// by name, or a TOML file picked with a file dialog.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace dxfcut {

class ProfileDialog : public QDialog {
  Q_OBJECT

 public:
  // current is the name or path in use; its name is selected when bundled.
  ProfileDialog(const std::vector<std::string>& bundled, const std::string& current, QWidget* parent = nullptr);

  // After Accepted: a bundled name, or the chosen file's path.
  const std::string& choice() const { return choice_; }

  QListWidget* names = nullptr;
  QPushButton* fileButton = nullptr;

 private:
  void AcceptName();
  void PickFile();

  std::string choice_;
};

}  // namespace dxfcut
