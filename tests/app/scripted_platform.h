// A platform whose file dialogs answer from a script and which records what
// the operator would have seen.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/recording_ui.h"

namespace dxfcut::test {

class ScriptedPlatform : public Platform {
 public:
  ScriptedPlatform() = default;
  ScriptedPlatform(const ScriptedPlatform&) = delete;
  ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

  void AddLogLine(const std::string& text) override {
    lines.push_back(text);
    events.push_back(text);
  }
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    boxes.push_back({text, caption, type});
    events.push_back("[" + caption + "] " + text);
  }
  bool RunFileOpenDialog(DialogData& data) override { return Answer(openAnswers, openStarts, data); }
  bool RunFileSaveDialog(DialogData& data) override { return Answer(saveAnswers, saveStarts, data); }

  // What each run of a dialog answers, in order: a path, or nullopt for
  // Cancel. A run with the script used up is a Cancel too.
  std::deque<std::optional<std::string>> openAnswers;
  std::deque<std::optional<std::string>> saveAnswers;
  // The file name each run of a dialog started from.
  std::vector<std::string> openStarts;
  std::vector<std::string> saveStarts;

  std::vector<std::string> lines;
  std::vector<Box> boxes;
  std::vector<std::string> events;  // lines and boxes in the order shown

 private:
  static bool Answer(std::deque<std::optional<std::string>>& answers, std::vector<std::string>& starts,
                     DialogData& data) {
    starts.push_back(data.fileName);
    if (answers.empty()) return false;
    const std::optional<std::string> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    data.fileName = *answer;
    return true;
  }
};

}  // namespace dxfcut::test
