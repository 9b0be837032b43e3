// SPDX-License-Identifier: MIT
// The application object and the program's start-up and shut-down.
#pragma once

#include <QApplication>
#include <functional>
#include <ostream>
#include <memory>

#include "gui/qt_platform.h"
#include "app/conversion_state.h"

namespace dxfcut {

class MainFrame;

class ConvApp : public QApplication {
  Q_OBJECT

 public:
  // log is the run-log stream of the whole run.
  ConvApp(int& argc, char** argv, std::ostream& log);
  ~ConvApp() override;

  // Builds the main dialog inside the frame and shows it.
  void InitMainWindow();
  MainFrame* mainWindow() const { return frame_.get(); }

 private:
  std::ostream& log_;
  ConversionState state_;
  QtPlatform platform_;
  std::unique_ptr<MainFrame> frame_;  // last, so it goes before the state
};

// Puts every thread's allocations in one arena; called first, before any
// thread starts. Each command runs on a thread of its own, which glibc would
// give an arena of its own: a drawing freed in one stays resident beside the
// next one's in another, and the window grows by a drawing every few Opens.
// In the one arena, what an Open frees the next one takes.
void ShareOneArena();

// The whole run: opens the run log in the current directory, builds and runs
// the window, closes the log after the window is gone. A first argument (once
// Qt has taken its own) is a drawing, opened and converted at start as File,
// Open would. started, when given, is called once the window is shown, before
// that Open. Returns the event loop's exit status.
int RunGui(int argc, char** argv, const std::function<void(ConvApp&)>& started = {});

}  // namespace dxfcut
