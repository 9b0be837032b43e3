// SPDX-License-Identifier: MIT
// Into and out of the material, end to end: pierce delays, the spindle's
// wait, depth passes and tabs as the grbl profile writes them, each program
// written out by hand from the drawing.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "profile/read.h"
#include "support/dxf_text.h"
#include "support/fixture.h"
#include "support/recording_ui.h"

namespace dxfcut::test {
namespace {

std::string Header() { return DxfText().Section("HEADER").Pairs({{9, "$INSUNITS"}, {70, "4"}}).EndSec(); }

// A 40 x 20 plate from the origin, a round hole of 3 mm radius at 10/10 and
// a 10 mm square hole from 24/4. The round hole is cut first, from 7/10; the
// square one from its corner 24/14, nearest that; the outline last, from
// 40/20, along the top first. Its 120 mm put two tabs' centres at 30 and
// 90 mm: at X 10 on the top edge and X 30 on the bottom one.
std::string Plate() {
  DxfText text;
  text.Raw(Header()).Section("ENTITIES");
  text.Line("0", "0", "0", "40", "0").Line("0", "40", "0", "40", "20");
  text.Line("0", "40", "20", "0", "20").Line("0", "0", "20", "0", "0");
  text.Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "10"}, {20, "10"}, {40, "3"}});
  text.Line("0", "24", "4", "34", "4").Line("0", "34", "4", "34", "14");
  text.Line("0", "34", "14", "24", "14").Line("0", "24", "14", "24", "4");
  return text.EndSec().Eof();
}

// One open line from the origin.
std::string OpenLine() { return DxfText().Raw(Header()).Section("ENTITIES").Line("0", "0", "0", "10", "0").EndSec().Eof(); }

// Two open lines: on layer A from the origin, on layer B from 20/0.
std::string TwoLayers() {
  return DxfText()
      .Raw(Header())
      .Section("ENTITIES")
      .Line("A", "0", "0", "10", "0")
      .Line("B", "20", "0", "30", "0")
      .EndSec()
      .Eof();
}

// A 30 x 20 outline on CUT from the origin, a 10 mm square on MARK from 50/0.
// The mark is engraved first; the outline then starts at 30/0, nearest, and
// its 100 mm put two tabs' centres at 25 and 75 mm: X 25 on the top edge,
// X 5 on the bottom one.
std::string Marked() {
  DxfText text;
  text.Raw(Header()).Section("ENTITIES");
  text.Line("CUT", "0", "0", "30", "0").Line("CUT", "30", "0", "30", "20");
  text.Line("CUT", "30", "20", "0", "20").Line("CUT", "0", "20", "0", "0");
  text.Line("MARK", "50", "0", "60", "0").Line("MARK", "60", "0", "60", "10");
  text.Line("MARK", "60", "10", "50", "10").Line("MARK", "50", "10", "50", "0");
  return text.EndSec().Eof();
}

struct ProgramCase {
  const char* name;
  std::string (*drawing)();
  std::function<void(Profile&)> set;
  const char* program;
  const char* summary;  // the start of the summary line
};

void LinesTabs(Profile& p) {
  p.tabs = 2;
  p.tabWidth = 4;
  p.pierceDelay = 0.5;
}
void LinesWait(Profile& p) { p.onWait = 2; }
void SpindleKeepsTurning(Profile& p) {
  p.onWait = 2;
  p.toolOff.clear();
}
void ZWaits(Profile& p) {
  p.toolMode = ToolMode::ZHeights;
  p.onWait = 1.5;
  p.pierceDelay = 0.25;
}
void ZPassesAndTabs(Profile& p) {
  p.toolMode = ToolMode::ZHeights;
  p.cutZ = -2.5;
  p.depthPerPass = 1;
  p.tabs = 2;
  p.tabWidth = 4;
  p.tabZ = -1.5;
}
void ZTabBelowTheCut(Profile& p) {
  p.toolMode = ToolMode::ZHeights;
  p.cutZ = -2;
  p.tabs = 2;
  p.tabWidth = 4;
  p.tabZ = -2.5;
}
void ZOpenPasses(Profile& p) {
  p.toolMode = ToolMode::ZHeights;
  p.cutZ = -2;
  p.depthPerPass = 1;
  p.tabs = 2;
  p.tabWidth = 2;
}

