// SPDX-License-Identifier: MIT
// The main dialog: the on-screen log, its label and the two buttons, laid out
// from the dialog template in dialog units; and the commands behind them,
// which run off the GUI thread while a progress panel shows how far they are.
#pragma once

#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/conversion_picture.h"
#include "gui/command_runner.h"
#include "gui/log_view.h"
#include "gui/qt_platform.h"
#include "model/drawing.h"
#include "profile/profile.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace dxfcut {

class ListWindow : public QWidget {
  Q_OBJECT

 public:
  // log is the run-log stream of the whole run. The profile chosen in an
  // earlier run is in use from the start; if it no longer loads, its
  // errors are shown once the event loop runs.
  ListWindow(ConversionState& state, QtPlatform& platform, std::ostream& log, QWidget* parent = nullptr);
  ~ListWindow() override;

  void CmOpen();
  void CmSave();
  void CmSaveAs();
  // After a box that lists the drawing's errors, saves it all the same.
  void CmSaveAnyway();
  void CmAbout();
  // Picks a profile; the drawing on screen is converted again for it.
  void CmProfile();
  bool CeSave() const;
  bool CeSaveAnyway() const { return canForce_; }
  // Switches to the named profile (remembered for later runs) and converts
  // the drawing on screen again for it; false when it does not load.
  bool SwitchProfile(const std::string& choice);
  // Opens and converts path as File, Open would, without the dialog.
  void OpenFile(const std::string& path);
  // Makes profile the one in force and converts the last drawing opened
  // again under it (the layers panel's edits); false while a command runs,
  // and with nothing opened (the profile still taken).
  bool ConvertAgain(Profile profile);

  // Runs the handler of id, false when there is none.
  bool Command(int id);
  bool HasCommand(int id) const;
  // The enabler's decision for id, or none when no entry has one.
  std::optional<bool> CommandEnable(int id) const;

  // True while a command runs; no other can start meanwhile.
  bool Busy() const { return runner_->Busy(); }
  // Stops the running command at its next progress report.
  void CancelCommand();
  // The drawings of the recent list, newest first.
  const QStringList& RecentFiles() const { return recent_; }
  // The profile of the next conversions, as the last choice left it.
  const Profile& profile() const { return profile_; }
  // The worker's commands, with its converter and state: the window uses
  // them only inside the work a command runs, and About's fixed box (tests,
  // while none runs).
  Commands& commands() { return commands_; }
  // The picture of the last conversion, made on the worker as each Open
  // ends; null before the first and after a cancelled one.
  const std::shared_ptr<const ConversionPicture>& picture() const { return picture_; }
  // The log row of that conversion's first line: its links count from there.
  int pictureFirstRow() const { return pictureFirstRow_; }
  // The drawing the window shows (its last Open, converted with or without
  // errors); empty before and after a cancelled one.
  const std::string& shownDrawing() const { return shownDrawing_; }
  // Entities of the drawing on screen that the classic reading does not
  // know: a drawing of today read as classic.
  std::uint64_t unknownToClassic() const { return unknownToClassic_; }
  // A text of the core as the log shows it.
  QString Shown(const std::string& text) const { return platform_.Display(text); }

  // The template's size; the log grows and shrinks with the dialog, the
  // buttons stay below it.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  LogView* LogList = nullptr;
  QPushButton* saveButton = nullptr;
  QPushButton* openButton = nullptr;
  QLabel* logLabel = nullptr;
  // Placed by the frame in its status bar: the profile in use, and the
  // phase, bar and Cancel button of a command that takes long.
  QLabel* profileLabel = nullptr;
  QWidget* progressPanel = nullptr;
  QLabel* progressLabel = nullptr;
  QProgressBar* progressBar = nullptr;
  QPushButton* cancelButton = nullptr;

 signals:
  void CommandStarted();
  void CommandFinished();
  void RecentChanged();
  // An Open has ended with a new picture (or none).
  void PictureChanged();
  // What the commands may do has changed: a command started or ended, or
  // the profile changed.
  void StateChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The response table: every menu command and button, its handler and,
  // where the item's state is not "enabled when handled", its enabler.
  struct CommandEntry {
    int id;
    std::function<void()> handler;
    std::function<bool()> enabler;  // empty: no decision of its own
  };
  const CommandEntry* Find(int id) const;

  // Starts work on the worker unless a command runs; opens: it may open a drawing.
  void Run(std::function<void(Commands&)> work, bool opens);
  // Worker: takes a newly chosen profile, runs work and, when it opened a
  // drawing, makes its picture; returns what the GUI thread is to know.
  CommandResult Perform(const std::function<void(Commands&)>& work, bool opens, std::optional<Profile> chosen);
  void Poll();
  void Finish();
  void SetBusy(bool busy);
  void EnableButtons();
  // Loads the profile of choice (a bundled name or a path); false, with its
  // errors in a box (now or once the event loop runs), when it does not load.
  bool UseProfile(const std::string& choice, bool boxLater);
  void ShowProfile();

  QtPlatform& platform_;
  std::ostream& log_;
  std::unique_ptr<CommandRunner> runner_;
  Commands commands_;
  std::vector<CommandEntry> table_;
  QSize templateSize_;
  QRect logRect_, openRect_, saveRect_;  // in the template
  int buttonGap_ = 0;
  QTimer poll_;
  bool opening_ = false;
  int runFirstRow_ = 0;
  std::shared_ptr<const ConversionPicture> picture_;
  int pictureFirstRow_ = 0;
  // The GUI thread's own: Save's state as the last command left it, and the
  // profile, handed to the worker with the next command once chosen.
  bool canSave_ = false;
  bool canForce_ = false;
  std::vector<std::string> errors_;  // the first few
  std::uint64_t errorCount_ = 0;
  std::string shownDrawing_;
  std::uint64_t unknownToClassic_ = 0;
  Profile profile_ = ClassicProfile();
  Profile loadedProfile_ = ClassicProfile();  // as chosen, before the layers panel's edits
  std::optional<Profile> chosenProfile_;
  QStringList recent_;
  std::string profileChoice_ = "classic";
  std::string lastDrawing_;  // the last Open's drawing, converted with or without errors
};

}  // namespace dxfcut
