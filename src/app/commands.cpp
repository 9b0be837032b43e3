// SPDX-License-Identifier: MIT
#include "app/commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/profile_options.h"
#include "dxf/reader.h"
#include "path/contour_path.h"
#include "path/flatten.h"
#include "path/kerf.h"
#include "path/leads.h"
#include "path/start.h"
#include "moves/figures.h"
#include "picture/svg.h"
#include "gcode/writer.h"
#include "io/atomic_file.h"
#include "log/text_out.h"
#include "path/builder.h"

namespace dxfcut {

namespace {

// The kerf each of the drawing's layers is cut with: its rule's, else [cut] kerf.
std::vector<double> KerfByLayer(const Profile& profile, const Drawing& drawing) {
  std::vector<double> kerfs;
  kerfs.reserve(drawing.layerNames.size());
  for (const std::string& name : drawing.layerNames) {
    const std::optional<LayerRule> rule = RuleForLayer(profile, name);
    kerfs.push_back(rule && rule->kerf ? *rule->kerf : profile.kerf);
  }
  return kerfs;
}

// The leads and overcut of each of the drawing's layers: its rule's, else [cut]'s
// (an engraved layer's: its rule's, else none).
// kerfCut: the plan's contours are already offset by their layer's kerf.
LeadOptions LeadOptionsFor(const Profile& profile, const Drawing& drawing, const std::vector<double>& kerfs,
                           bool kerfCut) {
  LeadOptions options;
  options.smallHole = profile.smallHole;
  options.smallHoleShare = profile.smallHoleFeed / 100.0;
  options.byLayer.reserve(drawing.layerNames.size());
  for (std::size_t i = 0; i < drawing.layerNames.size(); ++i) {
    const std::optional<LayerRule> rule = RuleForLayer(profile, drawing.layerNames[i]);
    LeadRule lead;
    // A mark is not pierced: an engraved layer takes only the leads it names itself.
    const bool marks = rule && rule->use == LayerUse::Engrave;
    const LeadRule cut = marks ? LeadRule{} : LeadRule{profile.leadIn, profile.leadOut, profile.overcut};
    lead.leadIn = rule && rule->leadIn ? *rule->leadIn : cut.leadIn;
    lead.leadOut = rule && rule->leadOut ? *rule->leadOut : cut.leadOut;
    lead.overcut = rule && rule->overcut ? *rule->overcut : cut.overcut;
    lead.smallHoles = !marks;
    if (rule && rule->smallHole) lead.smallHole = *rule->smallHole;
    if (rule && rule->smallHoleFeed) lead.smallHoleShare = *rule->smallHoleFeed / 100.0;
    lead.kind = rule && rule->leadKind ? *rule->leadKind : profile.leadKind;
    lead.kerf = kerfCut && i < kerfs.size() ? kerfs[i] : 0.0;
    options.byLayer.push_back(lead);
  }
  return options;
}

bool AnyLeads(const LeadOptions& options) {
  return options.smallHole > 0.0 || std::any_of(options.byLayer.begin(), options.byLayer.end(), [](const LeadRule& r) {
           return r.leadIn > 0.0 || r.leadOut > 0.0 || r.overcut > 0.0 || (r.smallHoles && r.smallHole.value_or(0.0) > 0.0);
         });
}

// "600.0 x 400.0 mm"
std::string AreaText(const std::pair<double, double>& area) {
  ProgramFigures box;
  box.cuts = true;
  box.high = {area.first, area.second};
  return SizeText(box).substr(6);
}

constexpr unsigned kWarning = MB_ICONWARNING | MB_OK;

// Spelled so since the first version; operators know it by that text.
constexpr const char* kClassicSaveFilter = "G-Code files (*.Ttxt)|*.txt";

// An ifstream opens a folder without complaint; reading it then fails.
bool OpenInput(std::ifstream& input, const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  input.open(path, std::ios::in | std::ios::binary);
  return input.is_open();
}

// Looked at, not opened: opening a FIFO waits for a writer, and opening a
// device may act. Whatever cannot be opened at all (missing, a socket) or
// read (a folder) is left to OpenInput.
bool FifoOrDevice(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 &&
         (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode));
}

// The size the Reading phase is measured against; 0 when unknown (a FIFO).
std::uintmax_t InputSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

SaveOutcome OutcomeOf(SaveResult result) {
  switch (result) {
    case SaveResult::Saved:
      return SaveOutcome::Saved;
    case SaveResult::CreateFailed:
      return SaveOutcome::CreateFailed;
    case SaveResult::WriteFailed:
      return SaveOutcome::WriteFailed;
    case SaveResult::OverMoveLimit:
      return SaveOutcome::OverMoveLimit;
    case SaveResult::Cancelled:
      return SaveOutcome::Cancelled;
  }
  return SaveOutcome::None;
}

OpenOutcome OutcomeOf(OpenResult result) {
  switch (result) {
    case OpenResult::NotFound:
      return OpenOutcome::NotFound;
    case OpenResult::Converted:
      return OpenOutcome::Clean;
    case OpenResult::ConvertedWithErrors:
      return OpenOutcome::Errors;
    case OpenResult::Cancelled:
      return OpenOutcome::Cancelled;
  }
  return OpenOutcome::None;
}

}  // namespace

