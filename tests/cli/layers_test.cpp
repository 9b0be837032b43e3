// SPDX-License-Identifier: MIT
// End to end through dxfcut: what the drawing's layers become, settings from
// the command line, the units and size the summary names, numbers that are
// no numbers. Programs written out by hand from the drawing and the settings.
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

// Adds nothing to CliInScratch, which supplies Write, Run and dir_; the name groups the tests.
// GoogleTest builds one fixture for each TEST_F, so the cases of a loop share it and may write
// over the files of the case before.
class LayersCli : public CliInScratch {};

// A LAYER table entry: name, flags (70), colour (62) and, when given, plot (290).
DxfText& LayerEntry(DxfText& text, const char* name, const char* flags, const char* colour,
                    const char* plot = nullptr) {
  text.Pairs({{0, "LAYER"}, {2, name}, {70, flags}, {62, colour}});
  // Without a plot value the entry has no group 290 at all and the layer counts as plotted; "0"
  // marks it as not plotted.
  if (plot != nullptr) text.Pair(290, plot);
  return text;
}

// A 10 mm square on CUT at the origin, drawn first, and a line on L beyond it.
std::string SquareAndLine(const char* flags, const char* colour, const char* plot) {
  DxfText text;
  text.Section("TABLES").Pairs({{0, "TABLE"}, {2, "LAYER"}});
  // CUT is on, thawed and plotted in each drawing made here. Flags, colour and plot go to L alone,
  // so a change in the program comes from L or from the settings.
  LayerEntry(text, "CUT", "0", "7");
  LayerEntry(text, "L", flags, colour, plot);
  text.Pair(0, "ENDTAB").EndSec();
  text.Section("ENTITIES")
      .Line("CUT", "0", "0", "10", "0")
      .Line("CUT", "10", "0", "10", "10")
      .Line("CUT", "10", "10", "0", "10")
      .Line("CUT", "0", "10", "0", "0")
      .Line("L", "20", "0", "30", "0")
      .EndSec()
      .Eof();
  return text;
}

// What remains when L is left out. No G0 comes first because the square starts at the origin,
// where the tool is taken to stand, and F1000 stands once because the feed does not change after
// it. Programs are compared byte for byte, so each line needs its \r\n.
constexpr const char* kSquareOnly =
    "G21\r\nG17 G90 G94\r\n"
    "M3 S1000\r\nG1 X10 Y0 F1000\r\nG1 X10 Y10\r\nG1 X0 Y10\r\nG1 X0 Y0\r\nM5\r\n"
    "M2\r\n";

