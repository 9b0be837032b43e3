// Helpers for the window tests: a platform whose file dialogs are scripted,
// a window built over it, files in a temporary folder, and a driver for real
// modal dialogs.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/list_window.h"
#include "gui/main_frame.h"
#include "gui/qt_platform.h"
#include "log/reports.h"
#include "model/drawing.h"
#include "support/dialog_script.h"
#include "support/recording_ui.h"

namespace dxfcut::test {

// The Qt platform with its file dialogs answered from a script. Message boxes
// are recorded in screen unless realBoxes is set; the on-screen log is the
// real list box.
class ScriptedPlatform : public QtPlatform {
 public:
  bool RunFileOpenDialog(DialogData& data) override { return dialogs.Run(Dialog::Open, data); }
  bool RunFileSaveDialog(DialogData& data) override { return dialogs.Run(Dialog::Save, data); }
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    if (realBoxes) {
      QtPlatform::MessageBox(text, caption, type);
      return;
    }
    screen.MessageBox(text, caption, type);
  }

  DialogScript dialogs;
  RecordingUi screen;
  bool realBoxes = false;
};

// The frame with its main dialog over one conversion state.
struct TestWindow {
  NullLog runLog;
  ConversionState state;
  ScriptedPlatform platform;
  std::unique_ptr<MainFrame> frame;
  ListWindow* list = nullptr;

  TestWindow() : frame(std::make_unique<MainFrame>(new ListWindow(state, platform, runLog))) {
    list = frame->client();
  }
  ~TestWindow() { frame.reset(); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  QStringList LogLines() const;
  // Opens the menu's states as a popup about to show would.
  void PrepareMenu(QMenu* menu) const;
};

// Writes bytes to dir/name and returns the path (file system bytes).
std::string WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes);

// Answers modal windows as they come up, one step for each, from a timer;
// each step runs after the poll returns, so it may open further modal windows.
// A modal window that no step is left for, or that a step leaves open for
// more than a few seconds, is recorded as a failure and closed.
class ModalScript {
 public:
  using Step = std::function<void(QWidget*)>;
  explicit ModalScript(std::vector<Step> steps);
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  bool finished() const { return next_ == steps_.size(); }
  // Stops watching and returns what went wrong.
  QStringList Finish();

 private:
  void Poll();

  QTimer timer_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  // Every window a step was run for: one may still be closing while the next
  // comes up, as a file dialog after its overwrite question.
  QList<QPointer<QWidget>> handled_;
  QElapsedTimer since_;  // since the last step
  QStringList failures_;
};

}  // namespace dxfcut::test
