// SPDX-License-Identifier: MIT
#include "app/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/scripted_platform.h"
#include "log/run_log.h"
#include "support/dxf_text.h"
#include "support/flush_marks.h"
#include "support/fixture.h"

namespace dxfcut::test {
namespace {

namespace fs = std::filesystem;

// The box type expected with the failure messages below; the About box has 0 instead.
constexpr unsigned kWarning = 48;

// One line from the origin to X 25.4. Screen texts and the "LINE" entries of the log show whole
// millimetres, rounded, so 25.4 appears as 25 and 50.8 as 51, while the G-code keeps the fraction.
const std::string kLineDxf = LineDxf();
const std::string kLineGCode = "G21\r\nG1 X25.4 Y0 F10\r\n";
const std::vector<std::string> kLineLines = {"1 Primary drawing objects in file.", "Sorted cutting line follows:",
                                             "LINE 0/0 to 25/0", "Cutting line complete, no errors."};

// The whole run log of one clean open of kLineDxf. It is matched character by character, spelling
// and blank lines included, and there is no line break between the path and "Main Program". Line
// ends are plain \n here because the tests compare it with Lf(log.text()).
std::string LineRunLog(const std::string& path) {
  return "Parsing file: " + path + "Main Program\n" +
         "Line: Layer=1 X0=0 Y0=0 X1=25.4 Y1=0\n"
         "End of main progam\n"
         "\n"
         "\n"
         "End of file.  1 Primary drawing entities found\n"
         "\n"
         "LINE 0/0 to 25/0\n";
}
// What one successful save of kLineDxf appends to the run log, to be added after LineRunLog in the
// order the commands ran.
std::string LineSaveLog(const std::string& path) { return "\nSave to " + path + "\nLine to 25/0\n"; }

// The reader reports the layer; the LINE is read and placed.
const std::string kNoFeedDxf = NoFeedLayerDxf();
// Read cleanly; the builder finds a 2.54 mm gap between the two lines.
const std::string kGapDxf = GapDxf();
const std::string kEmptyDxf = EmptyDxf();

// Runs the commands without a real screen. A test queues dialog answers, calls a command, then
// looks at the recorded lines and boxes, the run log text and the files in a scratch folder. A
// dialog that finds no queued answer counts as cancelled, which is what ends the retry loops in
// the tests below.
class CommandsTest : public ::testing::Test {
 protected:
  // Writes a drawing into the scratch folder and returns its full path. The name may hold folders,
  // such as "v1.2/PART.DXF".
  std::string Drawing(const std::string& name, const std::string& text) { return WriteBytes(dir / name, text); }

  // Queues exactly one answer. If that path fails to open, the dialog that follows finds the queue
  // empty and the command ends as Cancelled.
  void Open(const std::string& path) {
    platform.dialogs.openAnswers.push_back(path);
    commands.CmOpen();
  }
  void SaveAs(const std::string& path) {
    platform.dialogs.saveAnswers.push_back(path);
    commands.CmSaveAs();
  }

