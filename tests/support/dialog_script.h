// SPDX-License-Identifier: MIT
// File dialogs that answer from a script, for the scripted platforms of the
// command and window tests.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dxfcut::test {

enum class Dialog { Open, Save };

struct DialogRun {
  Dialog dialog = Dialog::Open;
  DialogData data;  // as the dialog was handed it
};

class DialogScript {
 public:
  // One run of a dialog over data, as Platform::RunFileOpenDialog and
  // RunFileSaveDialog run it.
  bool Run(Dialog dialog, DialogData& data);
  // The file name each run of the dialog started from.
  std::vector<std::string> Starts(Dialog dialog) const;

  // What each run of a dialog answers, in order: a path, or nullopt for
  // Cancel. A run with the script used up is a Cancel too.
  std::deque<std::optional<std::string>> openAnswers;
  std::deque<std::optional<std::string>> saveAnswers;
  std::vector<DialogRun> runs;
};

}  // namespace dxfcut::test
