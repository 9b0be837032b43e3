// SPDX-License-Identifier: MIT
// The Open, Save and Save As commands. The path core (Converter) opens,
// converts and saves given paths and says what happened; the window's
// commands are dialog loops around it, and the command-line converter calls
// it directly.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/conversion_state.h"
#include "app/progress.h"
#include "log/reports.h"
#include "model/drawing.h"
#include "moves/figures.h"
#include "moves/program_check.h"
#include "picture/picture.h"
#include "profile/profile.h"
#include "platform/platform.h"

namespace dxfcut {

// The G-code file name Open derives from an input path: the path up to the
// last "." of its file name (dots in folder names do not count; the whole path
// when the file name has none), then ".TXT".
std::string OutputNameFor(std::string_view inputPath, std::string_view extension = ".TXT");

enum class [[nodiscard]] OpenResult { NotFound, Converted, ConvertedWithErrors, Cancelled };
// OverMoveLimit: the program of the last conversion has more move lines than
// its limit allows, so nothing is written, whatever else its errors are.
enum class [[nodiscard]] SaveResult { Saved, CreateFailed, WriteFailed, OverMoveLimit, Cancelled };

class Converter {
 public:
  // runLogName is the run log the warning of a conversion with errors names.
  Converter(ConversionState& state, Ui& screen, std::ostream& log, std::string runLogName = "quon.txt");

  // Reads and converts the drawing at path. A path that cannot be opened is
  // shown in a "File not found" box and changes nothing; so is a FIFO or a
  // device after OpenRegularFilesOnly, in a "Not a regular file" box. Cancelled, it leaves
  // no drawing, no output name and "Cancelled: PATH" in both logs.
  OpenResult OpenDrawing(const std::string& path);
  // Writes the program of the last conversion to path, which becomes the
  // output name when written whole. Failures are shown in a box. Cancelled,
  // it leaves whatever stood under path as it was, and "Cancelled: PATH" in
  // both logs.
  SaveResult SaveProgram(const std::string& path);
  // Writes the program to target (standard output), shown as shownName.
  SaveResult SaveProgramTo(std::streambuf& target, const std::string& shownName);
  // Writes the picture of the program and of the last conversion's problems
  // as SVG to path, with the same care as the G-code. Works for a drawing
  // with errors too: that is when it is most wanted.
  SaveResult SavePicture(const std::string& path, const std::string& title);

  // The moves the program would make, numbered by their G-code lines; the
  // program's text goes to text when given, as a save would write it.
  std::vector<NumberedMove> ProgramMoves(std::streambuf* text = nullptr);
  // The problems of the last conversion, with their places.
  const std::vector<Problem>& problems() const { return problems_; }
  // Whether later Opens record which entity each of their screen lines is
  // about (off by default); the lines are counted from the first that the
  // Open shows after its drawing opened.
  void RecordScreenTags(bool on) { recordTags_ = on; }
  const ScreenTags& screenTags() const { return tagged_; }
  // How many Opens have read a drawing (each replaced the one before).
  std::uint64_t conversions() const { return conversions_; }
  // The last Open converted its drawing without errors, for this profile.
  bool converted() const { return converted_; }
  // Where Save writes: the name the last Open derived, or the path of the
  // last save written whole; empty before any Open and after a cancelled one.
  const std::string& outputName() const { return outputName_; }
  // As if a save to path had been written whole.
  void SetOutputName(std::string path) { outputName_ = std::move(path); }
  // Later Opens refuse a FIFO or a device: a window waiting in open() for a
  // writer that never comes could not even be closed.
  void OpenRegularFilesOnly() { regularOnly_ = true; }

