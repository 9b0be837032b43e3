// SPDX-License-Identifier: MIT
// End to end through dxfcut: leads, overcut, slow small holes and start
// rules on drawings small enough to write their programs out by hand.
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

class LeadsCli : public CliInScratch {};

// A 20 mm square on CUT, counter-clockwise from the origin, and a hole 3 mm
// across at (6, 8): the hole starts at (4.5, 8), nearest the origin.
std::string SquareWithHole() {
  DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}})
      .Section("ENTITIES")
      .Square("CUT", 0, 0, 20)
      .Raw("0\nCIRCLE\n8\nCUT\n10\n6\n20\n8\n40\n1.5\n")
      .EndSec()
      .Eof();
  return text.str();
}

// Its corners: (0, 0) and (20, 0) square, (20, 10) and (0, 10) sharper (59 degrees), a notch at (10, 4).
std::string Notched() {
  DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}})
      .Section("ENTITIES")
      .Line("CUT", "0", "0", "20", "0")
      .Line("CUT", "20", "0", "20", "10")
      .Line("CUT", "20", "10", "10", "4")
      .Line("CUT", "10", "4", "0", "10")
      .Line("CUT", "0", "10", "0", "0")
      .EndSec()
      .Eof();
  return text.str();
}

constexpr const char* kHead = "G21\r\nG17 G90 G94\r\n";