// The G-code output of one save. A regular file is written beside its name
// and renamed over it only when complete, so no cut-off program ever stands
// under the real name; devices and FIFOs are written as they are; a stream
// the caller owns takes the text directly.
class GCodeOut {
 public:
  GCodeOut() { UseClassicNumbers(text_); }

  bool Open(const std::string& path) {
    const OutputOpenResult opened = atomic_.Open(path);
    if (opened.ok()) {
      // The file's own buffer turns the line ends as it writes out: one
      // copy of the program less than a CrLfBuf in front of it.
      if (!atomic_.SetLineEnds(LineEnds::CrLf)) return false;
      target_ = atomic_.Buffer();
      text_.rdbuf(target_);
      return true;
    }
    if (opened.status != OutputOpenStatus::TargetNotRegular) return false;
    if (!device_.open(path)) return false;
    direct_ = true;
    return true;
  }
  void Redirect(std::streambuf& target) {
    crlf_.SetTarget(&target);
    target_ = &crlf_;
    text_.rdbuf(target_);
  }

  std::ostream& stream() { return direct_ ? static_cast<std::ostream&>(device_) : text_; }

  // Reports the Saving phase as the lines go out and refuses the rest once
  // cancelled, so the file is never put in place. False for a device, which
  // takes the program as it comes.
  bool Track(ProgressTicket& ticket, std::uint64_t expectedLines) {
    if (direct_) return false;
    tracked_.emplace(target_, ticket);
    tracked_->CountLines(expectedLines);
    text_.rdbuf(&*tracked_);
    return true;
  }

  // Writes out what is buffered and puts the file in place; false when some
  // of the text did not reach its target, while the writer ran or now. A
  // failed file leaves the old one, if any, as it was.
  bool Close() {
    if (direct_) {
      const bool written = !device_.fail();
      device_.close();
      return written && !device_.fail();
    }
    text_.flush();
    const bool written = !text_.fail() && crlf_.Drain();
    // The tracking reports to a ticket that ends with the save.
    text_.rdbuf(nullptr);
    tracked_.reset();
    if (!atomic_.IsOpen()) return written;
    if (!written) {
      atomic_.Abort();
      return false;
    }
    return atomic_.Commit().ok();
  }

 private:
  AtomicFile atomic_;
  TextFileOut device_;
  CrLfBuf crlf_;
  std::streambuf* target_ = &crlf_;  // where the text goes: the file's buffer, or crlf_ to a caller's
  std::optional<ProgressOutBuf> tracked_;  // between text_ and target_
  std::ostream text_{nullptr};
  bool direct_ = false;
};

std::string OutputNameFor(std::string_view inputPath, std::string_view extension) {
  const std::size_t slash = inputPath.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = inputPath.rfind('.');
  const bool nameHasDot = dot != std::string_view::npos && dot >= nameStart;
  std::string name(inputPath.substr(0, nameHasDot ? dot : inputPath.size()));
  name += extension;
  return name;
}

Converter::Converter(ConversionState& state, Ui& screen, std::ostream& log, std::string runLogName)
    : state_(state), tagged_(screen), screen_(tagged_), log_(log), runLogName_(std::move(runLogName)) {}

