#include "app/commands.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "dxf/reader.h"
#include "gcode/writer.h"
#include "log/run_log.h"
#include "log/text_out.h"
#include "path/builder.h"

namespace dxfcut {

namespace {
constexpr unsigned kWarning = MB_ICONWARNING | MB_OK;
}  // namespace

// The G-code output of one save: a file, or the front end's standard output.
class GCodeOut {
 public:
  GCodeOut() { UseClassicNumbers(redirected_); }

  // False when path cannot be created or opened for writing.
  bool Open(const std::string& path, std::streambuf* standardOutput) {
    if (standardOutput != nullptr && path == kStandardOutputPath) {
      crlf_.SetTarget(standardOutput);
      redirected_.rdbuf(&crlf_);
      toStandardOutput_ = true;
      return true;
    }
    return file_.open(path);
  }

  std::ostream& stream() { return toStandardOutput_ ? redirected_ : static_cast<std::ostream&>(file_); }

  // After a failed write: a cut-off program must not pass for a whole one,
  // so a regular file goes; devices and standard output stay as they are.
  void Discard(const std::string& path) const {
    std::error_code error;
    if (!toStandardOutput_ && std::filesystem::is_regular_file(path, error)) std::filesystem::remove(path, error);
  }

  // Writes out what is buffered and closes; false when some of the text did
  // not reach its target, while the writer ran or now.
  bool Close() {
    if (toStandardOutput_) {
      redirected_.flush();
      return !redirected_.fail();
    }
    const bool written = !file_.fail();
    file_.close();
    return written && !file_.fail();
  }

 private:
  TextFileOut file_;
  CrLfBuf crlf_;
  std::ostream redirected_{nullptr};
  bool toStandardOutput_ = false;
};

namespace {

// An ifstream opens a folder without complaint; reading it then fails.
bool OpenInput(std::ifstream& input, const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  input.open(path, std::ios::in | std::ios::binary);
  return input.is_open();
}

}  // namespace

std::string OutputNameFor(std::string_view inputPath) {
  const std::size_t slash = inputPath.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = inputPath.rfind('.');
  const bool nameHasDot = dot != std::string_view::npos && dot >= nameStart;
  std::string name(inputPath.substr(0, nameHasDot ? dot : inputPath.size()));
  name += ".TXT";
  return name;
}

Commands::Commands(ConversionState& state, Platform& platform, std::string runLogName)
    : openData{OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "CAD files (*.dxf)|*.dxf", "DXF", ""},
      saveData{OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "G-Code files (*.Ttxt)|*.txt", "TXT", ""},
      state_(state),
      platform_(platform),
      runLogName_(std::move(runLogName)) {}

void Commands::CmOpen() {
  std::ifstream input;
  for (;;) {
    if (!platform_.RunFileOpenDialog(openData)) {
      lastOpen = OpenOutcome::Cancelled;
      return;
    }
    if (OpenInput(input, openData.fileName)) break;
    platform_.MessageBox(openData.fileName, "File not found", kWarning);
  }
  const std::string path = openData.fileName;

  RunLog() << "Parsing file: " << path << std::flush;
  ResetDrawing(state_);
  // The drawing on screen is no longer the one a save would have written.
  state_.converted = false;
  bool errors = ReadDrawing(state_, input);
  input.close();

  state_.outputName = OutputNameFor(path);

  std::ostringstream count;
  UseClassicNumbers(count);
  count << state_.primaryCount << " Primary drawing objects in file.";
  platform_.AddLogLine(count.str());

  if (BuildCuttingLine(state_)) errors = true;

  if (errors) {
    platform_.MessageBox("File has errors. See " + runLogName_ + " for details.", "DXF Convert", kWarning);
    lastOpen = OpenOutcome::Errors;
  } else {
    platform_.AddLogLine("Cutting line complete, no errors.");
    state_.converted = true;
    lastOpen = OpenOutcome::Clean;
  }
}

bool Commands::WriteTo(GCodeOut& out, const std::string& path) {
  RunLog() << "\nSave to " << path << std::endl;
  WriteGCode(state_, state_.pathStart, out.stream());
  if (out.Close()) return true;
  out.Discard(path);
  RunLog() << "Can't write file " << path << std::endl;
  platform_.MessageBox(path, "Can't write file", kWarning);
  lastSave = SaveOutcome::WriteFailed;
  return false;
}

void Commands::CmSave() {
  GCodeOut out;
  if (!out.Open(state_.outputName, standardOutput)) {
    platform_.MessageBox(state_.outputName, "Can't create file", kWarning);
    lastSave = SaveOutcome::CreateFailed;
    return;
  }
  if (!WriteTo(out, state_.outputName)) return;
  platform_.AddLogLine("Saved to:");
  platform_.AddLogLine(state_.outputName);
  lastSave = SaveOutcome::Saved;
}

void Commands::CmSaveAs() {
  GCodeOut out;
  for (;;) {
    if (!platform_.RunFileSaveDialog(saveData)) {
      lastSave = SaveOutcome::Cancelled;
      return;
    }
    if (out.Open(saveData.fileName, standardOutput)) break;
    platform_.MessageBox(saveData.fileName, "Can't create file", kWarning);
  }
  const std::string path = saveData.fileName;

  // Only a file written whole becomes the target of later Saves.
  if (!WriteTo(out, path)) return;
  state_.outputName = path;
  platform_.AddLogLine("Saved to:");
  platform_.AddLogLine(path);
  lastSave = SaveOutcome::Saved;
}

void Commands::CmAbout() {
  platform_.MessageBox("Convert AutoDesk .DXF file into\nG-Code command sequence", "File Converter", MB_OK);
}

}  // namespace dxfcut