TEST_F(LayersCli, EachLayerGetsItsOperation) {
  // In a LAYER table a negative colour turns the layer off, bit 1 of the flags freezes it and 290
  // = 0 keeps it off the plot. The first three cases set one of these each and leave the others
  // normal, so each note has to name its own cause.
  const struct {
    const char* name;
    const char* flags;
    const char* colour;
    const char* plot;
    std::vector<std::string> settings;
    std::string program;
    const char* note;  // a line of standard error, or nullptr
  } cases[] = {
      {"off", "0", "-7", nullptr, {}, kSquareOnly,
       "Note: layer L is off in the drawing, left out (--set drawing.hidden_layers=cut cuts it)"},
      {"frozen", "1", "7", nullptr, {}, kSquareOnly,
       "Note: layer L is frozen in the drawing, left out (--set drawing.hidden_layers=cut cuts it)"},
      {"not plotted", "0", "7", "0", {}, kSquareOnly,
       "Note: layer L is not plotted in the drawing, left out (--set drawing.hidden_layers=cut cuts it)"},
      {"hidden, cut on request", "0", "-7", nullptr, {"--set", "drawing.hidden_layers=cut"},
       "G21\r\nG17 G90 G94\r\n"
       "M3 S1000\r\nG1 X10 Y0 F1000\r\nG1 X10 Y10\r\nG1 X0 Y10\r\nG1 X0 Y0\r\nM5\r\n"
       "G0 X20 Y0\r\nM3 S1000\r\nG1 X30 Y0\r\nM5\r\n"
       "M2\r\n",
       nullptr},
      {"skip", "0", "7", nullptr, {"--set", "layers.L=skip"}, kSquareOnly, "Left out: 1 on skipped layers"},
      // Travel the user drew means nothing between separate contours.
      {"rapid", "0", "7", nullptr, {"--set", "layers.L=rapid"}, kSquareOnly, "Left out: 1 on skipped layers"},
      {"engraved before the cut nearer the tool", "0", "7", nullptr,
       {"--set", "layers.L={ op = \"engrave\", feed = 3000 }"},
       "G21\r\nG17 G90 G94\r\n"
       "G0 X20 Y0\r\nM3 S1000\r\nG1 X30 Y0 F3000\r\nM5\r\n"
       "G0 X10 Y0\r\nM3 S1000\r\nG1 X10 Y10 F1000\r\nG1 X0 Y10\r\nG1 X0 Y0\r\nG1 X10 Y0\r\nM5\r\n"
       "M2\r\n",
       nullptr},
      {"feed and power of a layer, the S word after the tool's own", "0", "7", nullptr,
       {"--set", "layers.CUT={op=\"cut\",feed=600,power=800}", "--set", "layers.L=skip"},
       "G21\r\nG17 G90 G94\r\n"
       "M3 S1000\r\nG1 X10 Y0 F600 S800\r\nG1 X10 Y10\r\nG1 X0 Y10\r\nG1 X0 Y0\r\nM5\r\n"
       "M2\r\n",
       nullptr},
      {"two passes", "0", "7", nullptr, {"--set", "layers.CUT={op=\"cut\",feed=600,passes=2}", "--set", "layers.L=skip"},
       "G21\r\nG17 G90 G94\r\n"
       "M3 S1000\r\nG1 X10 Y0 F600\r\nG1 X10 Y10\r\nG1 X0 Y10\r\nG1 X0 Y0\r\n"
       "G1 X10 Y0\r\nG1 X10 Y10\r\nG1 X0 Y10\r\nG1 X0 Y0\r\nM5\r\n"
       "M2\r\n",
       nullptr},
  };
  // The expected programs follow where the tool stands. With L engraved first it ends at X30 Y0,
  // so the square then starts and closes at its nearest corner, X10 Y0, instead of the origin.
  // With two passes the square ends where it began, so the second pass follows with no travel and
  // no new M5 and M3 between.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("part.dxf", SquareAndLine(c.flags, c.colour, c.plot));
    std::vector<std::string> args = {"--profile", "grbl"};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    args.insert(args.end(), {"-o", "part.nc", "part.dxf"});
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(dir_ / "part.nc"), c.program);
    // nullptr means the case checks nothing on standard error, not that it must be empty.
    if (c.note != nullptr) {
      EXPECT_TRUE(run.HasErrLine(c.note)) << run.err;
    }
  }
}