void ByLayer(Profile& p) {
  p.toolMode = ToolMode::ZHeights;
  p.cutZ = -2;
  LayerRule a{LayerUse::Cut, 1000};
  a.depthPerPass = 1;
  LayerRule b{LayerUse::Cut, 1000};
  b.pierceDelay = 0.5;
  p.layers = {{"A", a}, {"B", b}};
}

void TabsCutTwice(Profile& p) {
  p.layers = {{"0", LayerRule{LayerUse::Cut, 1000, std::nullopt, 2}}};
  p.tabs = 2;
  p.tabWidth = 4;
}

void EngravedWithoutTabs(Profile& p) {
  p.layers = {{"CUT", LayerRule{LayerUse::Cut, 1000}}, {"MARK", LayerRule{LayerUse::Engrave, 1000}}};
  p.tabs = 2;
  p.tabWidth = 2;
}

void NoToolWithTabs(Profile& p) {
  p.toolMode = ToolMode::None;
  p.tabs = 2;
  p.tabWidth = 4;
}

const ProgramCase kPrograms[] = {
    {"no tool: nothing to leave a tab with, the outline cut whole", Plate, NoToolWithTabs,
     "G21\nG17 G90 G94\n"
     "G0 X7 Y10\nG3 X13 Y10 I3 J0 F1000\nG3 X7 Y10 I-3 J0\n"
     "G0 X24 Y14\nG1 X24 Y4\nG1 X34 Y4\nG1 X34 Y14\nG1 X24 Y14\n"
     "G0 X40 Y20\nG1 X0 Y20\nG1 X0 Y0\nG1 X40 Y0\nG1 X40 Y20\n"
     "M2\n",
     "Contours: 3; "},
    {"lines: tabs on the cut outline, none on the engraved square", Marked, EngravedWithoutTabs,
     "G21\nG17 G90 G94\n"
     "G0 X50 Y0\nM3 S1000\nG1 X60 Y0 F1000\nG1 X60 Y10\nG1 X50 Y10\nG1 X50 Y0\nM5\n"
     "G0 X30 Y0\nM3 S1000\nG1 X30 Y20\nG1 X26 Y20\nM5\n"
     "G0 X24 Y20\nM3 S1000\nG1 X0 Y20\nG1 X0 Y0\nG1 X4 Y0\nM5\n"
     "G0 X6 Y0\nM3 S1000\nG1 X30 Y0\nM5\n"
     "M2\n",
     "Contours: 2, 2 tabs; "},
    {"lines: a layer's two passes go over the same two tabs", Plate, TabsCutTwice,
     "G21\nG17 G90 G94\n"
     "G0 X7 Y10\nM3 S1000\nG3 X13 Y10 I3 J0 F1000\nG3 X7 Y10 I-3 J0\nG3 X13 Y10 I3 J0\nG3 X7 Y10 I-3 J0\nM5\n"
     "G0 X24 Y14\nM3 S1000\nG1 X24 Y4\nG1 X34 Y4\nG1 X34 Y14\nG1 X24 Y14\n"
     "G1 X24 Y4\nG1 X34 Y4\nG1 X34 Y14\nG1 X24 Y14\nM5\n"
     "G0 X40 Y20\nM3 S1000\nG1 X12 Y20\nM5\nG0 X8 Y20\nM3 S1000\nG1 X0 Y20\nG1 X0 Y0\nG1 X28 Y0\nM5\n"
     "G0 X32 Y0\nM3 S1000\nG1 X40 Y0\nG1 X40 Y20\n"
     "G1 X12 Y20\nM5\nG0 X8 Y20\nM3 S1000\nG1 X0 Y20\nG1 X0 Y0\nG1 X28 Y0\nM5\n"
     "G0 X32 Y0\nM3 S1000\nG1 X40 Y0\nG1 X40 Y20\nM5\n"
     "M2\n",
     "Contours: 6, 2 tabs; "},
    {"z: passes on one layer, a pierce delay on the other", TwoLayers, ByLayer,
     "G21\nG17 G90 G94\nG0 Z5\n"
     "M3 S1000\nG1 Z-1 F100\nG1 X10 Y0 F1000\nG0 Z5\nM5\n"
     "G0 X0 Y0\nM3 S1000\nG1 Z-2 F100\nG1 X10 Y0 F1000\nG0 Z5\nM5\n"
     "G0 X20 Y0\nM3 S1000\nG1 Z-2 F100\nG4 P0.5\nG1 X30 Y0 F1000\nG0 Z5\nM5\n"
     "M2\n",
     "Contours: 2; "},
    {"lines: the tool off over each tab of the outline, none on the holes, a pierce after every tool-on", Plate,
     LinesTabs,
     "G21\nG17 G90 G94\n"
     "G0 X7 Y10\nM3 S1000\nG4 P0.5\nG3 X13 Y10 I3 J0 F1000\nG3 X7 Y10 I-3 J0\nM5\n"
     "G0 X24 Y14\nM3 S1000\nG4 P0.5\nG1 X24 Y4\nG1 X34 Y4\nG1 X34 Y14\nG1 X24 Y14\nM5\n"
     "G0 X40 Y20\nM3 S1000\nG4 P0.5\nG1 X12 Y20\nM5\n"
     "G0 X8 Y20\nM3 S1000\nG4 P0.5\nG1 X0 Y20\nG1 X0 Y0\nG1 X28 Y0\nM5\n"
     "G0 X32 Y0\nM3 S1000\nG4 P0.5\nG1 X40 Y0\nG1 X40 Y20\nM5\n"
     "M2\n",
     "Contours: 3, 2 tabs; "},
    {"lines: a wait after each start of the spindle, which its off line stops", Plate, LinesWait,
     "G21\nG17 G90 G94\n"
     "G0 X7 Y10\nM3 S1000\nG4 P2\nG3 X13 Y10 I3 J0 F1000\nG3 X7 Y10 I-3 J0\nM5\n"
     "G0 X24 Y14\nM3 S1000\nG4 P2\nG1 X24 Y4\nG1 X34 Y4\nG1 X34 Y14\nG1 X24 Y14\nM5\n"
     "G0 X40 Y20\nM3 S1000\nG4 P2\nG1 X0 Y20\nG1 X0 Y0\nG1 X40 Y0\nG1 X40 Y20\nM5\n"
     "M2\n",
     "Contours: 3; "},
    {"lines without off lines: the spindle never stops, one wait", Plate, SpindleKeepsTurning,
     "G21\nG17 G90 G94\n"
     "G0 X7 Y10\nM3 S1000\nG4 P2\nG3 X13 Y10 I3 J0 F1000\nG3 X7 Y10 I-3 J0\n"
     "G0 X24 Y14\nM3 S1000\nG1 X24 Y4\nG1 X34 Y4\nG1 X34 Y14\nG1 X24 Y14\n"
     "G0 X40 Y20\nM3 S1000\nG1 X0 Y20\nG1 X0 Y0\nG1 X40 Y0\nG1 X40 Y20\n"
     "M2\n",
     "Contours: 3; "},
    {"z: the spindle's wait before the plunge, the pierce delay after it", Plate, ZWaits,
     "G21\nG17 G90 G94\nG0 Z5\n"
     "G0 X7 Y10\nM3 S1000\nG4 P1.5\nG1 Z-1 F100\nG4 P0.25\nG3 X13 Y10 I3 J0 F1000\nG3 X7 Y10 I-3 J0\nG0 Z5\nM5\n"
     "G0 X24 Y14\nM3 S1000\nG4 P1.5\nG1 Z-1 F100\nG4 P0.25\n"
     "G1 X24 Y4 F1000\nG1 X34 Y4\nG1 X34 Y14\nG1 X24 Y14\nG0 Z5\nM5\n"
     "G0 X40 Y20\nM3 S1000\nG4 P1.5\nG1 Z-1 F100\nG4 P0.25\n"
     "G1 X0 Y20 F1000\nG1 X0 Y0\nG1 X40 Y0\nG1 X40 Y20\nG0 Z5\nM5\n"
     "M2\n",
     "Contours: 3; "},
    {"z: passes at -1, -2 and -2.5, every pass of a contour before the next, holes first; tabs raised to -1.5 "
     "in the passes below it only",
     Plate, ZPassesAndTabs,
     "G21\nG17 G90 G94\nG0 Z5\n"
     "G0 X7 Y10\nM3 S1000\n"
     "G1 Z-1 F100\nG3 X13 Y10 I3 J0 F1000\nG3 X7 Y10 I-3 J0\n"
     "G1 Z-2 F100\nG3 X13 Y10 I3 J0 F1000\nG3 X7 Y10 I-3 J0\n"
     "G1 Z-2.5 F100\nG3 X13 Y10 I3 J0 F1000\nG3 X7 Y10 I-3 J0\n"
     "G0 Z5\nM5\n"
     "G0 X24 Y14\nM3 S1000\n"
     "G1 Z-1 F100\nG1 X24 Y4 F1000\nG1 X34 Y4\nG1 X34 Y14\nG1 X24 Y14\n"
     "G1 Z-2 F100\nG1 X24 Y4 F1000\nG1 X34 Y4\nG1 X34 Y14\nG1 X24 Y14\n"
     "G1 Z-2.5 F100\nG1 X24 Y4 F1000\nG1 X34 Y4\nG1 X34 Y14\nG1 X24 Y14\n"
     "G0 Z5\nM5\n"
     "G0 X40 Y20\nM3 S1000\n"
     "G1 Z-1 F100\nG1 X12 Y20 F1000\nG1 X8 Y20\nG1 X0 Y20\nG1 X0 Y0\nG1 X28 Y0\nG1 X32 Y0\nG1 X40 Y0\nG1 X40 Y20\n"
     "G1 Z-2 F100\nG1 X12 Y20 F1000\nG0 Z-1.5\nG1 X8 Y20\nG1 Z-2 F100\nG1 X0 Y20 F1000\nG1 X0 Y0\nG1 X28 Y0\n"
     "G0 Z-1.5\nG1 X32 Y0\nG1 Z-2 F100\nG1 X40 Y0 F1000\nG1 X40 Y20\n"
     "G1 Z-2.5 F100\nG1 X12 Y20 F1000\nG0 Z-1.5\nG1 X8 Y20\nG1 Z-2.5 F100\nG1 X0 Y20 F1000\nG1 X0 Y0\nG1 X28 Y0\n"
     "G0 Z-1.5\nG1 X32 Y0\nG1 Z-2.5 F100\nG1 X40 Y0 F1000\nG1 X40 Y20\n"
     "G0 Z5\nM5\n"
     "M2\n",
     "Contours: 3, 2 tabs; "},
    {"z: a tab whose top is below the cut leaves no tab", Plate, ZTabBelowTheCut,
     "G21\nG17 G90 G94\nG0 Z5\n"
     "G0 X7 Y10\nM3 S1000\nG1 Z-2 F100\nG3 X13 Y10 I3 J0 F1000\nG3 X7 Y10 I-3 J0\nG0 Z5\nM5\n"
     "G0 X24 Y14\nM3 S1000\nG1 Z-2 F100\nG1 X24 Y4 F1000\nG1 X34 Y4\nG1 X34 Y14\nG1 X24 Y14\nG0 Z5\nM5\n"
     "G0 X40 Y20\nM3 S1000\nG1 Z-2 F100\n"
     "G1 X12 Y20 F1000\nG1 X8 Y20\nG1 X0 Y20\nG1 X0 Y0\nG1 X28 Y0\nG1 X32 Y0\nG1 X40 Y0\nG1 X40 Y20\nG0 Z5\nM5\n"
     "M2\n",
     "Contours: 3; "},
    {"z: an open contour re-entered from its start for each pass, without tabs", OpenLine, ZOpenPasses,
     "G21\nG17 G90 G94\nG0 Z5\n"
     "M3 S1000\nG1 Z-1 F100\nG1 X10 Y0 F1000\nG0 Z5\nM5\n"
     "G0 X0 Y0\nM3 S1000\nG1 Z-2 F100\nG1 X10 Y0 F1000\nG0 Z5\nM5\n"
     "M2\n",
     "Contours: 1; "},
};

