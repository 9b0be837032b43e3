// The platform of the command-line converter: the on-screen log and the
// message boxes become lines on a text stream (standard error), and each
// file dialog answers with the next path queued for it.
#pragma once

#include <deque>
#include <ostream>
#include <string>

#include "platform/platform.h"

namespace dxfcut {

class ConsolePlatform : public Platform {
 public:
  explicit ConsolePlatform(std::ostream& screen) : screen_(screen) {}

  void AddLogLine(const std::string& text) override;
  // Prints "CAPTION: TEXT"; the type plays no part on a console.
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override;

  // Each run takes the next queued path; with none queued it is a Cancel.
  bool RunFileOpenDialog(DialogData& data) override;
  bool RunFileSaveDialog(DialogData& data) override;

  void QueueOpenPath(std::string path) { openPaths_.push_back(std::move(path)); }
  void QueueSavePath(std::string path) { savePaths_.push_back(std::move(path)); }

 private:
  static bool Answer(std::deque<std::string>& paths, DialogData& data);

  std::ostream& screen_;
  std::deque<std::string> openPaths_;
  std::deque<std::string> savePaths_;
};

}  // namespace dxfcut