void Converter::SetProfile(Profile profile) {
  profile_ = std::move(profile);
  converted_ = false;
}

OpenResult Converter::OpenDrawing(const std::string& path) {
  if (regularOnly_ && FifoOrDevice(path)) {
    screen_.MessageBox(path, "Not a regular file", kWarning);
    return OpenResult::NotFound;
  }
  std::ifstream input;
  if (!OpenInput(input, path)) {
    screen_.MessageBox(path, "File not found", kWarning);
    return OpenResult::NotFound;
  }
  log_ << "Parsing file: " << path << std::flush;
  struct Recording {
    ScreenTags& tags;
    ~Recording() { tags.Stop(); }
  } recording{tagged_};
  if (recordTags_) tagged_.Start();
  ++conversions_;
  ResetDrawing(state_);
  problems_.clear();
  walkedMoveLines_.reset();
  // The drawing on screen is no longer the one a save would have written.
  converted_ = false;

  // Without a progress callback the stages see the sinks and input themselves.
  ProgressTicket ticket(progress_);
  const bool tracking = static_cast<bool>(progress_);
  ProgressInBuf trackedBuf(*input.rdbuf(), tracking ? InputSize(path) : 0, ticket);
  std::istream trackedInput(&trackedBuf);
  ProgressLog trackedLog(log_, ticket, false);  // after "Parsing file: PATH"
  ProgressScreen trackedScreen(screen_, ticket);
  const Reports sinks =
      tracking ? Reports{trackedLog, trackedScreen, &problems_, recordTags_ ? &tagged_ : nullptr} : reports();

  Findings found = ReadDrawing(state_.drawing, tracking ? trackedInput : input, sinks, ReadOptionsFor(profile_));
  input.close();
  sinks.log.flush();  // the run log shows how far a run got: each phase reaches the disk as it ends
  if (ticket.cancelled()) return CancelOpen(path, trackedLog);

  outputName_ = OutputNameFor(path, profile_.extension);

  std::ostringstream count;
  UseClassicNumbers(count);
  count << state_.drawing.main.size() << " Primary drawing objects in file.";
  sinks.ScreenLine(count.str());

  // About one listing line for each entity placed.
  trackedScreen.CountLines(Phase::Building, static_cast<std::uint64_t>(state_.drawing.main.size()));
  const std::uint64_t maxMoves = MaxMoves();
  if (profile_.entities == EntitySet::All) {
    const ProgramCheck check = CheckDrawnProgram(state_.drawing, maxMoves, sinks);
    found |= check.found;
    overMoveLimit_ = check.overMoveLimit;
    // Placing the blocks of a runaway drawing would take what the limit keeps from the disk.
    if (!overMoveLimit_) {
      const Placed placed = FlattenInserts(state_.drawing, profile_.tolerance, maxMoves, sinks);
      found |= placed.findings;
      overMoveLimit_ = placed.overMoveLimit;
    }
    // A program refused for its size is not planned either: planning what
    // placing made up to the limit would take longer than the refusal may.
    if (!overMoveLimit_) {
      const auto contourOptions = [this] {
        ContourOptions options = ContourOptionsFor(profile_, state_.drawing);
        options.threads = planningThreads_;
        return options;
      };
      Planned planned = profile_.contours ? OrderContours(state_.drawing, contourOptions(), sinks)
                                          : BuildCuttingLine(state_.drawing, sinks);
      state_.plan = std::move(planned.plan);
      found |= planned.findings;
      // The start on the drawn contour: a corner of the part, not of the kerf's rounding.
      state_.plan = PlaceStarts(state_.drawing, std::move(state_.plan), profile_.start);
      const std::vector<double> kerfs = KerfByLayer(profile_, state_.drawing);
      const bool kerf = std::any_of(kerfs.begin(), kerfs.end(), [](double k) { return k > 0.0; });
      if (kerf && profile_.compensation == KerfBy::Offset) {
        state_.drawnContours = DrawnContours(state_.drawing, state_.plan, kerfs);
        Planned cut = CutToKerf(state_.drawing, std::move(state_.plan), kerfs, sinks);
        state_.plan = std::move(cut.plan);
        found |= cut.findings;
      } else if (kerf) {
        Planned cut = CompensateByController(state_.drawing, std::move(state_.plan), kerfs, sinks);
        state_.plan = std::move(cut.plan);
        found |= cut.findings;
      }
      const LeadOptions leads =
          LeadOptionsFor(profile_, state_.drawing, kerfs, kerf && profile_.compensation == KerfBy::Offset);
      if (AnyLeads(leads)) {
        Planned led = AddLeads(state_.drawing, std::move(state_.plan), leads, sinks);
        state_.plan = std::move(led.plan);
        found |= led.findings;
      }
      // On the path as cut: the bridge left standing is the tab less the width of the cut.
      const std::vector<TabRule> tabs = TabRulesFor(profile_, state_.drawing);
      if (!tabs.empty()) {
        Planned tabbed = PlaceTabs(state_.drawing, std::move(state_.plan), tabs, sinks);
        state_.plan = std::move(tabbed.plan);
        found |= tabbed.findings;
      }
    }
    sinks.log.flush();
    if (!ticket.Report(Phase::Checking, 0.0)) return CancelOpen(path, trackedLog);
    if (!overMoveLimit_) found |= Figures(sinks);
  } else {
    Planned planned = BuildCuttingLine(state_.drawing, sinks);
    state_.plan = std::move(planned.plan);
    found |= planned.findings;
    // The classic reading keeps the drawing's own units and no sides to cut the kerf on.
    const std::vector<double> kerfs = KerfByLayer(profile_, state_.drawing);
    if (std::any_of(kerfs.begin(), kerfs.end(), [](double k) { return k > 0.0; })) {
      found |= sinks.Error(ProblemKind::Unsupported, {},
                           "**ERROR** The kerf is cut only with [drawing] entities = \"all\": the cut follows the drawn line");
    }
    if (AnyLeads(LeadOptionsFor(profile_, state_.drawing, kerfs, false)) || profile_.start != StartRule::Nearest) {
      found |= sinks.Error(ProblemKind::Unsupported, {},
                           "**ERROR** Leads, overcut, small holes and start rules are cut only with [drawing] entities = "
                           "\"all\": the cut starts on the drawn line");
    }
    sinks.log.flush();
    if (!ticket.Report(Phase::Checking, 0.0)) return CancelOpen(path, trackedLog);
    const ProgramCheck check = CheckProgram(state_.drawing, state_.plan, maxMoves, sinks);
    found |= check.found;
    overMoveLimit_ = check.overMoveLimit;
  }
  if (!ticket.Report(Phase::Checking, 1.0)) return CancelOpen(path, trackedLog);
  trackedLog.flush();

  if (HasErrors(found)) {
    // Without a run log the warning must not send the operator to a file that was not written.
    screen_.MessageBox(runLogName_.empty() ? std::string("File has errors. No run log was written.")
                                           : "File has errors. See " + runLogName_ + " for details.",
                       "DXF Convert", kWarning);
    return OpenResult::ConvertedWithErrors;
  }
  screen_.AddLogLine("Cutting line complete, no errors.");
  converted_ = true;
  return OpenResult::Converted;
}

