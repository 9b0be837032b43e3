// SPDX-License-Identifier: MIT
// Progress reports and cancelling of Open and Save: what a run with a
// callback reports, that it changes nothing else, and what a cancel in each
// phase leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/scripted_platform.h"
#include "profile/read.h"
#include "support/recording_ui.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

namespace dxfcut::test {
namespace {

// More than three read slices of 256 KiB, and many 1024-line reports.
constexpr std::size_t kLines = 20'000;

struct Report {
  Phase phase;
  double fraction;
};

const char* Name(Phase phase) {
  switch (phase) {
    case Phase::Reading:
      return "Reading";
    case Phase::Building:
      return "Building";
    case Phase::Checking:
      return "Checking";
    case Phase::Saving:
      return "Saving";
  }
  return "?";
}

// One converter with its sinks recorded and every progress report kept;
// cancelAt (when set) refuses the report of that phase with that number
// (1-based) within the phase.
struct Recorded {
  explicit Recorded(bool withProgress = true) {
    if (withProgress) converter.SetProgress([this](Phase phase, double fraction) { return Take(phase, fraction); });
  }
  bool Take(Phase phase, double fraction) {
    reports.push_back({phase, fraction});
    if (!cancelPhase || *cancelPhase != phase) return true;
    return ++seenInPhase < cancelAt;
  }
  std::vector<Phase> Phases() const {
    std::vector<Phase> phases;
    for (const Report& r : reports)
      if (phases.empty() || phases.back() != r.phase) phases.push_back(r.phase);
    return phases;
  }

