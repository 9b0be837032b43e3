// SPDX-License-Identifier: MIT
// The kerf left to the controller, end to end through dxfcut: the drawn path
// between G41.1/G42.1 D<kerf> and G40 on the side away from the material, a
// lead-on from the waste side, a kerf more of the first piece, a move off into
// the waste; refused where the profile's controller cannot compensate.
// Programs written out by hand.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/dxf_text.h"
#include "support/dxfcut_run.h"
#include "support/fixture.h"

namespace dxfcut::test {
namespace {

class KerfCli : public CliInScratch {};

// A 20 mm square on CUT at the origin, counter-clockwise or clockwise.
DxfText& Square(DxfText& text, bool ccw) {
  if (ccw) {
    return text.Line("CUT", "0", "0", "20", "0")
        .Line("CUT", "20", "0", "20", "20")
        .Line("CUT", "20", "20", "0", "20")
        .Line("CUT", "0", "20", "0", "0");
  }
  return text.Line("CUT", "0", "0", "0", "20")
      .Line("CUT", "0", "20", "20", "20")
      .Line("CUT", "20", "20", "20", "0")
      .Line("CUT", "20", "0", "0", "0");
}

std::string Drawing(bool ccw, bool hole, bool openLine) {
  DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}}).Section("ENTITIES");
  Square(text, ccw);
  if (hole) text.Pairs({{0, "CIRCLE"}, {8, "CUT"}, {10, "10"}, {20, "10"}, {40, "3"}});
  if (openLine) text.Line("CUT", "30", "0", "40", "0");
  text.EndSec().Eof();
  return text;
}

struct ProgramCase {
  const char* name;
  bool ccw, hole, openLine;
  std::vector<std::string> settings;
  const char* program;
};

TEST_F(KerfCli, TheControllerOffsetsTheDrawnPathAwayFromTheMaterial) {
  const ProgramCase cases[] = {
      // Material left of the cut: the tool right of it. The lead-on comes
      // square from below, 2 mm out; 2 mm more of the first line close it;
      // compensation off, the tool leaves square, 2 mm out again.
      {"outline counter-clockwise", true, false, false, {"cut.kerf=2"},
       "G21\r\nG17 G90 G94\r\nG0 X0 Y-2\r\nM3 S1000\r\nG42.1 D2\r\nG1 X0 Y0 F1000\r\n"
       "G1 X20 Y0\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nG1 X2 Y0\r\nG40\r\nG1 X2 Y-2\r\nM5\r\nM2\r\n"},
      {"outline clockwise", false, false, false, {"cut.kerf=2"},
       "G21\r\nG17 G90 G94\r\nG0 X-2 Y0\r\nM3 S1000\r\nG41.1 D2\r\nG1 X0 Y0 F1000\r\n"
       "G1 X0 Y20\r\nG1 X20 Y20\r\nG1 X20 Y0\r\nG1 X0 Y0\r\nG1 X0 Y2\r\nG40\r\nG1 X-2 Y2\r\nM5\r\nM2\r\n"},
      // The hole first, counter-clockwise from 180 degrees, nearest the
      // origin: the tool left, in the hole; the lead-on from 2 mm inside; the
      // overlap 2 mm of the compensated circle (radius 2), 3 mm of the drawn
      // one: to 180 degrees + 1 rad (10 + 3 cos, 10 + 3 sin); out to a third
      // of the way from there to the centre.
      {"hole counter-clockwise", true, true, false, {"cut.kerf=2"},
       "G21\r\nG17 G90 G94\r\nG0 X9 Y10\r\nM3 S1000\r\nG41.1 D2\r\nG1 X7 Y10 F1000\r\n"
       "G3 X13 Y10 I3 J0\r\nG3 X7 Y10 I-3 J0\r\nG3 X8.379 Y7.476 I3 J0\r\nG40\r\nG1 X9.46 Y9.159\r\nM5\r\n"
       "G0 X0 Y-2\r\nM3 S1000\r\nG42.1 D2\r\nG1 X0 Y0\r\n"
       "G1 X20 Y0\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nG1 X2 Y0\r\nG40\r\nG1 X2 Y-2\r\nM5\r\nM2\r\n"},
      // The layer's own kerf is the diameter.
      {"a layer's kerf", true, false, false, {"layers.CUT={feed=1000,kerf=1.5}"},
       "G21\r\nG17 G90 G94\r\nG0 X0 Y-1.5\r\nM3 S1000\r\nG42.1 D1.5\r\nG1 X0 Y0 F1000\r\n"
       "G1 X20 Y0\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nG1 X1.5 Y0\r\nG40\r\nG1 X1.5 Y-1.5\r\nM5\r\nM2\r\n"},
      // A lead-in asked for as well: the lead-on is the contour's lead. Four
      // tabs of 4 mm, at the middle of each side: the tool goes off over each
      // while the controller keeps compensating.
      {"a lead-in and tabs", true, false, false, {"cut.kerf=2", "cut.lead_in=3", "cut.tabs=4", "cut.tab_width=4"},
       "G21\r\nG17 G90 G94\r\nG0 X0 Y-2\r\nM3 S1000\r\nG42.1 D2\r\nG1 X0 Y0 F1000\r\n"
       "G1 X8 Y0\r\nM5\r\nG0 X12 Y0\r\nM3 S1000\r\nG1 X20 Y0\r\n"
       "G1 X20 Y8\r\nM5\r\nG0 X20 Y12\r\nM3 S1000\r\nG1 X20 Y20\r\n"
       "G1 X12 Y20\r\nM5\r\nG0 X8 Y20\r\nM3 S1000\r\nG1 X0 Y20\r\n"
       "G1 X0 Y12\r\nM5\r\nG0 X0 Y8\r\nM3 S1000\r\nG1 X0 Y0\r\n"
       "G1 X2 Y0\r\nG40\r\nG1 X2 Y-2\r\nM5\r\nM2\r\n"},
      // No kerf: the program of the drawn path, nothing added.
      {"kerf 0", true, false, false, {"cut.kerf=0"},
       "G21\r\nG17 G90 G94\r\nM3 S1000\r\nG1 X20 Y0 F1000\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nM5\r\n"
       "M2\r\n"},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = Write("part.dxf", Drawing(c.ccw, c.hole, c.openLine));
    std::vector<std::string> args = {"--profile", "linuxcnc", "--set", "cut.compensation=controller"};
    for (const std::string& setting : c.settings) {
      args.push_back("--set");
      args.push_back(setting);
    }
    args.insert(args.end(), {"-o", "part.ngc", input});
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(Read("part.ngc"), c.program);
  }
}

