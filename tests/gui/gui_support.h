// Helpers for the window tests: a platform whose file dialogs are scripted,
// a window built over it, small DXF files, a driver for real modal dialogs,
// and settings kept in a scratch folder.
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

namespace dxfcut::test {

struct DialogCall {
  bool save = false;
  DialogData data;  // as the dialog was handed it
};

struct BoxCall {
  std::string text;
  std::string caption;
  unsigned type = 0;
  bool operator==(const BoxCall&) const = default;
};

// The Qt platform with its file dialogs answered from a queue (a path, or
// nullopt for Cancel; an empty queue cancels), and the profile dialog from
// another. Message boxes are recorded unless realBoxes is set; the on-screen
// log is the real list box.
class ScriptedPlatform : public QtPlatform {
 public:
  bool RunFileOpenDialog(DialogData& data) override { return Answer(data, false); }
  bool RunFileSaveDialog(DialogData& data) override { return Answer(data, true); }
  std::optional<std::string> RunProfileDialog(const std::vector<std::string>& bundled,
                                              const std::string& current) override {
    profileOffers.push_back({bundled, current});
    if (profileAnswers.empty()) return std::nullopt;
    const std::optional<std::string> answer = profileAnswers.front();
    profileAnswers.pop_front();
    return answer;
  }
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    if (realBoxes) {
      QtPlatform::MessageBox(text, caption, type);
      return;
    }
    boxes.push_back({text, caption, type});
  }

  std::deque<std::optional<std::string>> answers;
  std::vector<DialogCall> calls;
  std::vector<BoxCall> boxes;
  bool realBoxes = false;
  std::deque<std::optional<std::string>> profileAnswers;
  struct ProfileOffer {
    std::vector<std::string> bundled;
    std::string current;
  };
  std::vector<ProfileOffer> profileOffers;

 private:
  bool Answer(DialogData& data, bool save) {
    calls.push_back({save, data});
    if (answers.empty()) return false;
    const std::optional<std::string> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    data.fileName = *answer;
    return true;
  }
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

// A small DXF text with LF line ends from group-code/value pairs.
std::string Dxf(const std::vector<std::pair<int, std::string>>& pairs);
// ENTITIES with one LINE from (0,0) to (1,0) inches: converts without errors.
std::string CleanDxf();
// Two lines an inch apart: a discontinuity.
std::string DxfWithGap();
// count LINEs on layer 0 end to end along X, one inch each, from the origin:
// a clean drawing whose listing has count lines.
std::string ChainOfLines(std::size_t count);
// One INSERT of a block that the drawing does not define.
std::string DxfWithMissingBlock(const std::string& blockName);

// Writes bytes to dir/name and returns the path (file system bytes).
std::string WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Answers modal windows as they come up, one step for each, from a timer;
// each step runs after the poll returns, so it may open further modal windows,
// and a window under them is active again when they close. A modal window
// that no step is left for, or that stays open for more than a few seconds
// after its step, is recorded as a failure and closed.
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
  QList<QPointer<QWidget>> handled_;
  QElapsedTimer since_;  // since the last step started
  QStringList failures_;
};

}  // namespace dxfcut::test
