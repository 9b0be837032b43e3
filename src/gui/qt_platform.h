// SPDX-License-Identifier: MIT
// The platform layer served by Qt Widgets: message boxes, file dialogs, the
// profile chooser and the on-screen log list box. Used on the GUI thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/platform.h"

class QWidget;

namespace dxfcut {

class LogView;

// Which texts of the core are paths, shown in the file system's encoding;
// every other text is drawing text, UTF-8 under today's reading and
// Windows-1252 under the classic one. A value, so that each thread decides
// by its own copy.
struct TextKinds {
  std::vector<std::string> paths;
  bool utf8 = false;
};

// How a text of the core is shown.
QString DisplayText(const std::string& text, const TextKinds& kinds);

class QtPlatform : public Platform {
 public:
  // owner parents the dialogs and boxes; logList receives AddLogLine.
  void Attach(QWidget* owner, LogView* logList);
  // How the texts shown from now on are told apart.
  void SetTextKinds(TextKinds kinds) { kinds_ = std::move(kinds); }
  const TextKinds& textKinds() const { return kinds_; }
  // Runs call with kinds in place of the platform's own, which then return:
  // a box of the worker shows its texts as the worker tells them apart.
  void WithTextKinds(TextKinds kinds, const std::function<void()>& call);

  void AddLogLine(const std::string& text) override;
  // Lines already made into display text, as one batch.
  void AddLogLines(const QStringList& lines);
  // Shows the box centred on the window, and, when box lines are on, adds
  // "CAPTION: TEXT" to the on-screen log, so that what a box said stays.
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) final;
  // The classic listing has no lines of its boxes; today's reading has.
  void SetBoxLines(bool on) { boxLines_ = on; }
  // The About box: text as the classic box has it, and below it the
  // program's name and version.
  virtual void AboutBox(const std::string& text, const std::string& caption, const QString& version);
  // Asks whether to go on, with accept and Cancel buttons; true for accept.
  virtual bool AskToGoOn(const std::string& text, const std::string& caption, const std::string& accept);
  bool RunFileOpenDialog(DialogData& data) override;
  bool RunFileSaveDialog(DialogData& data) override;
  // Lets the operator pick a machine profile: one of bundled (names), or a
  // TOML file. Returns the name or the file's path; none for Cancel.
  virtual std::optional<std::string> RunProfileDialog(const std::vector<std::string>& bundled,
                                                      const std::string& current);

  // How a text of the core is shown, by the kinds in place.
  QString Display(const std::string& text) const { return DisplayText(text, kinds_); }

 protected:
  QWidget* owner() const { return owner_; }
  // The box alone, modal over the window.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption, unsigned type);

 private:
  bool RunFileDialog(DialogData& data, bool save);

  QWidget* owner_ = nullptr;
  LogView* logList_ = nullptr;
  TextKinds kinds_;
  bool boxLines_ = false;
};

// Places a box or dialog about to show centred on owner's window, wide
// enough for its whole caption.
void CentreOnWindow(QWidget* dialog, const QWidget* owner);

// "Description|pattern|..." as Qt name filters, each "Description (patterns)".
// Shown with QFileDialog::HideNameFilterDetails, only the description appears.
QStringList QtNameFilters(const std::string& filter);

}  // namespace dxfcut
