// SPDX-License-Identifier: MIT
// Helpers for the window tests: a platform whose file dialogs are scripted,
// a window built over it, files in a temporary folder, small drawings, a
// driver for real modal dialogs, and settings kept in a scratch folder.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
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

// The Qt platform with its file dialogs answered from a script, and the
// profile dialog from a queue (an empty one cancels). Message boxes are
// recorded in screen unless realBoxes is set; the on-screen log is the real
// list.
class ScriptedPlatform : public QtPlatform {
 public:
  bool RunFileOpenDialog(DialogData& data) override { return dialogs.Run(Dialog::Open, data); }
  bool RunFileSaveDialog(DialogData& data) override { return dialogs.Run(Dialog::Save, data); }
  std::optional<std::string> RunProfileDialog(const std::vector<std::string>& bundled,
                                              const std::string& current) override {
    profileOffers.push_back({bundled, current});
    if (profileAnswers.empty()) return std::nullopt;
    const std::optional<std::string> answer = profileAnswers.front();
    profileAnswers.pop_front();
    return answer;
  }
  void ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    if (realBoxes) {
      QtPlatform::ShowMessageBox(text, caption, type);
      return;
    }
    screen.MessageBox(text, caption, type);
  }
  void AboutBox(const std::string& text, const std::string& caption, const QString& version) override {
    if (realBoxes) {
      QtPlatform::AboutBox(text, caption, version);
      return;
    }
    screen.MessageBox(text, caption, MB_OK);
  }
  // Answered from goOnAnswers (none left: Cancel) unless realQuestions is set.
  bool AskToGoOn(const std::string& text, const std::string& caption, const std::string& accept) override {
    if (realQuestions) return QtPlatform::AskToGoOn(text, caption, accept);
    questions.push_back({text, caption, 0});
    if (goOnAnswers.empty()) return false;
    const bool answer = goOnAnswers.front();
    goOnAnswers.pop_front();
    return answer;
  }

  DialogScript dialogs;
  RecordingUi screen;
  bool realBoxes = false;
  bool realQuestions = false;
  std::vector<Box> questions;  // each AskToGoOn's text and caption
  std::deque<bool> goOnAnswers;
  std::deque<std::optional<std::string>> profileAnswers;
  struct ProfileOffer {
    std::vector<std::string> bundled;
    std::string current;
  };
  std::vector<ProfileOffer> profileOffers;
};

// The frame with its main dialog over one conversion state; the run log is
// kept in memory.
struct TestWindow {
  std::ostringstream runLog;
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
  // Waits, with the event loop running, until no command runs; false after
  // timeoutMs.
  [[nodiscard]] bool Idle(int timeoutMs = 60000) const;
};

// Waits, with the event loop running, until the window's command has ended.
[[nodiscard]] bool WaitIdle(const ListWindow* list, int timeoutMs = 60000);

// Holds a command's worker at its at-th progress report of one phase, once
// the window has seen the report, until released; the window's own callback
// then decides as ever. Left in place afterwards, it holds no more.
class ProgressGate {
 public:
  ProgressGate(Converter& converter, Phase phase, int at = 1);
  ~ProgressGate() { Release(); }
  ProgressGate(const ProgressGate&) = delete;
  ProgressGate& operator=(const ProgressGate&) = delete;

  // Waits, with the event loop running, until the worker is held.
  [[nodiscard]] bool Reached(int timeoutMs = 30000);
  void Release();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable released;
    bool reached = false;
    bool open = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// QSettings of the whole process in a fresh scratch folder while it lives.
class ScratchSettings {
 public:
  ScratchSettings();
  ~ScratchSettings();
  ScratchSettings(const ScratchSettings&) = delete;
  ScratchSettings& operator=(const ScratchSettings&) = delete;

 private:
  QTemporaryDir dir_;
};

// Small drawings on layer 0, which the classic profile travels on: one LINE
// from (0,0) to (1,0) inches converts without errors; two an inch apart make
// a discontinuity.
std::string CleanDxf();
std::string DxfWithGap();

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
  QElapsedTimer since_;  // since the last step started
  QStringList failures_;
};

}  // namespace dxfcut::test