  // The machine profile of the next conversions (classic until set); its
  // move limit unless SetMaxMoves overrides it. The last conversion's
  // program was made for the profile before: it is no longer converted.
  void SetProfile(Profile profile);
  const Profile& profile() const { return profile_; }
  // Programs of more move lines than this are conversion errors.
  void SetMaxMoves(std::uint64_t maxMoves) { maxMovesOverride_ = maxMoves; }
  std::uint64_t MaxMoves() const {
    return maxMovesOverride_ ? *maxMovesOverride_ : static_cast<std::uint64_t>(profile_.maxMoves);
  }
  // Threads the planning of later conversions may use (1 until set).
  void SetPlanningThreads(unsigned threads) { planningThreads_ = threads < 1 ? 1 : threads; }
  // The last conversion's program is over the move limit: no save writes it.
  bool OverMoveLimit() const { return overMoveLimit_; }

  // Told of the progress of every later Open and Save, which it may cancel;
  // none (the default): they run as they always did.
  void SetProgress(Progress progress) { progress_ = std::move(progress); }
  const Progress& progress() const { return progress_; }

  ConversionState& state() { return state_; }
  const ConversionState& state() const { return state_; }
  Reports reports() { return {log_, screen_, &problems_, recordTags_ ? &tagged_ : nullptr}; }

 private:
  SaveResult Write(class GCodeOut& out, const std::string& shownName);
  // The summary of a program: contours, lengths, time.
  // The figures and size lines of the summary; an error when the program is larger than the machine.
  Findings Figures(const Reports& sinks);
  Findings CheckMachineArea(const ProgramFigures& figures, const Reports& sinks) const;
  SaveResult RefuseOverMoveLimit(const std::string& shownName);
  OpenResult CancelOpen(const std::string& path, ProgressLog& trackedLog);

  ConversionState& state_;
  ScreenTags tagged_;  // passes every line on to the caller's screen
  Ui& screen_;
  std::ostream& log_;
  std::string runLogName_;
  Profile profile_ = ClassicProfile();
  std::vector<Problem> problems_;
  std::optional<std::uint64_t> maxMovesOverride_;
  std::string outputName_;
  bool converted_ = false;
  bool overMoveLimit_ = false;
  unsigned planningThreads_ = 1;
  // The move lines the walk of the plan made (every pass, lead and
  // compensated contour's extra line); none where it was not walked.
  std::optional<std::uint64_t> walkedMoveLines_;
  bool recordTags_ = false;
  bool regularOnly_ = false;
  std::uint64_t conversions_ = 0;
  Progress progress_;
};

// How the last dialog command ended.
enum class OpenOutcome { None, Cancelled, NotFound, Clean, Errors };
enum class SaveOutcome { None, Cancelled, Saved, CreateFailed, WriteFailed, OverMoveLimit };

class Commands {
 public:
  Commands(ConversionState& state, Platform& platform, std::ostream& log, std::string runLogName = "quon.txt");

  void CmOpen();
  // Open without the dialog, as if it had chosen path (a file given at start,
  // dropped or picked from the recent list).
  void CmOpenFile(const std::string& path);
  void CmSave();
  // Save As offers the profile's extension: its filter, and the name the
  // dialog proposes (classic keeps the filter it always had).
  void CmSaveAs();
  // Writes the program of a drawing with errors to the output name, as the
  // command line's --force does.
  void CmSaveAnyway();
  void CmAbout();
  // The About box's text and caption.
  static constexpr const char* kAboutText = "Convert AutoDesk .DXF file into\nG-Code command sequence";
  static constexpr const char* kAboutCaption = "File Converter";
  // Save and Save As are enabled exactly while this is true.
  bool CeSave() const { return converter_.converted(); }
  // The last Open converted its drawing with errors, and its program can be written.
  bool CeSaveAnyway() const {
    return !converter_.converted() && !converter_.outputName().empty() && !converter_.OverMoveLimit();
  }

  Converter& converter() { return converter_; }

  DialogData openData;
  DialogData saveData;

  OpenOutcome lastOpen = OpenOutcome::None;
  SaveOutcome lastSave = SaveOutcome::None;

 private:
  Platform& platform_;
  Converter converter_;
};

}  // namespace dxfcut