Findings Converter::Figures(const Reports& sinks) {
  const std::uint64_t maxMoves = MaxMoves();
  FiguresSink sink(profile_.rapidRate, ZTimesFor(profile_), maxMoves);
  NullUi noScreen;
  WalkMoves(state_.drawing, state_.plan, sink, {sinks.log, noScreen},
            ProgramOptionsFor(profile_, state_.drawing).walk);
  const ProgramFigures& figures = sink.figures();
  walkedMoveLines_ = figures.moveLines;
  // Depth passes and tabs add lines the count before planning could not see.
  if (figures.moveLines > maxMoves) {
    overMoveLimit_ = true;
    return sinks.Error(ProblemKind::NotCut, {}, MoveLimitText(figures.moveLines, true, maxMoves));
  }
  sinks.Line(FiguresText(figures));
  sinks.Line(SizeText(figures));
  return CheckMachineArea(figures, sinks);
}

// A program larger than the machine reaches would run into its ends.
Findings Converter::CheckMachineArea(const ProgramFigures& figures, const Reports& sinks) const {
  if (!profile_.area || !figures.cuts) return Findings::Clean;
  const double width = figures.high.x - figures.low.x;
  const double height = figures.high.y - figures.low.y;
  // Half the output grid: a part drawn exactly to the area fits.
  constexpr double kSlack = 0.005;
  if (width <= profile_.area->first + kSlack && height <= profile_.area->second + kSlack) return Findings::Clean;
  (void)sinks.Error(ProblemKind::TooLarge, ProblemPlace::At(figures.high.x, figures.high.y),
                    "**ERROR** The program (" + SizeText(figures).substr(6) + ") is larger than the machine's area (" +
                        AreaText(*profile_.area) + ")");
  return Findings::Errors;
}

