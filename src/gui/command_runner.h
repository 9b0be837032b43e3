// SPDX-License-Identifier: MIT
// Runs the window's commands on a worker thread, one at a time, so that the
// event loop goes on while a drawing is read, converted or saved. The
// command sees this object as its platform: log lines are queued for the
// list, and boxes and dialogs run on the GUI thread while the worker waits,
// so lines and boxes keep their order. What the GUI thread gets of a command
// are values made on the worker: display text, a box's texts and kinds, a
// copy of a dialog's data, and the command's result.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/conversion_picture.h"
#include "app/progress.h"
#include "gui/qt_platform.h"
#include "platform/platform.h"

class QThread;

namespace dxfcut {

// What a command hands to the GUI thread as it ends.
struct CommandResult {
  OpenOutcome open = OpenOutcome::None;  // None: the command was no Open
  std::string openedPath;                // the drawing the last Open asked for
  bool canSave = false;
  // A drawing with errors whose program can still be written (Save anyway).
  bool canForce = false;
  std::vector<std::string> errors;  // that drawing's first error lines, as the logs show them
  std::uint64_t errorCount = 0;     // and how many there are
  // Entities the classic reading does not know, in a drawing read by it.
  std::uint64_t unknownToClassic = 0;
  TextKinds texts;  // the command's file names, and its profile's reading
  bool drawn = false;  // an Open read a drawing: picture replaces the one shown
  std::shared_ptr<const ConversionPicture> picture;  // none when cancelled
};

class CommandRunner final : public QObject, public Platform {
  Q_OBJECT

 public:
  // gui shows the lines, boxes and dialogs; it is used on the GUI thread only.
  explicit CommandRunner(QtPlatform& gui, QObject* parent = nullptr);
  // Cancels a running command and waits for it to end.
  ~CommandRunner() override;

  // GUI thread: starts work on the worker; false while one runs.
  bool Start(std::function<CommandResult()> work);
  // GUI thread, once Finished: the result of the command that ended.
  CommandResult TakeResult();
  // Which of the worker's texts are paths, and whether its drawing text is
  // UTF-8: asked on the worker only, so they may read the command's state.
  void SetWorkerTexts(std::function<bool(const std::string&)> isPath, std::function<bool()> utf8);
  bool Busy() const { return thread_ != nullptr; }
  // Asks the running command to stop at its next progress report.
  void Cancel() { cancel_ = true; }
  // For the converter: records how far the command is; false once cancelled.
  Progress ProgressCallback();
  // The phase and fraction reported last; none before the first report.
  std::optional<std::pair<Phase, double>> LastProgress() const;
  // True while a box or dialog of the worker is up.
  bool InGuiCall() const { return inGuiCall_; }
  // Milliseconds since the command started or its last box or dialog closed.
  qint64 SinceLastGuiCall() const { return sinceGuiCall_.elapsed(); }

  // GUI thread: moves the queued lines into the list.
  void DeliverLines();

  // Platform: from the worker, or from the GUI thread when no command runs.
  void AddLogLine(const std::string& text) override;
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  bool RunFileOpenDialog(DialogData& data) override;
  bool RunFileSaveDialog(DialogData& data) override;

 signals:
  // The command has ended and its lines are delivered.
  void Finished();
  // A box or dialog of the command is about to show.
  void GuiCallStarted();

 private:
  struct Call;
  // Runs call on the GUI thread and waits for it; false when it could not
  // run there (the runner is going away).
  bool OnGui(std::function<void()> call);
  // GUI thread: runs the call the worker waits for. Invoked by name, so
  // that the call itself passes only through mutex_.
  Q_INVOKABLE void RunGuiCall();
  void End();
  // Worker: the kinds of the given texts, as a value for the GUI thread.
  TextKinds WorkerKinds(std::initializer_list<const std::string*> texts) const;

  QtPlatform& gui_;
  std::function<bool(const std::string&)> workerIsPath_;
  std::function<bool()> workerUtf8_;
  std::unique_ptr<QThread> thread_;

  std::mutex mutex_;
  std::condition_variable called_;
  QStringList queued_;           // under mutex_
  std::shared_ptr<Call> call_;  // under mutex_: the one the worker waits for
  bool abandoned_ = false;      // under mutex_
  bool ended_ = false;          // under mutex_: the command has returned
  CommandResult result_;        // under mutex_: what it returned

  std::atomic<bool> cancel_ = false;
  std::atomic<int> phase_ = -1;  // a Phase; -1: no report yet
  std::atomic<double> fraction_ = 0.0;
  bool inGuiCall_ = false;  // GUI thread only
  QElapsedTimer sinceGuiCall_;
};

}  // namespace dxfcut