// The profile in force is the bundled defaults, then the base, then the
// file, then --set: each key from the last that gives it.
TEST_F(LayersCli, SettingsTakeTheLastThatGivesThem) {
  // mine.toml names its base as "base.toml" although both lie in shop/: a base is looked up from
  // the folder of the file that names it. The keys overlap on purpose: decimals is 3 in the base
  // and 4 in the file, extension is in the base alone, and CUT and cut differ only in case, which
  // makes them one layer.
  Write("shop/base.toml", "[output]\ndecimals = 3\nextension = \".b\"\n[layers]\nCUT = 500\nETCH = 2000\n");
  Write("shop/mine.toml", "base = \"base.toml\"\n[output]\ndecimals = 4\n[layers]\ncut = 700\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // of --show-profile
  } cases[] = {
      {"bundled only", {}, {"decimals = 2", "extension = \".TXT\"", "\"7\" = 100.0", "program_end = \"\""}},
      {"file over base, its layers added to the base's",
       {"--profile", "shop/mine.toml"},
       {"decimals = 4", "extension = \".b\"", "\"ETCH\" = 2000.0", "\"cut\" = 700.0", "program_end = \"\""}},
      {"--set over the file",
       {"--profile", "shop/mine.toml", "--set", "output.decimals=2", "--set", "layers.ETCH=skip"},
       {"decimals = 2", "extension = \".b\"", "\"ETCH\" = \"skip\"", "\"cut\" = 700.0"}},
      {"a later --set over an earlier one, --units as drawing.units",
       {"--profile", "grbl", "--units", "inch", "--set", "path.direction=climb", "--set", "path.direction=conventional"},
       {"units = \"inch\"", "direction = \"conventional\"", "default = 1000.0", "extension = \".nc\""}},
      {"the kerf and who offsets by it",
       {"--profile", "linuxcnc", "--set", "cut.kerf=3", "--set", "cut.compensation=controller"},
       {"kerf = 3.0", "compensation = \"controller\""}},
      {"a layer's own kerf", {"--set", "layers.CUT={feed=900,kerf=0.2}"}, {"\"CUT\" = { op = \"cut\", feed = 900.0, kerf = 0.2 }"}},
      {"leads, overcut, small holes and the start rule",
       {"--set", "cut.lead_in=3", "--set", "cut.lead_kind=line", "--set", "cut.overcut=0.5", "--set",
        "cut.small_hole=12", "--set", "cut.small_hole_feed=60", "--set", "path.start=long-edge"},
       {"lead_in = 3.0", "lead_out = 0.0", "lead_kind = \"line\"", "overcut = 0.5", "small_hole = 12.0",
        "small_hole_feed = 60.0", "start = \"long-edge\""}},
      {"no leads by default", {}, {"lead_in = 0.0", "lead_kind = \"arc\"", "small_hole_feed = 100.0", "start = \"nearest\""}},
      {"a layer's own leads", {"--set", "layers.CUT={feed=900,lead_in=2,lead_out=1,overcut=0.5,lead_kind=\"line\"}"},
       {"\"CUT\" = { op = \"cut\", feed = 900.0, lead_in = 2.0, lead_out = 1.0, overcut = 0.5, lead_kind = \"line\" }"}},
      {"a bundled base by name", {"--profile", "shop/grbl-laser.toml"}, {"extension = \".nc\"", "\"MARK\" = { op = \"engrave\", feed = 3000.0, power = 200.0 }"}},
  };
  // Only the last case uses this file. Its base is a bare "grbl", with no path or .toml, which
  // means the bundled profile; the ".nc" expected there comes from it, and MARK from the file.
  Write("shop/grbl-laser.toml", "base = \"grbl\"\n[layers]\nMARK = { op = \"engrave\", feed = 3000, power = 200 }\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // Prints the profile in force, so these cases need no drawing.
    args.push_back("--show-profile");
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    for (const std::string& line : c.lines) {
      // The newlines on both sides make the match a whole line: "kerf = 3.0" is not met by "kerf =
      // 3.05" or by a longer key that ends in the same words.
      EXPECT_NE(run.out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << run.out;
    }
  }
  // A base's layer that the file names again is named once, as the file spells it.
  const CliRun mine = Run({"--profile", "shop/mine.toml", "--show-profile"});
  // The quotes and capitals matter: the table above has already found "cut" = 700.0, so the base's
  // spelling must have gone together with its 500.
  EXPECT_EQ(mine.out.find("\"CUT\""), std::string::npos) << mine.out;
}

TEST_F(LayersCli, ABadSettingIsAUsageErrorNamingIt) {
  Write("loop.toml", "base = \"./loop.toml\"\n");
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--set", "cuts.kerf=3"},
       "dxfcut: --set cuts.kerf=3: unknown table [cuts]; the tables are layers, output, tool, drawing, path, cut, "
       "machine, limits"},
      {{"--set", "cut.kerf=-3"}, "dxfcut: --set cut.kerf=-3: [cut] kerf must be a number from 0 to 100 (mm), not -3"},
      {{"--set", "cut.compensation=G41"},
       "dxfcut: --set cut.compensation=G41: [cut] compensation must be \"offset\" or \"controller\", not \"G41\""},
      {{"--set", "path.direction=up"},
       "dxfcut: --set path.direction=up: [path] direction must be \"as-drawn\", \"cw\", \"ccw\", \"climb\" or "
       "\"conventional\", not \"up\""},
      {{"--set", "cut.lead_kind=spiral"},
       "dxfcut: --set cut.lead_kind=spiral: [cut] lead_kind must be \"arc\" or \"line\", not \"spiral\""},
      {{"--set", "cut.small_hole_feed=0"},
       "dxfcut: --set cut.small_hole_feed=0: [cut] small_hole_feed must be a number above 0 up to 100 (percent), not 0"},
      {{"--set", "cut.lead_in=-1"}, "dxfcut: --set cut.lead_in=-1: [cut] lead_in must be a number from 0 to 1000 (mm), not -1"},
      {{"--set", "path.start=middle"},
       "dxfcut: --set path.start=middle: [path] start must be \"nearest\", \"corner\" or \"long-edge\", not \"middle\""},
      {{"--set", "output.decimals=9"},
       "dxfcut: --set output.decimals=9: [output] decimals must be an integer from 2 to 4, not 9"},
      {{"--set", "layers.AUX"}, "dxfcut: --set layers.AUX: needs KEY=VALUE, such as path.direction=climb or layers.AUX=skip"},
      {{"--profile", "loop.toml"},
       "dxfcut: loop.toml:1:8: base \"./loop.toml\": profiles start from one another more than 8 deep; is there a "
       "loop?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args = c.args;
    // With --show-profile and no drawing, the setting or the profile is the only thing that can be
    // refused.
    args.insert(args.end(), {"--show-profile"});
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(run.HasErrLine(c.error)) << run.err;
    // A refused setting must stop the run before the profile is printed, so no half-right profile
    // reaches standard output.
    EXPECT_TRUE(run.out.empty());
  }
  const CliRun units = Run({"--units", "foot", "x.dxf"});
  EXPECT_EQ(units.exitStatus, 2) << units.err;
}

