// SPDX-License-Identifier: MIT
#include "gui/conv_app.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <clocale>
#include <iostream>

#include "gui/list_window.h"
#include "gui/main_frame.h"
#include "log/run_log.h"

namespace dxfcut {

ConvApp::ConvApp(int& argc, char** argv, std::ostream& log) : QApplication(argc, argv), log_(log) {
  // QApplication takes the C locale from the environment; numbers stay C.
  std::setlocale(LC_NUMERIC, "C");
  // Lets the desktop match the window to the installed .desktop file and icon.
  setDesktopFileName(QStringLiteral("dxfcut-gui"));
}

ConvApp::~ConvApp() = default;

void ConvApp::InitMainWindow() {
  auto* client = new ListWindow(state_, platform_, log_);
  frame_ = std::make_unique<MainFrame>(client);
  frame_->show();
}

void ShareOneArena() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

int RunGui(int argc, char** argv, const std::function<void(ConvApp&)>& started) {
  ShareOneArena();
  RunLogFile runLog;
  runLog.Open("quon.txt");
  int status = 0;
  {
    ConvApp app(argc, argv, runLog.stream());
    app.InitMainWindow();
    if (started) started(app);
    // The file system's bytes, as the desktop passed them.
    if (argc > 1) app.mainWindow()->client()->OpenFile(argv[1]);
    status = ConvApp::exec();
  }
  // The window has closed: only its standard error is left to tell.
  if (!runLog.Close()) std::cerr << "dxfcut-gui: cannot write the run log quon.txt: " << runLog.reason() << '\n';
  return status;
}

}  // namespace dxfcut
