// The Open, Save and Save As commands, written once against the platform
// layer; the window and the command-line converter both run these.
#pragma once

#include <streambuf>
#include <string>
#include <string_view>

#include "model/drawing.h"
#include "platform/platform.h"

namespace dxfcut {

// How the last command ended, for front ends that report an exit status.
enum class OpenOutcome { None, Cancelled, Clean, Errors };
enum class SaveOutcome { None, Cancelled, Saved, CreateFailed, WriteFailed };

// The G-code file name Open derives from an input path: the path up to the
// last "." of its file name (dots in folder names do not count; the whole path
// when the file name has none), then ".TXT".
std::string OutputNameFor(std::string_view inputPath);

// A save to this path goes to Commands::standardOutput when one is set.
inline constexpr std::string_view kStandardOutputPath = "/dev/stdout";

class Commands {
 public:
  // runLogName is the run log the warning of a conversion with errors names.
  // The commands show their own lines and boxes through platform; the front
  // end also installs it as the core's Ui (SetUi), so that the lines of the
  // reader, the builder and the writer reach the same log.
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

  // Where saves to kStandardOutputPath go instead of a file opened by that
  // name (the command-line converter's "-o -"). Null: that path is a file.
  std::streambuf* standardOutput = nullptr;

 private:
  // Writes the cutting line and closes out; on failure says so and removes
  // what was written.
  bool WriteTo(class GCodeOut& out, const std::string& path);

  ConversionState& state_;
  Platform& platform_;
  std::string runLogName_;
};

}  // namespace dxfcut