// A drawing without a header, drawn in inches: 3.5 x 2 in.
std::string NamePlate() {
  return DxfText()
      .Section("ENTITIES")
      .Line("0", "0", "0", "3.5", "0")
      .Line("0", "3.5", "0", "3.5", "2")
      .Line("0", "3.5", "2", "0", "2")
      .Line("0", "0", "2", "0", "0")
      .EndSec()
      .Eof();
}

TEST_F(LayersCli, TheSummarySaysTheUnitsAssumedAndTheSize) {
  Write("plate.dxf", NamePlate());
  // The same drawing is read twice: here with no units given, so 3.5 is taken as mm and the
  // summary has to say that this was assumed.
  const CliRun guessed = Run({"--profile", "grbl", "-o", "plate.nc", "plate.dxf"});
  EXPECT_EQ(guessed.exitStatus, 0) << guessed.err;
  EXPECT_TRUE(guessed.HasErrLine("Units: mm (the drawing names none; --units inch if it is in inches)")) << guessed.err;
  EXPECT_TRUE(guessed.HasErrLine("Size: 3.5 x 2.0 mm")) << guessed.err;

  // Now 3.5 x 25.4 = 88.9 and 2 x 25.4 = 50.8. The size is given in mm whatever the drawing's
  // units are.
  const CliRun said = Run({"--profile", "grbl", "--units", "inch", "-o", "plate.nc", "plate.dxf"});
  EXPECT_EQ(said.exitStatus, 0) << said.err;
  EXPECT_TRUE(said.HasErrLine("Units: inch (as the profile says)")) << said.err;
  EXPECT_TRUE(said.HasErrLine("Size: 88.9 x 50.8 mm")) << said.err;
  // The coordinates are scaled as well as the summary: G21 is mm, so the corner at 3.5, 2 in
  // becomes X88.9 Y50.8.
  EXPECT_EQ(ReadFileBytes(dir_ / "plate.nc"),
            "G21\r\nG17 G90 G94\r\n"
            "M3 S1000\r\nG1 X88.9 Y0 F1000\r\nG1 X88.9 Y50.8\r\nG1 X0 Y50.8\r\nG1 X0 Y0\r\nM5\r\n"
            "M2\r\n");

  // 88.9 mm does not fit 80 mm of travel; 50.8 fits exactly.
  const CliRun large = Run({"--profile", "grbl", "--units", "inch", "--set", "machine.area=[80, 50.8]", "-o",
                            "plate.nc", "plate.dxf"});
  EXPECT_EQ(large.exitStatus, 1) << large.err;
  EXPECT_TRUE(large.HasErrLine("**ERROR** The program (88.9 x 50.8 mm) is larger than the machine's area (80.0 x "
                               "50.8 mm)"))
      << large.err;
  // The area equals the size on both axes, and the program must pass: the limit itself still fits.
  // The area is in mm even though the drawing is in inches.
  const CliRun fits = Run({"--profile", "grbl", "--units", "inch", "--set", "machine.area=[88.9, 50.8]", "-o",
                           "plate.nc", "plate.dxf"});
  EXPECT_EQ(fits.exitStatus, 0) << fits.err;
}