  CapturedRunLog log;
  RecordingUi screen;
  ConversionState state;
  Converter converter{state, screen, log.stream()};
  std::vector<Report> reports;
  std::optional<Phase> cancelPhase;
  int cancelAt = 1;
  int seenInPhase = 0;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class ProgressTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string big = WriteBytes(dir / "big.dxf", ChainDxf(kLines));
};

TEST_F(ProgressTest, ReportsEachPhaseInOrderAndChangesNothingElse) {
  Recorded plain(false);
  Recorded tracked;
  ASSERT_EQ(plain.converter.OpenDrawing(big), OpenResult::Converted);
  ASSERT_EQ(tracked.converter.OpenDrawing(big), OpenResult::Converted);
  EXPECT_EQ(tracked.Phases(), (std::vector<Phase>{Phase::Reading, Phase::Building, Phase::Checking}));
  ASSERT_EQ(plain.converter.SaveProgram(dir / "plain.TXT"), SaveResult::Saved);
  ASSERT_EQ(tracked.converter.SaveProgram(dir / "tracked.TXT"), SaveResult::Saved);
  EXPECT_EQ(tracked.Phases(),
            (std::vector<Phase>{Phase::Reading, Phase::Building, Phase::Checking, Phase::Saving}));

  // Within a phase the fraction never goes back, stays within 0..1 and ends
  // near the whole: the input read, one listing line for each LINE, every
  // program line written.
  for (Phase phase : {Phase::Reading, Phase::Building, Phase::Checking, Phase::Saving}) {
    SCOPED_TRACE(Name(phase));
    std::vector<double> fractions;
    for (const Report& r : tracked.reports)
      if (r.phase == phase) fractions.push_back(r.fraction);
    ASSERT_GE(fractions.size(), 2u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.front(), 0.0);
    EXPECT_GE(fractions.back(), 0.95);
    EXPECT_LE(fractions.back(), 1.0);
  }
  // The screens differ only in the name each program was saved to.
  ASSERT_EQ(tracked.screen.events.size(), kLines + 5);
  EXPECT_EQ(tracked.screen.events.back(), dir / "tracked.TXT");
  tracked.screen.events.back() = dir / "plain.TXT";
  EXPECT_EQ(tracked.screen.events, plain.screen.events);
  EXPECT_EQ(ReadFileBytes(dir / "tracked.TXT"), ReadFileBytes(dir / "plain.TXT"));
  std::string trackedLog = tracked.log.text();
  std::string plainLog = plain.log.text();
  trackedLog.replace(trackedLog.rfind("tracked.TXT"), 11, "plain.TXT");
  EXPECT_EQ(trackedLog, plainLog);
}

// Three depth passes write three times the lines of the plan's steps: the
// Saving fraction follows the lines written, half-way through the file near
// a half, not at the whole from a third of the way on.
TEST_F(ProgressTest, SavingCountsTheLinesOfEveryDepthPass) {
  ProfileResult grbl = LoadProfileFile(PROFILES_DIR "/grbl.toml");
  ASSERT_TRUE(grbl.profile.has_value());
  grbl.profile->toolMode = ToolMode::ZHeights;
  grbl.profile->cutZ = -3;
  grbl.profile->depthPerPass = 1;
  Recorded tracked;
  tracked.converter.SetProfile(*grbl.profile);
  ASSERT_EQ(tracked.converter.OpenDrawing(big), OpenResult::Converted);
  tracked.reports.clear();
  ASSERT_EQ(tracked.converter.SaveProgram(dir / "passes.nc"), SaveResult::Saved);
  std::vector<double> fractions;
  for (const Report& r : tracked.reports)
    if (r.phase == Phase::Saving) fractions.push_back(r.fraction);
  // Dozens of reports, the first at 0, the last at 1.
  ASSERT_GE(fractions.size(), 20u);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  const double middle = fractions[fractions.size() / 2];
  EXPECT_GT(middle, 0.4);
  EXPECT_LT(middle, 0.6);
  EXPECT_LT(fractions[fractions.size() - 2], 1.0);
}

struct OpenCancel {
  const char* what;
  Phase phase;
  int at;  // the report within the phase that cancels
  // Lines shown before "Cancelled: PATH".
  std::size_t linesBefore;
};

class CancelOpenTest : public ProgressTest, public ::testing::WithParamInterface<OpenCancel> {};

TEST_P(CancelOpenTest, LeavesNoDrawingAndSaysSoInBothLogs) {
  const OpenCancel& c = GetParam();
  Recorded run;
  // A drawing converted before: the cancelled Open leaves none.
  ASSERT_EQ(run.converter.OpenDrawing(WriteBytes(dir / "small.dxf", ChainDxf(2))), OpenResult::Converted);
  run.screen.lines.clear();
  run.screen.events.clear();
  run.cancelPhase = c.phase;
  run.cancelAt = c.at;

  EXPECT_EQ(run.converter.OpenDrawing(big), OpenResult::Cancelled);
  EXPECT_EQ(run.reports.back().phase, c.phase);
  EXPECT_FALSE(run.converter.converted());
  EXPECT_TRUE(run.state.drawing.entities.empty());
  EXPECT_TRUE(run.state.plan.empty());
  EXPECT_EQ(run.state.drawing.main.size(), 0u);
  EXPECT_EQ(run.converter.outputName(), "");
  EXPECT_TRUE(run.screen.boxes.empty());
  ASSERT_EQ(run.screen.lines.size(), c.linesBefore + 1);
  EXPECT_EQ(run.screen.lines.back(), "Cancelled: " + big);
  for (const std::string& line : run.screen.lines) EXPECT_EQ(line.find("**ERROR**"), std::string::npos) << line;

  // The run log: what came before the cancel, then the line on a line of its own.
  const std::string log = Lf(run.log.text());
  const std::size_t parsing = log.rfind("Parsing file: " + big);
  ASSERT_NE(parsing, std::string::npos);
  EXPECT_TRUE(EndsWith(log, "\nCancelled: " + big + "\n"));
  const std::string after = log.substr(parsing);
  EXPECT_EQ(after.find("**ERROR**"), std::string::npos);
  // The reader's closing line only when it read to the end.
  EXPECT_EQ(after.find("End of file.") != std::string::npos, c.phase != Phase::Reading);

  // The converter is ready for the next Open.
  run.cancelPhase.reset();
  EXPECT_EQ(run.converter.OpenDrawing(big), OpenResult::Converted);
  EXPECT_EQ(run.state.drawing.main.size(), static_cast<std::size_t>(kLines));
  EXPECT_TRUE(run.converter.converted());
  EXPECT_EQ(run.converter.outputName(), dir / "big.TXT");
}

INSTANTIATE_TEST_SUITE_P(
    Phases, CancelOpenTest,
    ::testing::Values(
        // Halfway through the file: the reader's cut-off report is not shown.
        OpenCancel{"reading", Phase::Reading, 2, 0},
        // As the builder starts: the count of the entities read, then no listing.
        OpenCancel{"building", Phase::Building, 1, 1},
        // After the listing: count, heading, one line per LINE.
        OpenCancel{"checking", Phase::Checking, 1, kLines + 2}),
    [](const ::testing::TestParamInfo<OpenCancel>& param) { return std::string(param.param.what); });

TEST_F(ProgressTest, CancelledSaveLeavesNoFileAndKeepsTheDrawing) {
  for (const bool overOldFile : {false, true}) {
    SCOPED_TRACE(overOldFile ? "over an old file" : "new file");
    ScratchDir out;
    const std::string target = out / "big.TXT";
    if (overOldFile) WriteBytes(target, "old program\n");
    Recorded run;
    ASSERT_EQ(run.converter.OpenDrawing(big), OpenResult::Converted);
    run.cancelPhase = Phase::Saving;
    run.cancelAt = 2;  // with part of the program written
    const std::size_t linesBefore = run.screen.lines.size();

    EXPECT_EQ(run.converter.SaveProgram(target), SaveResult::Cancelled);
    EXPECT_EQ(out.Names(), overOldFile ? std::vector<std::string>{"big.TXT"} : std::vector<std::string>{});
    if (overOldFile) {
      EXPECT_EQ(ReadFileBytes(target), "old program\n");
    }
    EXPECT_EQ(run.screen.lines.size(), linesBefore + 1);
    EXPECT_EQ(run.screen.lines.back(), "Cancelled: " + target);
    EXPECT_TRUE(run.screen.boxes.empty());
    const std::string log = Lf(run.log.text());
    EXPECT_TRUE(EndsWith(log, "\nCancelled: " + target + "\n"));
    EXPECT_EQ(log.find("Can't write file"), std::string::npos);
    // The moves logged stop short of the last one.
    EXPECT_EQ(log.find("Line to " + std::to_string(static_cast<long>(kLines * 254 / 10)) + "/0"), std::string::npos);
    // The drawing stays converted, under the name it had.
    EXPECT_TRUE(run.converter.converted());
    EXPECT_EQ(run.converter.outputName(), dir / "big.TXT");

    run.cancelPhase.reset();
    EXPECT_EQ(run.converter.SaveProgram(target), SaveResult::Saved);
    EXPECT_EQ(out.Names(), std::vector<std::string>{"big.TXT"});
  }
}

TEST_F(ProgressTest, OpenFileIsOpenWithoutTheDialog) {
  ScriptedPlatform platform;
  ConversionState state;
  CapturedRunLog log;
  Commands commands(state, platform, log.stream());
  const std::string missing = dir / "missing.dxf";
  commands.CmOpenFile(missing);
  EXPECT_EQ(commands.lastOpen, OpenOutcome::NotFound);
  EXPECT_EQ(platform.screen.boxes, (std::vector<Box>{{missing, "File not found", 48}}));
  EXPECT_TRUE(platform.dialogs.runs.empty());
  // The next dialog starts from it, as from a path it had chosen.
  EXPECT_EQ(commands.openData.fileName, missing);

  commands.CmOpenFile(big);
  EXPECT_EQ(commands.lastOpen, OpenOutcome::Clean);
  EXPECT_EQ(commands.openData.fileName, big);
  EXPECT_TRUE(commands.CeSave());
  EXPECT_EQ(platform.screen.lines.back(), "Cutting line complete, no errors.");
  EXPECT_TRUE(platform.dialogs.runs.empty());
}

}  // namespace
}  // namespace dxfcut::test
