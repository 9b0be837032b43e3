/*
 * Prints log lines and message boxes to a stream and answers file dialogs from queues of paths.
 */
#include "platform/console_platform.h"

namespace dxfcut {

void ConsolePlatform::AddLogLine(const std::string& text) { screen_ << text << std::endl; }

void ConsolePlatform::MessageBox(const std::string& text, const std::string& caption, unsigned) {
  screen_ << caption << ": " << text << std::endl;
}

bool ConsolePlatform::RunFileOpenDialog(DialogData& data) { return Answer(openPaths_, data); }

bool ConsolePlatform::RunFileSaveDialog(DialogData& data) { return Answer(savePaths_, data); }

// Each dialog uses up the front path; an empty queue returns false and leaves data unchanged.
bool ConsolePlatform::Answer(std::deque<std::string>& paths, DialogData& data) {
  if (paths.empty()) return false;
  data.fileName = std::move(paths.front());
  paths.pop_front();
  return true;
}

}  // namespace dxfcut