OpenResult Converter::CancelOpen(const std::string& path, ProgressLog& trackedLog) {
  ResetDrawing(state_);
  problems_.clear();
  overMoveLimit_ = false;
  walkedMoveLines_.reset();
  converted_ = false;
  // As before any Open: a Save has nothing of this drawing to write over.
  outputName_.clear();
  if (!trackedLog.FlushAtLineStart()) log_ << '\n';
  log_ << "Cancelled: " << path << std::endl;
  screen_.AddLogLine("Cancelled: " + path);
  return OpenResult::Cancelled;
}

SaveResult Converter::Write(GCodeOut& out, const std::string& shownName) {
  log_ << "\nSave to " << shownName << std::endl;
  ProgressTicket ticket(progress_);
  ProgressLog trackedLog(log_, ticket, true);
  ProgressScreen trackedScreen(screen_, ticket);
  // The plan's steps leave out depth passes and what the walk adds around
  // them; counted only for someone told of the progress.
  const auto expected = [this] {
    return walkedMoveLines_ ? *walkedMoveLines_ : CountMoveLines(state_.drawing, state_.plan, MaxMoves()).lines;
  };
  const bool tracking = progress_ && out.Track(ticket, expected() + 1);
  const Reports sinks = tracking ? Reports{trackedLog, trackedScreen, &problems_} : reports();
  if (!tracking || ticket.Report(Phase::Saving, 0.0)) {
    WriteGCode(state_.drawing, state_.plan, out.stream(), sinks, ProgramOptionsFor(profile_, state_.drawing));
  }
  // A cancel from here on still keeps the file from being put in place.
  if (tracking) (void)ticket.Report(Phase::Saving, 1.0);
  const bool written = out.Close();
  if (ticket.cancelled()) {
    if (!trackedLog.FlushAtLineStart()) log_ << '\n';
    log_ << "Cancelled: " << shownName << std::endl;
    screen_.AddLogLine("Cancelled: " + shownName);
    return SaveResult::Cancelled;
  }
  trackedLog.flush();
  if (!written) {
    log_ << "Can't write file " << shownName << std::endl;
    screen_.MessageBox(shownName, "Can't write file", kWarning);
    return SaveResult::WriteFailed;
  }
  screen_.AddLogLine("Saved to:");
  screen_.AddLogLine(shownName);
  return SaveResult::Saved;
}

// The window's Save button and --force save drawings with errors; a runaway
// program would fill the disk (and hang the window) before the save ended.
SaveResult Converter::RefuseOverMoveLimit(const std::string& shownName) {
  log_ << "\nNot saved to " << shownName << ": the program is over the move limit" << std::endl;
  screen_.MessageBox(shownName, "Program over the move limit, not saved", kWarning);
  return SaveResult::OverMoveLimit;
}

SaveResult Converter::SaveProgram(const std::string& path) {
  if (overMoveLimit_) return RefuseOverMoveLimit(path);
  GCodeOut out;
  if (!out.Open(path)) {
    screen_.MessageBox(path, "Can't create file", kWarning);
    return SaveResult::CreateFailed;
  }
  // Only a file written whole becomes the target of later Saves.
  const SaveResult result = Write(out, path);
  if (result == SaveResult::Saved) outputName_ = path;
  return result;
}

