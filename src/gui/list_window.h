// The main dialog: the on-screen log, its label and the two buttons, laid out
// from the dialog template in dialog units.
#pragma once

#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "app/commands.h"
#include "gui/qt_platform.h"
#include "model/drawing.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace dxfcut {

class ListWindow : public QWidget {
  Q_OBJECT

 public:
  // log is the run-log stream of the whole run.
  ListWindow(ConversionState& state, QtPlatform& platform, std::ostream& log, QWidget* parent = nullptr);
  ~ListWindow() override;

  void CmOpen();
  void CmSave();
  void CmSaveAs();
  void CmAbout();
  bool CeSave() const;

  // Runs the handler of id, false when there is none.
  bool Command(int id);
  bool HasCommand(int id) const;
  // The enabler's decision for id, or none when no entry has one.
  std::optional<bool> CommandEnable(int id) const;

  QSize sizeHint() const override;

  QListWidget* LogList = nullptr;
  QPushButton* saveButton = nullptr;
  QPushButton* openButton = nullptr;
  QLabel* logLabel = nullptr;

 private:
  // The response table: every menu command and button, its handler and,
  // where the item's state is not "enabled when handled", its enabler.
  struct CommandEntry {
    int id;
    std::function<void()> handler;
    std::function<bool()> enabler;  // empty: no decision of its own
  };
  const CommandEntry* Find(int id) const;

  ConversionState& state_;
  QtPlatform& platform_;
  Commands commands_;
  std::vector<CommandEntry> table_;
  QSize templateSize_;
};

}  // namespace dxfcut
