// The main dialog: the on-screen log, its label and the two buttons, laid out
// from the dialog template in dialog units.
#pragma once

#include <QSize>
#include <QWidget>
#include <optional>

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
  ListWindow(ConversionState& state, QtPlatform& platform, QWidget* parent = nullptr);
  ~ListWindow() override;

  void CmOpen();
  void CmSave();
  void CmSaveAs();
  void CmAbout();
  bool CeSave() const;

  // The response table: runs the handler of id, false when there is none.
  bool Command(int id);
  bool HasCommand(int id) const;
  // The command-enable table: a decision for id, or none when no handler has one.
  std::optional<bool> CommandEnable(int id) const;

  QSize sizeHint() const override;

  QListWidget* LogList = nullptr;
  QPushButton* saveButton = nullptr;
  QPushButton* openButton = nullptr;
  QLabel* logLabel = nullptr;

 private:
  ConversionState& state_;
  QtPlatform& platform_;
  Ui* previousUi_ = nullptr;
  Commands commands_;
  QSize templateSize_;
};

}  // namespace dxfcut
