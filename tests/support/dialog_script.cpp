// SPDX-License-Identifier: MIT
#include "support/dialog_script.h"

namespace dxfcut::test {

// Plays scripted answers in place of file dialogs: each run is logged with its starting data, then
// takes the next answer queued for its kind.
bool DialogScript::Run(Dialog dialog, DialogData& data) {
  runs.push_back({dialog, data});
  std::deque<std::optional<std::string>>& answers = dialog == Dialog::Open ? openAnswers : saveAnswers;
  if (answers.empty()) return false;
  const std::optional<std::string> answer = answers.front();
  answers.pop_front();
  // A scripted Cancel is used up too, and leaves data.fileName unchanged.
  if (!answer) return false;
  data.fileName = *answer;
  return true;
}

std::vector<std::string> DialogScript::Starts(Dialog dialog) const {
  std::vector<std::string> starts;
  for (const DialogRun& run : runs) {
    if (run.dialog == dialog) starts.push_back(run.data.fileName);
  }
  return starts;
}

}  // namespace dxfcut::test