TEST_F(LeadsCli, ProgramsWrittenOutByHand) {
  Write("plate.dxf", SquareWithHole());
  Write("notched.dxf", Notched());
  const struct {
    const char* name;
    const char* drawing;
    std::vector<std::string> settings;
    std::string program;
  } cases[] = {
      {"a small hole at half the feed, the outline at the whole",
       "plate.dxf",
       {"cut.small_hole=4", "cut.small_hole_feed=50"},
       "G0 X4.5 Y8\r\nM3 S1000\r\nG3 X7.5 Y8 I1.5 J0 F500\r\nG3 X4.5 Y8 I-1.5 J0\r\nM5\r\n"
       "G0 X0 Y0\r\nM3 S1000\r\nG1 X20 Y0 F1000\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nM5\r\n"},
      {"a layer's own small holes",
       "plate.dxf",
       {"layers.CUT={feed=1000,small_hole=4,small_hole_feed=50}"},
       "G0 X4.5 Y8\r\nM3 S1000\r\nG3 X7.5 Y8 I1.5 J0 F500\r\nG3 X4.5 Y8 I-1.5 J0\r\nM5\r\n"
       "G0 X0 Y0\r\nM3 S1000\r\nG1 X20 Y0 F1000\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nM5\r\n"},
      {"a layer that takes none of [cut]'s small holes",
       "plate.dxf",
       {"cut.small_hole=4", "cut.small_hole_feed=50", "layers.CUT={feed=1000,small_hole=0}"},
       "G0 X4.5 Y8\r\nM3 S1000\r\nG3 X7.5 Y8 I1.5 J0 F1000\r\nG3 X4.5 Y8 I-1.5 J0\r\nM5\r\n"
       "G0 X0 Y0\r\nM3 S1000\r\nG1 X20 Y0\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nM5\r\n"},
      {"a layer's own share of the feed for [cut]'s small holes",
       "plate.dxf",
       {"cut.small_hole=4", "cut.small_hole_feed=50", "layers.CUT={feed=1000,small_hole_feed=25}"},
       "G0 X4.5 Y8\r\nM3 S1000\r\nG3 X7.5 Y8 I1.5 J0 F250\r\nG3 X4.5 Y8 I-1.5 J0\r\nM5\r\n"
       "G0 X0 Y0\r\nM3 S1000\r\nG1 X20 Y0 F1000\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nM5\r\n"},
      {"a hole just too large to be small",
       "plate.dxf",
       {"cut.small_hole=3", "cut.small_hole_feed=50"},
       "G0 X4.5 Y8\r\nM3 S1000\r\nG3 X7.5 Y8 I1.5 J0 F1000\r\nG3 X4.5 Y8 I-1.5 J0\r\nM5\r\n"
       "G0 X0 Y0\r\nM3 S1000\r\nG1 X20 Y0\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nM5\r\n"},
      // Line leads 2 mm square to the contour, on the layer: into the hole
      // from its centre side, onto the outline from below; the overcut 1 mm
      // on along each (on the circle to 180 + 38.2 degrees).
      {"line lead-ins and an overcut of the layer",
       "plate.dxf",
       {"layers.CUT={feed=1000,lead_in=2,overcut=1,lead_kind=\"line\"}"},
       "G0 X6.5 Y8\r\nM3 S1000\r\nG1 X4.5 Y8 F1000\r\nG3 X7.5 Y8 I1.5 J0\r\nG3 X4.5 Y8 I-1.5 J0\r\n"
       "G3 X4.821 Y7.072 I1.5 J0\r\nM5\r\n"
       "G0 X0 Y-2\r\nM3 S1000\r\nG1 X0 Y0\r\nG1 X20 Y0\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nG1 X1 Y0\r\nM5\r\n"},
      // Quarter arcs: the outline's of radius 2 and 1 below and left of the
      // origin; in the hole (radius 1.5) one of radius 2 would lie outside
      // it, so both are halved and the lead-out then taken back to 1 mm.
      {"arc leads, shortened in a hole that has no room for them",
       "plate.dxf",
       {"cut.lead_in=2", "cut.lead_out=1"},
       "G0 X5.5 Y9\r\nM3 S1000\r\nG3 X4.5 Y8 I0 J-1 F1000\r\nG3 X7.5 Y8 I1.5 J0\r\nG3 X4.5 Y8 I-1.5 J0\r\n"
       "G3 X5.5 Y7 I1 J0\r\nM5\r\n"
       "G0 X-2 Y-2\r\nM3 S1000\r\nG2 X0 Y0 I2 J0\r\nG1 X20 Y0\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\n"
       "G2 X-1 Y-1 I-1 J0\r\nM5\r\n"},
      // The second pass meets the first's lead where it lies: it takes the same, not one moved off it.
      {"each pass of a layer cut twice has the same lead",
       "plate.dxf",
       {"layers.CUT={feed=1000,passes=2}", "cut.lead_in=2", "cut.lead_kind=line"},
       "G0 X6.5 Y8\r\nM3 S1000\r\nG1 X4.5 Y8 F1000\r\nG3 X7.5 Y8 I1.5 J0\r\nG3 X4.5 Y8 I-1.5 J0\r\nM5\r\n"
       "G0 X6.5 Y8\r\nM3 S1000\r\nG1 X4.5 Y8\r\nG3 X7.5 Y8 I1.5 J0\r\nG3 X4.5 Y8 I-1.5 J0\r\nM5\r\n"
       "G0 X0 Y-2\r\nM3 S1000\r\nG1 X0 Y0\r\nG1 X20 Y0\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nM5\r\n"
       "G0 X0 Y-2\r\nM3 S1000\r\nG1 X0 Y0\r\nG1 X20 Y0\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\nM5\r\n"},
      {"start at the sharpest corner",
       "notched.dxf",
       {"path.start=corner"},
       "G0 X20 Y10\r\nM3 S1000\r\nG1 X10 Y4 F1000\r\nG1 X0 Y10\r\nG1 X0 Y0\r\nG1 X20 Y0\r\nG1 X20 Y10\r\nM5\r\n"},
      {"start in the middle of the longest edge",
       "notched.dxf",
       {"path.start=long-edge"},
       "G0 X10 Y0\r\nM3 S1000\r\nG1 X20 Y0 F1000\r\nG1 X20 Y10\r\nG1 X10 Y4\r\nG1 X0 Y10\r\nG1 X0 Y0\r\n"
       "G1 X10 Y0\r\nM5\r\n"},
      {"start nearest the tool, as without the rule",
       "notched.dxf",
       {"path.start=nearest"},
       "M3 S1000\r\nG1 X20 Y0 F1000\r\nG1 X20 Y10\r\nG1 X10 Y4\r\nG1 X0 Y10\r\nG1 X0 Y0\r\nM5\r\n"},
      // A 1 mm line lead square to the edge from (20, 10) towards (10, 4),
      // on its outer side: (20, 10) + (-6, 10) / sqrt(136).
      {"a lead-in at the corner the rule chose",
       "notched.dxf",
       {"path.start=corner", "cut.lead_in=1", "cut.lead_kind=line"},
       "G0 X19.486 Y10.857\r\nM3 S1000\r\nG1 X20 Y10 F1000\r\nG1 X10 Y4\r\nG1 X0 Y10\r\nG1 X0 Y0\r\nG1 X20 Y0\r\n"
       "G1 X20 Y10\r\nM5\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--profile", "grbl", "-o", "-", "--quiet"};
    for (const std::string& setting : c.settings) args.insert(args.end(), {"--set", setting});
    args.push_back(c.drawing);
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, kHead + c.program + "M2\r\n");
  }
}

