// SPDX-License-Identifier: MIT
// A platform whose file dialogs answer from a script and which records what
// the operator would have seen.
#pragma once

#include <string>

#include "platform/platform.h"
#include "support/dialog_script.h"
#include "support/recording_ui.h"

namespace dxfcut::test {

class ScriptedPlatform : public Platform {
 public:
  ScriptedPlatform() = default;
  ScriptedPlatform(const ScriptedPlatform&) = delete;
  ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

  void AddLogLine(const std::string& text) override { screen.AddLogLine(text); }
  void MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    screen.MessageBox(text, caption, type);
  }
  bool RunFileOpenDialog(DialogData& data) override { return dialogs.Run(Dialog::Open, data); }
  bool RunFileSaveDialog(DialogData& data) override { return dialogs.Run(Dialog::Save, data); }

  RecordingUi screen;
  DialogScript dialogs;
};

}  // namespace dxfcut::test
