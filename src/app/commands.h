// The Open, Save and Save As commands, written once against the platform
// layer; the window and the command-line converter both run these.
#pragma once

#include <string>

#include "model/drawing.h"
#include "platform/platform.h"

namespace dxfcut {

// How the last command ended, for front ends that report an exit status.
enum class OpenOutcome { None, Cancelled, Clean, Errors };
enum class SaveOutcome { None, Cancelled, Saved, CreateFailed, WriteFailed };

class Commands {
 public:
  // runLogName is the run log the warning of a conversion with errors names.
  Commands(ConversionState& state, Platform& platform, std::string runLogName = "quon.txt");

  void CmOpen();
  void CmSave();
  void CmSaveAs();
  void CmAbout();
  // Save and Save As are enabled exactly while this is true.
  bool CeSave() const { return state_.converted; }

  DialogData openData;
  DialogData saveData;

  OpenOutcome lastOpen = OpenOutcome::None;
  SaveOutcome lastSave = SaveOutcome::None;

 private:
  ConversionState& state_;
  Platform& platform_;
  std::string runLogName_;
};

}  // namespace dxfcut