// The listing on the screen and in the run log names the start the rule
// moved the contour to, where the cut begins, not the vertex nearest the tool.
TEST_F(LeadsCli, TheContourListingNamesTheStartCut) {
  Write("notched.dxf", Notched());
  const struct {
    const char* rule;
    const char* line;
  } cases[] = {
      {"path.start=corner", "Contour 1: 5 pieces, closed, from 20.0/10.0"},
      {"path.start=long-edge", "Contour 1: 5 pieces, closed, from 10.0/0.0"},
      {"path.start=nearest", "Contour 1: 5 pieces, closed, from 0.0/0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const CliRun run = Run({"--profile", "grbl", "--set", c.rule, "--log", "run.log", "-o", "notched.nc", "notched.dxf"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find(std::string("\n") + c.line + "\n"), std::string::npos) << run.err;
    EXPECT_NE(ReadFileBytes(dir_ / "run.log").find(std::string("\r\n") + c.line + "\r\n"),
              std::string::npos);
  }
}

// The tool goes down where the lead-in starts, off the part, not on its edge.
TEST_F(LeadsCli, TheToolPlungesAtTheLeadInStart) {
  Write("plate.dxf", SquareWithHole());
  const CliRun run = Run({"--profile", "grbl", "-o", "-", "--quiet", "--set", "tool.mode=z", "--set", "cut.lead_in=2",
                          "--set", "cut.lead_kind=line", "plate.dxf"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const std::string hole = std::string(kHead) +
                           "G0 Z5\r\nG0 X6.5 Y8\r\nM3 S1000\r\nG1 Z-1 F100\r\nG1 X4.5 Y8 F1000\r\n"
                           "G3 X7.5 Y8 I1.5 J0\r\nG3 X4.5 Y8 I-1.5 J0\r\nG0 Z5\r\nM5\r\n"
                           "G0 X0 Y-2\r\nM3 S1000\r\nG1 Z-1 F100\r\nG1 X0 Y0 F1000\r\n";
  EXPECT_EQ(run.out.substr(0, hole.size()), hole);
}

// The hole of SquareWithHole on MARK instead: a mark inside the square.
std::string SquareWithMark() {
  std::string drawing = SquareWithHole();
  const std::string hole = "0\nCIRCLE\n8\nCUT\n";
  drawing.replace(drawing.find(hole), hole.size(), "0\nCIRCLE\n8\nMARK\n");
  return drawing;
}

TEST_F(LeadsCli, AnEngravedMarkTakesNoLeadNorTheSmallHoleFeed) {
  Write("mark.dxf", SquareWithMark());
  const CliRun run = Run({"--profile", "grbl", "-o", "-", "--quiet", "--set", "layers.MARK={op=\"engrave\",feed=3000}",
                          "--set", "cut.lead_in=2", "--set", "cut.lead_kind=line", "--set", "cut.small_hole=4", "--set",
                          "cut.small_hole_feed=50", "mark.dxf"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kHead) +
                         "G0 X4.5 Y8\r\nM3 S1000\r\nG3 X7.5 Y8 I1.5 J0 F3000\r\nG3 X4.5 Y8 I-1.5 J0\r\nM5\r\n"
                         "G0 X0 Y-2\r\nM3 S1000\r\nG1 X0 Y0 F1000\r\nG1 X20 Y0\r\nG1 X20 Y20\r\nG1 X0 Y20\r\nG1 X0 Y0\r\n"
                         "M5\r\nM2\r\n");
}

// A hole 3 mm across cut 1 mm inside its line (kerf 1) is 2 mm across on
// the tool's path; small or not goes by the 3 mm drawn.
TEST_F(LeadsCli, ASmallHoleIsMeasuredAsDrawnNotAsTheKerfMovesIt) {
  Write("plate.dxf", SquareWithHole());
  const struct {
    const char* smallHole;
    const char* feed;
  } cases[] = {{"2.5", "F1000"}, {"3.5", "F500"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.smallHole);
    const CliRun run = Run({"--profile", "grbl", "-o", "-", "--quiet", "--set", "cut.kerf=1", "--set",
                            std::string("cut.small_hole=") + c.smallHole, "--set", "cut.small_hole_feed=50", "plate.dxf"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::string hole = std::string(kHead) + "G0 X5 Y8\r\nM3 S1000\r\nG3 X7 Y8 I1 J0 " + c.feed + "\r\nG3 X5 Y8 I-1 J0\r\nM5\r\n";
    EXPECT_EQ(run.out.substr(0, hole.size()), hole);
  }
}

TEST_F(LeadsCli, AHoleWithNoRoomForItsLeadIsNamedOnceWithTheCount) {
  DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}})
      .Section("ENTITIES")
      .Square("CUT", 0, 0, 20)
      .Raw("0\nCIRCLE\n8\nCUT\n10\n5\n20\n5\n40\n0.3\n0\nCIRCLE\n8\nCUT\n10\n15\n20\n15\n40\n0.3\n")
      .EndSec()
      .Eof();
  Write("pins.dxf", text.str());
  const CliRun run = Run({"--profile", "grbl", "--set", "cut.lead_in=4", "-o", "pins.nc", "pins.dxf"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // Nearest the origin, the first pin starts at (4.7, 5).
  EXPECT_TRUE(run.HasErrLine(
      "Note: 2 contours are cut without a lead: there is no room for it beside the contour (the first at 4.7/5.0)"))
      << run.err;
  EXPECT_EQ(run.err.find("cut without a lead", run.err.find("cut without a lead") + 1), std::string::npos)
      << "one note for all";
}

// The classic reading has no contours to lead into: asked for, they are an
// error, never dropped unsaid.
TEST_F(LeadsCli, TheClassicReadingRefusesLeadsAndStartRules) {
  const std::string bracket = std::string(EXAMPLES_DIR) + "/bracket.dxf";
  for (const char* setting : {"cut.lead_in=2", "cut.overcut=1", "cut.small_hole=5", "path.start=corner"}) {
    SCOPED_TRACE(setting);
    const CliRun run = Run({"--set", setting, "-o", "bracket.TXT", bracket});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_TRUE(run.HasErrLine("**ERROR** Leads, overcut, small holes and start rules are cut only with [drawing] "
                               "entities = \"all\": the cut starts on the drawn line"))
        << run.err;
  }
  const CliRun plain = Run({"--set", "cut.lead_in=0", "-o", "bracket.TXT", bracket});
  EXPECT_EQ(plain.exitStatus, 0) << plain.err;
}

}  // namespace
}  // namespace dxfcut::test
