// SPDX-License-Identifier: MIT
// The platform layer served by Qt Widgets: message boxes, file dialogs, the
// profile chooser and the on-screen log list box. Used on the GUI thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

class QWidget;

namespace dxfcut {

class LogView;

class QtPlatform : public Platform {
 public:
  // owner parents the dialogs and boxes; logList receives AddLogLine.
  void Attach(QWidget* owner, LogView* logList);
  // Says which texts are paths; every other text is drawing text.
  void SetPathTest(std::function<bool(const std::string&)> isPath);
  // Says whether drawing text is UTF-8 (today's reading) rather than
  // Windows-1252 (the classic one).
  void SetUtf8Test(std::function<bool()> utf8);

  void AddLogLine(const std::string& text) override;
  // Lines already made into display text, as one batch.
  void AddLogLines(const QStringList& lines);
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  bool RunFileOpenDialog(DialogData& data) override;
  bool RunFileSaveDialog(DialogData& data) override;
  // Lets the operator pick a machine profile: one of bundled (names), or a
  // TOML file. Returns the name or the file's path; none for Cancel.
  virtual std::optional<std::string> RunProfileDialog(const std::vector<std::string>& bundled,
                                                      const std::string& current);

  // How a text of the core is shown: paths in the file system's encoding,
  // everything else as Windows-1252.
  QString Display(const std::string& text) const;

 protected:
  QWidget* owner() const { return owner_; }

 private:
  bool RunFileDialog(DialogData& data, bool save);

  QWidget* owner_ = nullptr;
  LogView* logList_ = nullptr;
  std::function<bool(const std::string&)> isPath_;
  std::function<bool()> utf8_;
};

// "Description|pattern|..." as Qt name filters, each "Description (patterns)".
// Shown with QFileDialog::HideNameFilterDetails, only the description appears.
QStringList QtNameFilters(const std::string& filter);

}  // namespace dxfcut