  // The order of these members matters: commands is built from state, platform and the log stream,
  // so they must be declared before it. They are then also destroyed after it.
  CapturedRunLog log;
  ScriptedPlatform platform;
  ConversionState state;
  Commands commands{state, platform, log.stream()};
  ScratchDir dir;
};

// Both dialogs begin without a file name. The tests of Starts(Dialog::Save) rely on this for the
// "" they expect as the first starting path.
TEST_F(CommandsTest, DialogDataIsSetUpForDrawingsAndGCode) {
  EXPECT_EQ(commands.openData.flags, 4100u);
  EXPECT_EQ(commands.openData.filter, "CAD files (*.dxf)|*.dxf");
  EXPECT_EQ(commands.openData.defaultExt, "DXF");
  EXPECT_EQ(commands.openData.fileName, "");
  EXPECT_EQ(commands.saveData.flags, 6u);
  EXPECT_EQ(commands.saveData.filter, "G-Code files (*.Ttxt)|*.txt");
  EXPECT_EQ(commands.saveData.defaultExt, "TXT");
  EXPECT_EQ(commands.saveData.fileName, "");
}

// Opening already settles the output name, part.dxf giving part.TXT beside it, so CmSave needs no
// dialog.
TEST_F(CommandsTest, CleanConversionThenSave) {
  const std::string path = Drawing("part.dxf", kLineDxf);
  Open(path);
  EXPECT_EQ(commands.lastOpen, OpenOutcome::Clean);
  EXPECT_TRUE(commands.CeSave());
  EXPECT_EQ(commands.converter().outputName(), dir / "part.TXT");
  EXPECT_EQ(platform.screen.lines, kLineLines);
  EXPECT_TRUE(platform.screen.boxes.empty());
  EXPECT_EQ(Lf(log.text()), LineRunLog(path));

  commands.CmSave();
  EXPECT_EQ(commands.lastSave, SaveOutcome::Saved);
  EXPECT_EQ(ReadFileBytes(dir / "part.TXT"), kLineGCode);
  // The whole log is compared again, which shows that saving only appended and that the text of
  // the run before it is unchanged.
  EXPECT_EQ(Lf(log.text()), LineRunLog(path) + LineSaveLog(dir / "part.TXT"));
  std::vector<std::string> expected = kLineLines;
  expected.insert(expected.end(), {"Saved to:", dir / "part.TXT"});
  EXPECT_EQ(platform.screen.lines, expected);
}

// Cancel is tried twice: with nothing loaded yet, and after a good conversion, where drawing,
// plan, output name and both logs must survive.
TEST_F(CommandsTest, CancelLeavesEverythingAsItWas) {
  commands.CmOpen();  // nothing scripted: Cancel
  EXPECT_EQ(commands.lastOpen, OpenOutcome::Cancelled);
  EXPECT_TRUE(platform.screen.events.empty());
  EXPECT_EQ(log.text(), "");

  Open(Drawing("part.dxf", kLineDxf));
  const std::string logBefore = log.text();
  const std::size_t eventsBefore = platform.screen.events.size();
  // An explicit nullopt is a Cancel too, the same as an empty queue.
  platform.dialogs.openAnswers.push_back(std::nullopt);
  commands.CmOpen();
  EXPECT_EQ(commands.lastOpen, OpenOutcome::Cancelled);
  EXPECT_EQ(platform.screen.events.size(), eventsBefore);
  EXPECT_EQ(log.text(), logBefore);
  EXPECT_TRUE(commands.CeSave());
  EXPECT_EQ(commands.converter().outputName(), dir / "part.TXT");
  // Checked before saving, so that a lost plan shows up here and not as a puzzling difference in
  // the G-code.
  ASSERT_FALSE(state.plan.empty());

  commands.CmSave();  // still the drawing read before the Cancel
  EXPECT_EQ(ReadFileBytes(dir / "part.TXT"), kLineGCode);
}

// A path that cannot be opened brings a warning and then the dialog again. Since each round queues
// one bad path only, the second dialog is a Cancel, and that is the final outcome.
TEST_F(CommandsTest, FileNotFoundThenCancel) {
  Open(Drawing("part.dxf", kLineDxf));
  const std::string logBefore = log.text();
  // Cleared so that the check for no lines after the loop covers the failed opens alone.
  platform.screen.lines.clear();

  // A missing file and a folder both fail to open as a drawing.
  for (const std::string& bad : {dir / "missing.dxf", dir / ""}) {
    // Boxes and dialog runs are cleared each round, so the counts below, one box and two dialogs,
    // belong to this path only.
    platform.screen.boxes.clear();
    platform.dialogs.runs.clear();
    Open(bad);
    EXPECT_EQ(commands.lastOpen, OpenOutcome::Cancelled) << bad;
    EXPECT_EQ(platform.screen.boxes, (std::vector<Box>{{bad, "File not found", kWarning}})) << bad;
    // The dialog shows again, starting from the path that failed.
    const std::vector<std::string> starts = platform.dialogs.Starts(Dialog::Open);
    ASSERT_EQ(starts.size(), 2u) << bad;
    EXPECT_EQ(starts[1], bad);
  }
  EXPECT_TRUE(platform.screen.lines.empty());
  EXPECT_EQ(log.text(), logBefore);
  // The drawing read first was never replaced, so it is still converted and keeps its output name.
  EXPECT_TRUE(commands.CeSave());
  EXPECT_EQ(commands.converter().outputName(), dir / "part.TXT");
}

// Both answers are used up by a single CmOpen. The failed path leaves a box but no screen line and
// no log text, so the log is that of a run which began with the good file.
TEST_F(CommandsTest, FileNotFoundThenAFileThatOpens) {
  const std::string path = Drawing("part.dxf", kLineDxf);
  platform.dialogs.openAnswers = {dir / "missing.dxf", path};
  commands.CmOpen();
  EXPECT_EQ(commands.lastOpen, OpenOutcome::Clean);
  EXPECT_EQ(platform.screen.boxes, (std::vector<Box>{{dir / "missing.dxf", "File not found", kWarning}}));
  EXPECT_EQ(platform.screen.lines, kLineLines);
  EXPECT_EQ(Lf(log.text()), LineRunLog(path));
}

// Two kinds of error, one from the reader and one from the builder, must end in the same way: a
// single warning box, Errors as the outcome and CeSave false. The lines differ, because the gap
// (25.4 to 27.94, shown as 2.5mm) is reported between the two lines it separates.
TEST_F(CommandsTest, ErrorsWarnNamingTheRunLogAfterAllLines) {
  struct Case {
    const char* what;
    const std::string& dxf;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"layer without a feed rate", kNoFeedDxf,
       {"**ERROR** Layer 9 has no feed rate", "1 Primary drawing objects in file.", "Sorted cutting line follows:",
        "LINE 0/0 to 51/0"}},
      {"gap in the cutting line", kGapDxf,
       {"2 Primary drawing objects in file.", "Sorted cutting line follows:", "LINE 0/0 to 25/0",
        "**ERROR** Discontinuity 2.5mm", "LINE 28/0 to 51/0"}},
  };
  for (const char* runLogName : {"quon.txt", "logs/run 1.txt"}) {
    for (const Case& c : cases) {
      // A new platform and state for each case, so that events and boxes start empty. The log
      // still goes to the fixture's stream; runLogName is just the text put into the message.
      ScriptedPlatform other;
      ConversionState fresh;
      Commands named(fresh, other, log.stream(), runLogName);
      other.dialogs.openAnswers.push_back(Drawing("bad.dxf", c.dxf));
      named.CmOpen();
      std::vector<std::string> expected = c.lines;
      expected.push_back(std::string("[DXF Convert] File has errors. See ") + runLogName + " for details.");
      // Events hold lines and box texts in the order they appeared, so this equality also proves
      // that the warning comes after the last line.
      EXPECT_EQ(other.screen.events, expected) << c.what;
      ASSERT_EQ(other.screen.boxes.size(), 1u) << c.what;
      EXPECT_EQ(other.screen.boxes[0].type, kWarning) << c.what;
      EXPECT_EQ(named.lastOpen, OpenOutcome::Errors) << c.what;
      EXPECT_FALSE(named.CeSave()) << c.what;
      // The output name is derived even when the drawing has errors, which the save in the next
      // test depends on.
      EXPECT_EQ(named.converter().outputName(), dir / "bad.TXT") << c.what;
    }
  }
}

// Alternates good and bad drawings, so that a converted flag left over from the file before would
// be caught in both directions.
TEST_F(CommandsTest, EveryOpenThatReadsAFileDecidesConvertedAfresh) {
  const std::string clean = Drawing("clean.dxf", kLineDxf);
  const std::string gap = Drawing("gap.dxf", kGapDxf);
  Open(clean);
  EXPECT_TRUE(commands.CeSave());
  Open(gap);
  EXPECT_FALSE(commands.CeSave());
  Open(clean);
  EXPECT_TRUE(commands.CeSave());
  Open(dir / "missing.dxf");  // never read: the drawing on screen stays
  EXPECT_TRUE(commands.CeSave());
  Open(Drawing("nofeed.dxf", kNoFeedDxf));
  EXPECT_FALSE(commands.CeSave());

  // Save still runs (the button is never disabled) and writes the drawing on
  // screen under its own name, not the last clean one.
  commands.CmSave();
  EXPECT_EQ(commands.lastSave, SaveOutcome::Saved);
  EXPECT_EQ(ReadFileBytes(dir / "nofeed.TXT"), "G21\r\nG1 X50.8 Y0 F10\r\n");
  // No save ran while clean.dxf was loaded, so this file could come only from a stale output name.
  EXPECT_FALSE(fs::exists(dir / "clean.TXT"));
}

// Without an open the output name is still empty, and a file with an empty name cannot be created.
// The failure comes before anything is printed or logged.
TEST_F(CommandsTest, SaveBeforeAnyOpenCannotCreateTheEmptyName) {
  commands.CmSave();
  EXPECT_EQ(commands.lastSave, SaveOutcome::CreateFailed);
  EXPECT_EQ(platform.screen.boxes, (std::vector<Box>{{"", "Can't create file", kWarning}}));
  EXPECT_TRUE(platform.screen.lines.empty());
  EXPECT_EQ(log.text(), "");
}

TEST_F(CommandsTest, SaveToAFolderCannotCreateIt) {
  Open(Drawing("part.dxf", kLineDxf));
  // A folder that already has the output name stands in the way, since a folder cannot be opened
  // for writing.
  fs::create_directory(dir / "part.TXT");
  // Sizes and text are noted after the open, so the comparisons below show that the failed save
  // added neither a screen line nor a log entry.
  const std::size_t linesBefore = platform.screen.lines.size();
  const std::string logBefore = log.text();
  commands.CmSave();
  EXPECT_EQ(commands.lastSave, SaveOutcome::CreateFailed);
  EXPECT_EQ(platform.screen.boxes, (std::vector<Box>{{dir / "part.TXT", "Can't create file", kWarning}}));
  EXPECT_EQ(platform.screen.lines.size(), linesBefore);
  EXPECT_EQ(log.text(), logBefore);
}

// A path chosen in Save As becomes the output name, and a later plain Save goes there too, no
// longer to the name derived from the drawing.
TEST_F(CommandsTest, SaveAsThenSaveWriteTheSameFile) {
  const std::string path = Drawing("part.dxf", kLineDxf);
  Open(path);
  const std::string target = dir / "out/A.TXT";
  fs::create_directory(dir / "out");
  SaveAs(target);
  EXPECT_EQ(commands.lastSave, SaveOutcome::Saved);
  EXPECT_EQ(commands.converter().outputName(), target);
  EXPECT_EQ(platform.dialogs.Starts(Dialog::Save), std::vector<std::string>{""});
  EXPECT_EQ(ReadFileBytes(target), kLineGCode);

  // Removed so that CmSave has to write the file again; the first copy would otherwise satisfy the
  // next check by itself.
  fs::remove(target);
  commands.CmSave();
  EXPECT_EQ(ReadFileBytes(target), kLineGCode);
  EXPECT_FALSE(fs::exists(dir / "part.TXT"));

  std::vector<std::string> expected = kLineLines;
  expected.insert(expected.end(), {"Saved to:", target, "Saved to:", target});
  EXPECT_EQ(platform.screen.lines, expected);
  EXPECT_EQ(Lf(log.text()), LineRunLog(path) + LineSaveLog(target) + LineSaveLog(target));
}

// Two names are remembered separately. The converter's output name is derived again by each open
// that reads a file, while the save dialog keeps the last path chosen in it.
TEST_F(CommandsTest, OpenAfterSaveAsDerivesTheNameAgainButTheSaveDialogKeepsItsPath) {
  Open(Drawing("part.dxf", kLineDxf));
  SaveAs(dir / "chosen.TXT");
  Open(Drawing("other.dxf", kLineDxf));
  EXPECT_EQ(commands.converter().outputName(), dir / "other.TXT");
  commands.CmSave();
  EXPECT_EQ(ReadFileBytes(dir / "other.TXT"), kLineGCode);
  commands.CmSaveAs();  // nothing scripted: Cancel
  EXPECT_EQ(commands.lastSave, SaveOutcome::Cancelled);
  EXPECT_EQ(platform.dialogs.Starts(Dialog::Save), (std::vector<std::string>{"", dir / "chosen.TXT"}));
  EXPECT_EQ(commands.converter().outputName(), dir / "other.TXT");
}

// Save As does not create missing folders. Unlike CmSave, which ends as CreateFailed, it shows the
// dialog again from the failed path, and the empty queue then makes the outcome Cancelled.
TEST_F(CommandsTest, SaveAsThatCannotCreateAsksAgainThenCancelChangesNothing) {
  Open(Drawing("part.dxf", kLineDxf));
  const std::string logBefore = log.text();
  const std::size_t linesBefore = platform.screen.lines.size();
  const std::string bad = dir / "no such folder/A.TXT";
  SaveAs(bad);
  EXPECT_EQ(commands.lastSave, SaveOutcome::Cancelled);
  EXPECT_EQ(platform.screen.boxes, (std::vector<Box>{{bad, "Can't create file", kWarning}}));
  EXPECT_EQ(platform.dialogs.Starts(Dialog::Save), (std::vector<std::string>{"", bad}));
  EXPECT_EQ(platform.screen.lines.size(), linesBefore);
  EXPECT_EQ(log.text(), logBefore);
  // The rejected path was not taken over, so a following Save would still write part.TXT.
  EXPECT_EQ(commands.converter().outputName(), dir / "part.TXT");
}

// Neither the screen nor the run log is cleared by a new open, so both hold the two runs in order.
TEST_F(CommandsTest, TwoConversionsAppendToBothLogs) {
  const std::string first = Drawing("first.dxf", kLineDxf);
  const std::string second = Drawing("second.dxf", kLineDxf);
  Open(first);
  commands.CmSave();
  Open(second);
  commands.CmSave();

  std::vector<std::string> expected = kLineLines;
  expected.insert(expected.end(), {"Saved to:", dir / "first.TXT"});
  expected.insert(expected.end(), kLineLines.begin(), kLineLines.end());
  expected.insert(expected.end(), {"Saved to:", dir / "second.TXT"});
  EXPECT_EQ(platform.screen.lines, expected);
  EXPECT_EQ(Lf(log.text()), LineRunLog(first) + LineSaveLog(dir / "first.TXT") + LineRunLog(second) +
                                LineSaveLog(dir / "second.TXT"));
}

// No objects is not an error: the drawing counts as converted, and its program is the G21 line
// alone.
TEST_F(CommandsTest, EmptyDrawingConvertsCleanlyAndSavesOnlyTheHeader) {
  Open(Drawing("empty.dxf", kEmptyDxf));
  EXPECT_EQ(platform.screen.lines, (std::vector<std::string>{"0 Primary drawing objects in file.",
                                                      "Sorted cutting line follows:",
                                                      "Cutting line complete, no errors."}));
  EXPECT_TRUE(commands.CeSave());
  commands.CmSave();
  EXPECT_EQ(ReadFileBytes(dir / "empty.TXT"), "G21\r\n");
}

TEST_F(CommandsTest, AboutBox) {
  commands.CmAbout();
  EXPECT_EQ(platform.screen.boxes,
            (std::vector<Box>{{"Convert AutoDesk .DXF file into\nG-Code command sequence", "File Converter", 0}}));
}

// The converted flag and the output name are the converter's, not the state's.
TEST(ResetDrawing, DropsDrawingAndPlan) {
  ConversionState state;
  // The line is put into both the drawing and a plan, so that the reset has something to remove
  // from each.
  const EntityId line = AddLine(state.drawing, {.x1 = 1});
  state.drawing.main.push_back(line);
  state.plan = LinePlan(state.drawing, {{line, false}});
  // The second round resets a state that is already empty, which must work as well and leave it
  // empty.
  for (int round = 0; round < 2; ++round) {
    ResetDrawing(state);
    EXPECT_TRUE(state.drawing.entities.empty());
    EXPECT_TRUE(state.drawing.main.empty());
    EXPECT_TRUE(state.plan.empty());
    EXPECT_TRUE(state.plan.contours.empty());
  }
}

// Checks the text rule alone; no file is touched, so the 300-character folder names may be longer
// than a real file system allows. In "/home/j.doe/cad/part" the last dot lies before the last
// slash, so nothing is cut and .TXT is appended. "part.v2.dxf" loses only ".dxf", and "part."
// loses just its dot.
TEST(OutputName, StemEndsAtTheLastDotOfTheFileName) {
  const std::string longFolder(300, 'd');
  const struct {
    std::string input;
    std::string output;
  } cases[] = {
      {"/a/v1.2/PART.DXF", "/a/v1.2/PART.TXT"},
      {"/home/j.doe/cad/part", "/home/j.doe/cad/part.TXT"},
      {"/cad/part.dxf", "/cad/part.TXT"},
      {"PART.DXF", "PART.TXT"},
      {"part.v2.dxf", "part.v2.TXT"},
      {"part.", "part.TXT"},
      {"./part", "./part.TXT"},
      {"../x.y/part", "../x.y/part.TXT"},
      {"/" + longFolder + "/" + longFolder + ".dxf", "/" + longFolder + "/" + longFolder + ".TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputNameFor(c.input), c.output) << c.input;
}

TEST_F(CommandsTest, OpenDerivesTheNameInTheInputsOwnFolder) {
  const std::string path = Drawing("v1.2/PART.DXF", kLineDxf);
  Open(path);
  EXPECT_EQ(commands.converter().outputName(), dir / "v1.2/PART.TXT");
  commands.CmSave();
  EXPECT_EQ(ReadFileBytes(dir / "v1.2/PART.TXT"), kLineGCode);
  // This is the name that cutting at the first dot of "v1.2/PART.DXF" would give.
  EXPECT_FALSE(fs::exists(dir / "v1.TXT"));
}

TEST_F(CommandsTest, OutputNameHoldsAPathOfAnyLength) {
  // Deep enough that the path is far beyond 255 characters.
  std::string folder = dir / "";
  // Eight folders of 60 letters and a slash make 488 characters on top of the scratch path, while
  // each single name stays well below the usual limit of 255.
  for (int i = 0; i < 8; ++i) folder += std::string(60, static_cast<char>('a' + i)) + "/";
  Open(Drawing("part.dxf", kLineDxf));
  // Writing an empty file also creates the chain of folders, which Save As would not do itself.
  const std::string target = WriteBytes(folder + "long.TXT", "");
  ASSERT_GT(target.size(), 480u);
  SaveAs(target);
  EXPECT_EQ(commands.converter().outputName(), target);
  // Removed so that the next save must create the file from the remembered name, which fails if
  // the name was cut short.
  fs::remove(target);
  commands.CmSave();
  EXPECT_EQ(ReadFileBytes(target), kLineGCode);

  // Drawing puts the scratch folder in front, so that prefix and its slash are taken off first.
  const std::string input = Drawing(folder.substr(dir.path().size() + 1) + "in.dxf", kLineDxf);
  Open(input);
  EXPECT_EQ(commands.converter().outputName(), folder + "in.TXT");
}

// /dev/full is a Linux device that can be opened but refuses written data as if the disk were
// full. The failure therefore comes after the file was created, and the message is "Can't write
// file".
TEST_F(CommandsTest, WriteFailureIsReportedNotSaved) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // With a line the failure shows while the writer runs; with only the
  // header, which the writer does not flush, it shows when the file closes.
  for (const std::string& dxf : {kLineDxf, kEmptyDxf}) {
    Open(Drawing("part.dxf", dxf));
    platform.screen.lines.clear();
    platform.screen.boxes.clear();

    SaveAs("/dev/full");
    // A failed write is final: Save As does not ask again as it does for a file it cannot create,
    // or the empty queue would have made this Cancelled.
    EXPECT_EQ(commands.lastSave, SaveOutcome::WriteFailed);
    EXPECT_EQ(platform.screen.boxes, (std::vector<Box>{{"/dev/full", "Can't write file", kWarning}}));
    EXPECT_TRUE(platform.screen.lines.empty());
    EXPECT_EQ(commands.converter().outputName(), dir / "part.TXT");  // not taken from a failed save

    platform.screen.boxes.clear();
    // Set directly, since the failed Save As did not leave this name behind and CmSave has no
    // dialog to choose it in.
    commands.converter().SetOutputName("/dev/full");
    commands.CmSave();
    EXPECT_EQ(commands.lastSave, SaveOutcome::WriteFailed);
    EXPECT_EQ(platform.screen.boxes, (std::vector<Box>{{"/dev/full", "Can't write file", kWarning}}));
    EXPECT_TRUE(platform.screen.lines.empty());
  }
}

// Takes every byte, or refuses every byte.
class SinkBuf : public std::streambuf {
 public:
  explicit SinkBuf(bool accept) : accept_(accept) {}
  std::string bytes;

 protected:
  // The buffer has no put area, so single characters arrive here one by one. Returning eof reports
  // a failure, on which an ostream sets its badbit.
  int_type overflow(int_type ch) override {
    if (!accept_) return traits_type::eof();
    // A call with eof carries no character, so nothing is added. not_eof then turns it into
    // another value, because returning eof itself would mean failure.
    if (!traits_type::eq_int_type(ch, traits_type::eof())) bytes += traits_type::to_char_type(ch);
    return traits_type::not_eof(ch);
  }
  // Text written in bulk comes here. A result smaller than count, here 0, is how the stream learns
  // that the write failed.
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (!accept_) return 0;
    bytes.append(text, static_cast<std::size_t>(count));
    return count;
  }

 private:
  bool accept_;
};

// SaveProgramTo writes to a stream the caller already has. The name passed with it serves for the
// messages and the log, and no file of that name needs to be opened.
TEST_F(CommandsTest, StandardOutputTakesTheExactGCode) {
  Open(Drawing("part.dxf", kLineDxf));
  SinkBuf out(true);
  EXPECT_EQ(commands.converter().SaveProgramTo(out, "/dev/stdout"), SaveResult::Saved);
  EXPECT_EQ(out.bytes, kLineGCode);
  EXPECT_EQ(platform.screen.lines.back(), "/dev/stdout");
  // Only the end is compared, because the log still begins with the text of the open above.
  EXPECT_TRUE(Lf(log.text()).ends_with(LineSaveLog("/dev/stdout")));

  SinkBuf refusing(false);
  EXPECT_EQ(commands.converter().SaveProgramTo(refusing, "/dev/stdout"), SaveResult::WriteFailed);
  EXPECT_EQ(platform.screen.boxes, (std::vector<Box>{{"/dev/stdout", "Can't write file", kWarning}}));
}

// The run log shows how far a run got: it is flushed as each phase starts and
// ends (reading, building, checking, saving), never line by line.
TEST(CommandPhases, RunLogIsFlushedAtTheEndOfEachPhase) {
  ScratchDir dir;
  const std::string path = WriteBytes(dir / "part.dxf", kLineDxf);
  // Writes a '|' into the text at each flush, so the expected strings show where the flushes fall
  // among the words.
  FlushMarkingBuf marks;
  std::ostream log(&marks);
  ScriptedPlatform platform;
  ConversionState state;
  Commands commands{state, platform, log};
  platform.dialogs.openAnswers.push_back(path);
  commands.CmOpen();
  ASSERT_EQ(commands.lastOpen, OpenOutcome::Clean);
  // The first mark follows the file name, before any entity is read, so a run that stops while
  // reading has already named its file. The next one follows the reader's closing text, and the
  // pair at the end is two flushes with no text between them.
  EXPECT_EQ(marks.text, "Parsing file: " + path + "|Main Program\n"
                        "Line: Layer=1 X0=0 Y0=0 X1=25.4 Y1=0\n"
                        "End of main progam\n"
                        "\n"
                        "\n"
                        "End of file.  1 Primary drawing entities found\n"
                        "\n|"
                        "LINE 0/0 to 25/0\n||");
  // Cleared so that the save's text and marks stand alone: one flush once the target is named,
  // another when the line is written.
  marks.text.clear();
  platform.dialogs.saveAnswers.push_back(dir / "part.TXT");
  commands.CmSaveAs();
  EXPECT_EQ(marks.text, "\nSave to " + (dir / "part.TXT") + "\n|Line to 25/0\n|");
}

// Line ends of the files on disk, the run log written through its own file.
TEST(CommandFiles, EveryLineEndsInCrLf) {
  ScratchDir dir;
  RunLogFile runLog;
  ASSERT_EQ(runLog.Open(dir / "quon.txt"), LogOpenStatus::Opened);
  {
    // The inner block ends the use of the log stream before the log file is closed below.
    ScriptedPlatform platform;
    ConversionState state;
    Commands commands(state, platform, runLog.stream());
    // Arc, polyline and block records give the run log its longest lines.
    const std::string drawing = WriteBytes(dir / "bracket.dxf", ReadFileBytes(EXAMPLES_DIR "/bracket.dxf"));
    // One answer for each of the two CmOpen calls. The gap drawing has errors but is saved all the
    // same, which gives gap.TXT.
    platform.dialogs.openAnswers = {drawing, WriteBytes(dir / "gap.dxf", kGapDxf)};
    commands.CmOpen();
    commands.CmSave();
    commands.CmOpen();
    commands.CmSave();
  }
  // Closed before reading, so that text still in the buffer has reached the disk.
  EXPECT_TRUE(runLog.Close());
  for (const std::string name : {"quon.txt", "bracket.TXT", "gap.TXT"}) {
    const std::string bytes = ReadFileBytes(dir / name);
    // More than a lone line end, so that a nearly empty file cannot pass.
    ASSERT_GT(bytes.size(), 2u) << name;
    EXPECT_TRUE(bytes.ends_with("\r\n")) << name;
    // Looks both ways: a \n needs a \r before it and a \r needs a \n after it. "\r\r\n" fails at
    // its first byte, which the check of the file's end alone would miss.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << " at byte " << i;
      } else if (bytes[i] == '\r') {
        ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << name << " at byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace dxfcut::test