std::vector<NumberedMove> Converter::ProgramMoves(std::streambuf* text) {
  std::vector<NumberedMove> moves;
  NullLog noLog;
  NullUi noScreen;
  std::ostream discard(nullptr);
  // Counts lines like the real program; a failed stream would stop the walk.
  struct Counting : std::streambuf {
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
  } counting;
  discard.rdbuf(&counting);
  // The text goes through a save's own stream: its line ends and its numbers.
  GCodeOut out;
  if (text != nullptr) out.Redirect(*text);
  WriteGCode(state_.drawing, state_.plan, text != nullptr ? out.stream() : discard, {noLog, noScreen},
             ProgramOptionsFor(profile_, state_.drawing),
             [&moves](const Move& move, long long line) { moves.push_back({move, line}); });
  if (text != nullptr) (void)out.Close();
  return moves;
}

SaveResult Converter::SavePicture(const std::string& path, const std::string& title) {
  SvgOptions svg;
  svg.title = title;
  // A runaway program's moves would not fit in memory: its picture shows the problems alone.
  const std::string text = PictureSvg(DrawPicture(overMoveLimit_ ? std::vector<NumberedMove>() : ProgramMoves(), problems_,
                                                 {}, state_.drawnContours),
                                     svg);
  AtomicFile file;
  if (!file.Open(path).ok()) {
    screen_.MessageBox(path, "Can't create file", kWarning);
    return SaveResult::CreateFailed;
  }
  std::streambuf& out = *file.Buffer();
  const bool written = out.sputn(text.data(), static_cast<std::streamsize>(text.size())) ==
                       static_cast<std::streamsize>(text.size());
  if (!written || !file.Commit().ok()) {
    file.Abort();
    screen_.MessageBox(path, "Can't write file", kWarning);
    return SaveResult::WriteFailed;
  }
  return SaveResult::Saved;
}

SaveResult Converter::SaveProgramTo(std::streambuf& target, const std::string& shownName) {
  if (overMoveLimit_) return RefuseOverMoveLimit(shownName);
  GCodeOut out;
  out.Redirect(target);
  return Write(out, shownName);
}

Commands::Commands(ConversionState& state, Platform& platform, std::ostream& log, std::string runLogName)
    : openData{OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "CAD files (*.dxf)|*.dxf", "DXF", ""},
      saveData{OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, kClassicSaveFilter, "TXT", ""},
      platform_(platform),
      converter_(state, platform, log, std::move(runLogName)) {
  converter_.OpenRegularFilesOnly();
}

void Commands::CmOpen() {
  for (;;) {
    if (!platform_.RunFileOpenDialog(openData)) {
      lastOpen = OpenOutcome::Cancelled;
      return;
    }
    const OpenResult result = converter_.OpenDrawing(openData.fileName);
    if (result != OpenResult::NotFound) {
      lastOpen = OutcomeOf(result);
      return;
    }
  }
}

void Commands::CmOpenFile(const std::string& path) {
  openData.fileName = path;
  lastOpen = OutcomeOf(converter_.OpenDrawing(path));
}

void Commands::CmSave() { lastSave = OutcomeOf(converter_.SaveProgram(converter_.outputName())); }

void Commands::CmSaveAs() {
  const std::string& extension = converter_.profile().extension;
  if (extension == ClassicProfile().extension) {
    saveData.filter = kClassicSaveFilter;
    saveData.defaultExt = "TXT";
  } else {
    const std::string pattern = "*" + extension;
    saveData.filter = "G-Code files (" + pattern + ")|" + pattern;
    saveData.defaultExt = extension.substr(extension.starts_with('.') ? 1 : 0);
    // A name chosen for another profile keeps its stem, not its extension.
    const std::string& base = saveData.fileName.empty() ? converter_.outputName() : saveData.fileName;
    if (!base.empty()) saveData.fileName = OutputNameFor(base, extension);
  }
  for (;;) {
    if (!platform_.RunFileSaveDialog(saveData)) {
      lastSave = SaveOutcome::Cancelled;
      return;
    }
    const SaveResult result = converter_.SaveProgram(saveData.fileName);
    if (result != SaveResult::CreateFailed) {
      lastSave = OutcomeOf(result);
      return;
    }
  }
}

void Commands::CmSaveAnyway() { lastSave = OutcomeOf(converter_.SaveProgram(converter_.outputName())); }

void Commands::CmAbout() {
  platform_.MessageBox(kAboutText, kAboutCaption, MB_OK);
}

}  // namespace dxfcut