// Each case converts in a converter of its own.
struct Conversion {
  ScratchDir dir;
  RecordingUi screen;
  CapturedRunLog log;
  ConversionState state;
  Converter converter{state, screen, log.stream(), "run.log"};
};

TEST(CutProgram, IsWrittenAsByHand) {
  for (const ProgramCase& c : kPrograms) {
    SCOPED_TRACE(c.name);
    Conversion run;
    ProfileResult grbl = LoadProfileFile(PROFILES_DIR "/grbl.toml");
    ASSERT_TRUE(grbl.profile.has_value());
    c.set(*grbl.profile);
    run.converter.SetProfile(*grbl.profile);
    ASSERT_EQ(run.converter.OpenDrawing(WriteBytes(run.dir / "part.dxf", c.drawing())), OpenResult::Converted);
    std::stringbuf out;
    ASSERT_EQ(run.converter.SaveProgramTo(out, "part.nc"), SaveResult::Saved);
    EXPECT_EQ(out.str(), CrLf(c.program));
    bool summary = false;
    for (const std::string& line : run.screen.lines) summary = summary || line.rfind(c.summary, 0) == 0;
    EXPECT_TRUE(summary) << c.summary;
  }
}

// The plate's entities make 10 move lines, which the limit of 10 lets
// through before planning; its three passes make 30, which it must not.
TEST(CutProgram, DepthPassesCountAgainstTheMoveLimit) {
  for (const bool passes : {false, true}) {
    SCOPED_TRACE(passes ? "three passes" : "one pass");
    Conversion run;
    ProfileResult grbl = LoadProfileFile(PROFILES_DIR "/grbl.toml");
    ASSERT_TRUE(grbl.profile.has_value());
    grbl.profile->toolMode = ToolMode::ZHeights;
    grbl.profile->cutZ = -2.5;
    grbl.profile->depthPerPass = passes ? 1 : 0;
    grbl.profile->maxMoves = 10;
    run.converter.SetProfile(*grbl.profile);
    EXPECT_EQ(run.converter.OpenDrawing(WriteBytes(run.dir / "part.dxf", Plate())),
              passes ? OpenResult::ConvertedWithErrors : OpenResult::Converted);
    std::stringbuf out;
    EXPECT_EQ(run.converter.SaveProgramTo(out, "part.nc"), passes ? SaveResult::OverMoveLimit : SaveResult::Saved);
    bool refused = false;
    for (const std::string& line : run.screen.lines) {
      refused = refused || line == "**ERROR** The program would have at least 11 move lines, more than the limit of 10";
    }
    EXPECT_EQ(refused, passes);
  }
}