TEST_F(KerfCli, AnOpenContourIsCutOnTheLineWithANote) {
  const std::string input = Write("part.dxf", Drawing(true, false, true));
  const CliRun run = Run({"--profile", "linuxcnc", "--set", "cut.compensation=controller", "--set", "cut.kerf=2",
                          "-o", "part.ngc", "--log", "run.log", input});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(Read("run.log").find(
                "Note: 1 open contour is cut on the line: an open contour has no side to move the kerf to\r\n"),
            std::string::npos)
      << Read("run.log");
  const std::string program = Read("part.ngc");
  // Compensation once, for the square; the line from its end to its end.
  EXPECT_NE(program.find("G40\r\nG1 X2 Y-2\r\nM5\r\nG0 X30 Y0\r\nM3 S1000\r\nG1 X40 Y0\r\nM5\r\nM2\r\n"), std::string::npos)
      << program;
  EXPECT_EQ(program.find("G41"), std::string::npos) << program;
}

// The picture of dxfcut's own offset: the cut moves as the program makes
// them, and the square as drawn, from the plan before the offset, thin.
TEST_F(KerfCli, ThePictureShowsTheDrawnLineBesideTheCut) {
  const std::string input = Write("part.dxf", Drawing(true, false, false));
  const struct {
    const char* kerf;
    bool drawn;
  } cases[] = {{"cut.kerf=2", true}, {"cut.kerf=0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kerf);
    const CliRun run = Run({"--profile", "linuxcnc", "--set", c.kerf, "-o", "part.ngc", "--svg", "part.svg", input});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::string svg = Read("part.svg");
    const std::string drawn = "<path class=\"drawn\" d=\"M0 0L20 0M20 0L20 20M20 20L0 20M0 20L0 0\"/>";
    EXPECT_EQ(svg.find(drawn) != std::string::npos, c.drawn) << svg;
    EXPECT_EQ(svg.find("class=\"drawn\"") != std::string::npos, c.drawn) << svg;
    EXPECT_NE(svg.find("<path class=\"cut\""), std::string::npos) << svg;
  }
}

// A profile that writes like the classic machine but says its controller
// compensates gets the words for it: the classic dialect has none.
TEST_F(KerfCli, AClassicLookingProfileThatCompensatesWritesTheWords) {
  DxfText text;
  text.Section("ENTITIES")
      .Line("1", "0", "0", "20", "0")
      .Line("1", "20", "0", "20", "20")
      .Line("1", "20", "20", "0", "20")
      .Line("1", "0", "20", "0", "0")
      .EndSec()
      .Eof();
  const std::string input = Write("part.dxf", text);
  const CliRun run = Run({"--profile", "classic", "--set", "drawing.entities=all", "--set", "drawing.units=mm", "--set",
                          "path.contours=true", "--set", "output.cutter_compensation=true", "--set",
                          "cut.compensation=controller", "--set", "cut.kerf=2", "-o", "part.txt", input});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Read("part.txt"),
            "G21\r\nG0 X0 Y-2\r\nG42.1 D2\r\nG1 X0 Y0 F10\r\nG1 X20 Y0\r\nG1 X20 Y20\r\nG1 X0 Y20\r\n"
            "G1 X0 Y0\r\nG1 X2 Y0\r\nG40\r\nG1 X2 Y-2\r\n");
}

TEST_F(KerfCli, AControllerThatCannotCompensateRefusesIt) {
  const std::string input = Write("part.dxf", Drawing(true, false, false));
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {"grbl", {"--profile", "grbl", "--set", "cut.compensation=controller", "--set", "cut.kerf=2"},
       "[cut] compensation = \"controller\" needs a controller that offsets the tool itself ([output] "
       "cutter_compensation = true); this one does not"},
      {"even without a kerf", {"--profile", "grbl", "--set", "cut.compensation=controller"},
       "[cut] compensation = \"controller\" needs a controller that offsets the tool itself ([output] "
       "cutter_compensation = true); this one does not"},
      {"linuxcnc told it cannot",
       {"--profile", "linuxcnc", "--set", "output.cutter_compensation=false", "--set", "cut.compensation=controller"},
       "[cut] compensation = \"controller\" needs a controller that offsets the tool itself ([output] "
       "cutter_compensation = true); this one does not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "refused.nc", input});
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_FALSE(PathExists(dir_ / "refused.nc"));
  }
}

}  // namespace
}  // namespace dxfcut::test
