// Runs the window's commands on a worker thread, one at a time, so that the
// event loop goes on while a drawing is read, converted or saved. The
// command sees this object as its platform: log lines are queued for the
// list, and boxes and dialogs run on the GUI thread while the worker waits,
// so lines and boxes keep their order.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "app/progress.h"
#include "gui/qt_platform.h"
#include "platform/platform.h"

class QThread;

namespace dxfcut {

class CommandRunner final : public QObject, public Platform {
  Q_OBJECT

 public:
  // gui shows the lines, boxes and dialogs; it is used on the GUI thread only.
  explicit CommandRunner(QtPlatform& gui, QObject* parent = nullptr);
  // Cancels a running command and waits for it to end.
  ~CommandRunner() override;

  // GUI thread: starts work on the worker; false while one runs.
  bool Start(std::function<void()> work);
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

  QtPlatform& gui_;
  std::unique_ptr<QThread> thread_;

  std::mutex mutex_;
  std::condition_variable called_;
  QStringList queued_;           // under mutex_
  std::shared_ptr<Call> call_;  // under mutex_: the one the worker waits for
  bool abandoned_ = false;      // under mutex_
  bool ended_ = false;          // under mutex_: the command has returned

  std::atomic<bool> cancel_ = false;
  std::atomic<int> phase_ = -1;  // a Phase; -1: no report yet
  std::atomic<double> fraction_ = 0.0;
  bool inGuiCall_ = false;  // GUI thread only
  QElapsedTimer sinceGuiCall_;
};

}  // namespace dxfcut