// A 20 mm square and a hole 6 mm across in it: 4 lines and the circle's 2
// half arcs, 6 move lines as drawn. Line leads add a lead-in and a lead-out
// to each (10); the controller's compensation a lead-on, the overlap and the
// exit (12). The limit lets the exact count through and refuses one less,
// though the count before planning (6) passes both; that count refuses the
// drawing as drawn.
TEST(CutProgram, LeadsAndCompensationCountAgainstTheMoveLimit) {
  const std::string drawing = DxfText()
                                  .Raw(Header())
                                  .Section("ENTITIES")
                                  .Line("0", "0", "0", "20", "0")
                                  .Line("0", "20", "0", "20", "20")
                                  .Line("0", "20", "20", "0", "20")
                                  .Line("0", "0", "20", "0", "0")
                                  .Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "10"}, {20, "10"}, {40, "3"}})
                                  .EndSec()
                                  .Eof();
  const struct {
    const char* name;
    void (*set)(Profile&);
    std::int64_t lines;
    const char* count;  // in the refusal
  } cases[] = {
      {"as drawn", [](Profile&) {}, 6, "6"},
      {"line leads in and out",
       [](Profile& p) {
         p.leadIn = 2;
         p.leadOut = 1;
         p.leadKind = LeadKind::Line;
       },
       10, "at least 10"},
      {"the controller's compensation",
       [](Profile& p) {
         p.kerf = 1;
         p.compensation = KerfBy::Controller;
       },
       12, "at least 12"},
  };
  for (const auto& c : cases) {
    for (const bool over : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (over ? ", one line over" : ", at the limit"));
      Conversion run;
      ProfileResult linuxcnc = LoadProfileFile(PROFILES_DIR "/linuxcnc.toml");
      ASSERT_TRUE(linuxcnc.profile.has_value());
      c.set(*linuxcnc.profile);
      linuxcnc.profile->maxMoves = over ? c.lines - 1 : c.lines;
      run.converter.SetProfile(*linuxcnc.profile);
      EXPECT_EQ(run.converter.OpenDrawing(WriteBytes(run.dir / "part.dxf", drawing)),
                over ? OpenResult::ConvertedWithErrors : OpenResult::Converted);
      std::stringbuf out;
      EXPECT_EQ(run.converter.SaveProgramTo(out, "part.ngc"), over ? SaveResult::OverMoveLimit : SaveResult::Saved);
      const std::string refusal = "**ERROR** The program would have " + std::string(c.count) + " move lines, more than the limit of " + std::to_string(c.lines - 1);
      const bool refused =
          std::find(run.screen.lines.begin(), run.screen.lines.end(), refusal) != run.screen.lines.end();
      EXPECT_EQ(refused, over);
    }
  }
}

}  // namespace
}  // namespace dxfcut::test