TEST_F(LayersCli, ANumberAsDxfNeverWritesOneIsAnErrorQuotingIt) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"12,5", "**ERROR** Line 14: \"12,5\" is not a number"},
      {"12.5mm", "**ERROR** Line 14: \"12.5mm\" is not a number"},
      {"abc", "**ERROR** Line 14: \"abc\" is not a number"},
      {"1e400", "**ERROR** Line 14: \"1e400\" is beyond the range of a number"},
      {"1.5e", "**ERROR** Line 14: \"1.5e\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Write("n.dxf", DxfText().Section("ENTITIES").Line("0", "1", "0", c.text, "0").EndSec().Eof());
    const CliRun run = Run({"--profile", "grbl", "-o", "n.nc", "n.dxf"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(run.HasErrLine(c.error)) << run.err;
  }
  // Blanks around a number, a sign, an exponent and a bare point are DXF's own.
  Write("ok.dxf", DxfText().Section("ENTITIES").Line("0", " -1.", "0", "+2.5E1 ", ".5").EndSec().Eof());
  // The values are -1, 25 and 0.5, so blanks, the plus sign and the capital E must all be
  // accepted.
  const CliRun fine = Run({"--profile", "grbl", "-o", "ok.nc", "ok.dxf"});
  EXPECT_EQ(fine.exitStatus, 0) << fine.err;
  // The classic reading keeps its own: no such error, whatever the text.
  Write("classic.dxf", DxfText().Section("ENTITIES").Line("1", "1", "0", "12,5", "0").EndSec().Eof());
  // No --profile, so the bundled classic settings apply. Only the absence of the number error is
  // checked, not the status or the program.
  const CliRun classic = Run({"classic.dxf"});
  EXPECT_EQ(classic.ErrLineStartingWith("**ERROR** Line"), "") << classic.err;
}

TEST_F(LayersCli, ADrawingOfTodayOpenedAsClassicGetsOneHint) {
  const std::string hint = "Note: a drawing of today's CAD programs: --profile grbl or linuxcnc reads it";
  // Two different things bring the hint: a header version newer than R12 (AC1015, but not AC1009),
  // and an entity such as CIRCLE in a drawing without a header. Each has a counterpart that must
  // stay without it.
  const struct {
    const char* name;
    std::string drawing;
    bool hinted;
  } cases[] = {
      {"R2000 header",
       DxfText().Header({{9, "$ACADVER"}, {1, "AC1015"}}).Section("ENTITIES").Line("1", "0", "0", "1", "0").EndSec().Eof(),
       true},
      {"R12 header", DxfText().Header({{9, "$ACADVER"}, {1, "AC1009"}}).Section("ENTITIES").Line("1", "0", "0", "1", "0").EndSec().Eof(),
       false},
      {"a CIRCLE", DxfText().Entities({{0, "CIRCLE"}, {8, "1"}, {10, "0"}, {20, "0"}, {40, "1"}}).Eof(), true},
      {"a LINE", LineDxf(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("d.dxf", c.drawing);
    const CliRun run = Run({"--force", "d.dxf"});
    // Compared with the flag, so a hint that should not be there fails the case just as a missing
    // one does.
    EXPECT_EQ(run.HasErrLine(hint), c.hinted) << run.err;
    // Never in the run log: that stays the classic one.
    EXPECT_EQ(ReadFileBytes(dir_ / "quon.txt").find("today"), std::string::npos);
  }
}

// A rapid layer's own entities stay out of separate contours; its INSERTs
// still place their blocks, whose entities keep their layers.
TEST_F(LayersCli, AnInsertOnARapidLayerStillPlacesItsBlock) {
  // Layer 0 holds both a line and the INSERT, and layers.0=rapid applies to both. The block's line
  // is on CUT rather than 0, because an entity on layer 0 inside a block takes the layer of its
  // INSERT and would then be rapid too.
  DxfText text;
  text.Section("BLOCKS")
      .Pairs({{0, "BLOCK"}, {2, "TAB"}, {10, "0"}, {20, "0"}})
      .Line("CUT", "0", "0", "10", "0")
      .EndBlk()
      .EndSec()
      .Section("ENTITIES")
      .Line("0", "0", "5", "10", "5")
      .Pairs({{0, "INSERT"}, {8, "0"}, {2, "TAB"}, {10, "20"}, {20, "0"}})
      .EndSec()
      .Eof();
  Write("tab.dxf", text);
  const CliRun run = Run({"--profile", "grbl", "--set", "layers.0=rapid", "-o", "tab.nc", "tab.dxf"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // The block's line from 0 to 10 is placed at X20 and becomes X20 to X30. The line at Y5 must not
  // appear, neither as a cut nor as a G0.
  EXPECT_EQ(ReadFileBytes(dir_ / "tab.nc"),
            "G21\r\nG17 G90 G94\r\nG0 X20 Y0\r\nM3 S1000\r\nG1 X30 Y0 F1000\r\nM5\r\nM2\r\n");
}

// The README's laser example: its profile converts its tag into its program.
TEST_F(LayersCli, TheReadmeLaserExampleIsWhatDxfcutWrites) {
  const std::string readme = ReadFileBytes(README_FILE);
  // The newlines at both ends match the heading as a whole line, and the fences are searched from
  // here on, so the example's two code blocks must be the first two after it.
  std::size_t at = readme.find("\n### Example: a laser\n");
  ASSERT_NE(at, std::string::npos);
  std::vector<std::string> blocks;
  // The first block is the profile, the second the program it must give; a block put between them
  // in the README would be taken for the program.
  for (int n = 0; n < 2; ++n) {
    const std::size_t open = readme.find("\n```", at);
    ASSERT_NE(open, std::string::npos);
    // Skips the rest of the opening fence's line, so a language name after the backticks does not
    // get into the block.
    const std::size_t begin = readme.find('\n', open + 1) + 1;
    const std::size_t close = readme.find("\n```", begin);
    ASSERT_NE(close, std::string::npos);
    // close is the newline before the closing fence; the + 1 keeps it, so the block's last line
    // ends like the others.
    blocks.push_back(readme.substr(begin, close + 1 - begin));
    // Steps over the newline and three backticks of the closing fence, or the next search would
    // take it for an opening one.
    at = close + 4;
  }
  Write("laser.toml", blocks[0]);
  // A 60 x 30 outline, a line to mark across its middle and a 5 mm square hole. The outline is
  // drawn before the hole and the mark, so the order in the program is dxfcut's own work and not
  // the drawing's.
  DxfText tag;
  tag.Section("ENTITIES")
      .Line("CUT", "0", "0", "60", "0")
      .Line("CUT", "60", "0", "60", "30")
      .Line("CUT", "60", "30", "0", "30")
      .Line("CUT", "0", "30", "0", "0")
      .Line("MARK", "10", "15", "50", "15")
      .Line("CUT", "5", "5", "10", "5")
      .Line("CUT", "10", "5", "10", "10")
      .Line("CUT", "10", "10", "5", "10")
      .Line("CUT", "5", "10", "5", "5")
      .EndSec()
      .Eof();
  Write("tag.dxf", tag);
  // No -o here: the output takes its name from the drawing, tag.nc beside tag.dxf.
  const CliRun run = Run({"--profile", "./laser.toml", "tag.dxf"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // The program is written with \r\n, so the README's text is brought to the same line ends before
  // the comparison. A change to the example's profile, its program or dxfcut's output needs the
  // others to follow.
  EXPECT_EQ(ReadFileBytes(dir_ / "tag.nc"), CrLf(blocks[1]));
}

}  // namespace
}  // namespace dxfcut::test
