// SPDX-License-Identifier: MIT
// End to end through dxfcut: the bundled profiles and a shop's own profiles,
// with every program written out by hand from the drawing and the profile.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/dxfcut_run.h"
#include "support/fixture.h"
#include "support/fixture.h"

namespace dxfcut::test {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::ScratchDir;

std::string Data(const std::string& path) { return ReadFileBytes(TEST_DATA_DIR "/" + path); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The run-log lines after "Save to ...": one per move.
std::string MoveLog(const std::string& log) {
  const std::string lf = Lf(log);
  const std::size_t save = lf.find("\nSave to ");
  if (save == std::string::npos) return {};
  const std::size_t next = lf.find('\n', save + 1);
  return next == std::string::npos ? std::string() : lf.substr(next + 1);
}

class ProfileCli : public ::testing::Test {
 protected:
  // The source tree's bundled profiles, not an installed copy of another version.
  void SetUp() override { ASSERT_EQ(setenv("DXFCUT_PROFILE_DIR", PROFILES_DIR, 1), 0); }

  std::string At(const std::string& name) const { return dir_ / name; }
  std::string File(const std::string& name) const { return ReadFileBytes(At(name)); }
  bool Exists(const std::string& name) const { return test::PathExists(At(name)); }
  void Copy(const std::string& from, const std::string& name) const {
    fs::create_directories(fs::path(At(name)).parent_path());
    fs::copy_file(from, At(name), fs::copy_options::overwrite_existing);
  }
  // Copies a fixture of tests/data/profile.
  void Fixture(const std::string& name) const { Copy(TEST_DATA_DIR "/profile/" + name, name); }

  CliRun Run(const std::vector<std::string>& args) const { return test::RunDxfcut(args, dir_.path()); }

  ScratchDir dir_;
};

// The example drawings declare $INSUNITS 1 (inches), which is how every
// profile reads drawings today; grbl's and linuxcnc's units = "auto" read
// them the same once the drawing's units are honoured, so these stay right.
// grbl and linuxcnc list no travel layer: the layer-0 line from the origin
// that classic travels is their first cut.
TEST_F(ProfileCli, BundledProfilesOnTheExamples) {
  const struct {
    const char* profile;
    const char* drawing;
    const char* extension;
    const char* golden;
  } cases[] = {
      {"classic", "bracket", ".TXT", "cli/bracket.TXT"},    {"classic", "slot", ".TXT", "cli/slot.TXT"},
      {"grbl", "bracket", ".nc", "profile/bracket.nc"},     {"grbl", "slot", ".nc", "profile/slot.nc"},
      {"linuxcnc", "bracket", ".ngc", "profile/bracket.ngc"}, {"linuxcnc", "slot", ".ngc", "profile/slot.ngc"},
  };
  for (const auto& c : cases) {
    const std::string drawing = c.drawing;
    const std::string output = drawing + c.extension;
    SCOPED_TRACE(std::string(c.profile) + " " + drawing);
    Copy(EXAMPLES_DIR "/" + drawing + ".dxf", drawing + ".dxf");
    const CliRun run = Run({"--profile", c.profile, "--log", "run.log", drawing + ".dxf"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(run.err.ends_with("Cutting line complete, no errors.\nSaved to:\n" + output + "\n")) << run.err;
    EXPECT_EQ(File(output), Data(c.golden));
    if (std::string(c.profile) == "classic") {
      // The run log is the classic one but for the name saved to.
      EXPECT_EQ(File("run.log"), Replaced(Data("cli/" + drawing + ".quon.txt"), "Save to " + drawing + ".TXT",
                                          "Save to " + output));
    } else {
      // Today's reading names the units and counts the contours: the lead-in
      // from the origin and the part, which meet at one corner.
      EXPECT_NE(File("run.log").find("\r\nUnits: inch ($INSUNITS 1)\r\n"), std::string::npos);
      EXPECT_NE(File("run.log").find("\r\nContours: 2; "), std::string::npos);
    }
    fs::remove(At(output));
  }
}

// The slot (a 2 x 1 inch obround and a line from the origin to it) under the
// profiles of a laser and a plasma table: the obround moved out by half the
// kerf, 0.075 mm (radius 12.775) and 0.75 mm (radius 13.45); the laser's
// air on and off around the program; the torch's pierce after each M3, its
// outline clockwise. The laser comes 1 mm square onto the obround's bottom,
// from 25.4/24.325 below it. The torch starts in the middle of the first
// long edge, the top one at Y 51.55: a 4 mm arc onto it from 46.8/55.55
// about 50.8/55.55, and after the round another of 2 mm off it, about
// 50.8/53.55 to 52.8/53.55.
TEST_F(ProfileCli, LaserAndPlasmaProfilesOnTheSlot) {
  const struct {
    const char* profile;
    const char* extension;
    const char* golden;
  } cases[] = {
      {"grbl-laser", ".nc", "profile/slot-grbl-laser.nc"},
      {"linuxcnc-plasma", ".ngc", "profile/slot-linuxcnc-plasma.ngc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    const std::string output = std::string("slot") + c.extension;
    Copy(EXAMPLES_DIR "/slot.dxf", "slot.dxf");
    const CliRun run = Run({"--profile", c.profile, "--log", "run.log", "slot.dxf"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(run.err.ends_with("Cutting line complete, no errors.\nSaved to:\n" + output + "\n")) << run.err;
    EXPECT_EQ(File(output), Data(c.golden));
    fs::remove(At(output));
  }
}

// Layers by name, 4 decimals, a header, a footer, M30 and an extension of its own.
TEST_F(ProfileCli, NamedLayersWithADefaultFeed) {
  Fixture("layers.dxf");
  Fixture("layers.toml");
  const CliRun run = Run({"--profile", "./layers.toml", "layers.dxf"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(run.err.ends_with("Saved to:\nlayers.cnc\n")) << run.err;
  // 1.2345 in is 31.3563 mm: the reader once rounded every length to 0.01 mm,
  // whatever the profile's decimals.
  EXPECT_EQ(File("layers.cnc"),
            "G21\r\n"
            "G90\r\n"
            "G0 X25.4 Y0\r\n"                     // layer 0: travel, no F on G0
            "G1 X50.8 Y0 F1200\r\n"               // CUT
            "G3 X50.8 Y25.4 I0 J12.7 F3000\r\n"   // ETCH
            "G1 X31.3563 Y25.4 F500\r\n"          // NOTES, not listed: the default
            "G1 X25.4 Y25.4 F1200\r\n"            // CUT again
            "G0 X0 Y0\r\n"
            "M30\r\n");
  EXPECT_EQ(MoveLog(File("quon.txt")), "Line to 25/0\nLine to 51/0\nArc to 50.8/25.4\nLine to 31/25\nLine to 25/25\n");
}

TEST_F(ProfileCli, UnlistedLayerWithoutDefaultIsAnErrorNamingIt) {
  Fixture("layers.dxf");
  Fixture("layers_no_default.toml");
  CliRun run = Run({"--profile", "./layers_no_default.toml", "layers.dxf"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.HasErrLine("**ERROR** Layer NOTES has no feed rate")) << run.err;
  EXPECT_TRUE(run.err.ends_with("DXF Convert: File has errors. See quon.txt for details.\n"
                                "dxfcut: no G-code written for layers.dxf (--force writes it)\n"))
      << run.err;
  EXPECT_FALSE(Exists("layers.cnc"));
  const std::string log = Lf(File("quon.txt"));
  EXPECT_NE(log.find("Line: Layer=NOTES X0=50.8 Y0=25.4 X1=31.3563 Y1=25.4\n**ERROR** Layer NOTES has no feed rate\n"),
            std::string::npos)
      << log;

  // Forced, the layer is cut at the slowest feed of the profile.
  run = Run({"--profile", "./layers_no_default.toml", "--force", "layers.dxf"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(File("layers.cnc"),
            "G21\r\n"
            "G90\r\n"
            "G0 X25.4 Y0\r\n"
            "G1 X50.8 Y0 F1200\r\n"
            "G3 X50.8 Y25.4 I0 J12.7 F3000\r\n"
            "G1 X31.3563 Y25.4 F1200\r\n"
            "G1 X25.4 Y25.4\r\n"
            "G0 X0 Y0\r\n"
            "M30\r\n");
}

// A bad profile is refused before anything is opened: no run log, no G-code.
TEST_F(ProfileCli, BadProfilesAreRefusedWithTheirPlace) {
  const struct {
    const char* kind;
    const char* profile;  // the --profile value
    const char* text;     // written to that file; null: no file
    const char* err;
  } cases[] = {
      // The words after the place are toml++'s own.
      {"syntax error", "shop/syntax.toml", "[output\ndecimals = 3\n",
       "dxfcut: shop/syntax.toml:1:8: Error while parsing table header: expected ']', saw '\\n'\n"},
      {"unknown key", "shop/typo.toml", "[output]\ndecimal = 3\n",
       "dxfcut: shop/typo.toml:2:1: [output] unknown key \"decimal\"; the keys are decimals, program_end, header, "
       "footer, extension, cutter_compensation\n"},
      {"unknown table", "shop/table.toml", "[lasers]\npower = 1\n",
       "dxfcut: shop/table.toml:1:2: unknown table [lasers]; the tables are layers, output, tool, drawing, path, "
       "cut, machine, limits\n"},
      {"wrong type", "shop/type.toml", "[output]\ndecimals = \"3\"\n",
       "dxfcut: shop/type.toml:2:12: [output] decimals must be an integer from 2 to 4, not \"3\"\n"},
      {"out of range", "shop/range.toml", "[output]\ndecimals = 5\n",
       "dxfcut: shop/range.toml:2:12: [output] decimals must be an integer from 2 to 4, not 5\n"},
      {"bad program end", "shop/end.toml", "[output]\nprogram_end = \"M3\"\n",
       "dxfcut: shop/end.toml:2:15: [output] program_end must be \"\", \"M2\" or \"M30\", not \"M3\"\n"},
      {"value in the wrong case", "shop/mode.toml", "# our router\n[tool]\nmode = \"Z\"\n",
       "dxfcut: shop/mode.toml:3:8: [tool] mode must be \"none\", \"lines\" or \"z\", not \"Z\"\n"},
      {"every mistake at once", "shop/many.toml", "[layers]\nCUT = -5\n\"0\" = \"fast\"\n[limits]\nmax_moves = 0\n",
       "dxfcut: shop/many.toml:2:7: [layers] \"CUT\" must be a feed above 0, \"rapid\", \"skip\" or a table such as "
       "{ op = \"cut\", feed = 100 }, not -5\n"
       "dxfcut: shop/many.toml:3:7: [layers] \"0\" must be a feed above 0, \"rapid\", \"skip\" or a table such as "
       "{ op = \"cut\", feed = 100 }, not \"fast\"\n"
       "dxfcut: shop/many.toml:5:13: [limits] max_moves must be an integer above 0, not 0\n"},
      {"unknown bundled name", "fanuc", nullptr,
       "dxfcut: unknown profile \"fanuc\"; the bundled profiles are classic, grbl, grbl-laser, grbl-router, "
       "linuxcnc and linuxcnc-plasma, or give the path of a .toml file\n"},
      {"missing file", "shop/none.toml", nullptr,
       "dxfcut: shop/none.toml: cannot be read: No such file or directory\n"},
  };
  Copy(EXAMPLES_DIR "/slot.dxf", "slot.dxf");
  fs::create_directories(At("shop"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    if (c.text != nullptr) test::WriteBytes(At(c.profile), c.text);
    const CliRun run = Run({"--profile", c.profile, "slot.dxf"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(Exists("quon.txt"));
    EXPECT_FALSE(Exists("slot.TXT") || Exists("slot.nc") || Exists("slot.ngc"));
  }
}

// Two runs of cuts joined by a travel on layer 0, which starts the drawing
// too: the tool lines at every change, F on cuts only and only when it
// changes (G0 leaves it in force).
TEST_F(ProfileCli, ToolModeAtEveryChangeBetweenTravelAndCutting) {
  const struct {
    const char* profile;
    const char* program;
  } cases[] = {
      {"tool_lines.toml",
       "G21\n"
       "G0 X12.7 Y12.7\n"
       "M3 S1000\n"
       "G1 X38.1 Y12.7 F1200\n"
       "G3 X38.1 Y38.1 I0 J12.7\n"
       "M5\n"
       "G0 X76.2 Y38.1\n"
       "M3 S1000\n"
       "G1 X76.2 Y12.7\n"
       "G1 X101.6 Y12.7 F3000\n"
       "M5\n"
       "M2\n"},
      // The spindle starts before the plunge and stops once out of the
      // material; the plunge's F is replaced on the cut after it.
      {"tool_z.toml",
       "G21\n"
       "G0 Z5\n"
       "G0 X12.7 Y12.7\n"
       "M3 S12000\n"
       "G1 Z-1.5 F300\n"
       "G1 X38.1 Y12.7 F1200\n"
       "G3 X38.1 Y38.1 I0 J12.7\n"
       "G0 Z5\n"
       "M5\n"
       "G0 X76.2 Y38.1\n"
       "M3 S12000\n"
       "G1 Z-1.5 F300\n"
       "G1 X76.2 Y12.7 F1200\n"
       "G1 X101.6 Y12.7 F3000\n"
       "G0 Z5\n"
       "M5\n"
       "M2\n"},
  };
  Fixture("two_runs.dxf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    Fixture(c.profile);
    const CliRun run = Run({"--profile", std::string("./") + c.profile, "two_runs.dxf"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(File("two_runs.ngc"), CrLf(c.program));
    EXPECT_EQ(MoveLog(File("quon.txt")),
              "Line to 13/13\nLine to 38/13\nArc to 38.1/38.1\nLine to 76/38\nLine to 76/13\nLine to 102/13\n");
    fs::remove(At("two_runs.ngc"));
  }
}

// The tool stands at the origin when a program starts; a first entity
// elsewhere is reached by G0 without F, whatever its layer, logged as a line.
// Once the first move of such a drawing ran from (0,0) straight to the
// entity's far end: a diagonal cut, or an arc a controller rejects.
TEST_F(ProfileCli, FirstEntityAwayFromTheOriginIsReachedByARapid) {
  const struct {
    const char* drawing;
    const char* classic;  // the classic program
    const char* machine;  // the program of grbl and of linuxcnc
    const char* firstLog;
  } cases[] = {
      {"first_line", "G21\nG0 X25.4 Y25.4\nG1 X50.8 Y25.4 F10\n",
       "G21\nG17 G90 G94\nG0 X25.4 Y25.4\nM3 S1000\nG1 X50.8 Y25.4 F1000\nM5\nM2\n", "Line to 25/25"},
      // 14.401477 mm: two decimals for classic, three for the others.
      {"first_arc", "G21\nG0 X38.1 Y25.4\nG3 X57.15 Y14.4 I12.7 J0 F10\n",
       "G21\nG17 G90 G94\nG0 X38.1 Y25.4\nM3 S1000\nG3 X57.15 Y14.401 I12.7 J0 F1000\nM5\nM2\n", "Line to 38/25"},
      // Classic repeats G21 where a block begins; the rapid goes to the
      // block's first entity; after the block its feed stays in force.
      {"first_insert", "G21\nG21\nG0 X50.8 Y50.8\nG1 X76.2 Y50.8 F10\nG3 X76.2 Y63.5 I0 J6.35\nG1 X50.8 Y63.5\n",
       "G21\nG17 G90 G94\nG0 X50.8 Y50.8\nM3 S1000\nG1 X76.2 Y50.8 F1000\nG3 X76.2 Y63.5 I0 J6.35\n"
       "G1 X50.8 Y63.5\nM5\nM2\n",
       "Line to 51/51"},
  };
  for (const auto& c : cases) {
    const std::string drawing = std::string(c.drawing) + ".dxf";
    Fixture(drawing);
    for (const std::string profile : {"classic", "grbl", "linuxcnc"}) {
      SCOPED_TRACE(drawing + " with " + profile);
      const CliRun run = Run({"--profile", profile, "-o", "out.gcode", drawing});
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      EXPECT_EQ(File("out.gcode"), CrLf(profile == "classic" ? c.classic : c.machine));
      EXPECT_TRUE(MoveLog(File("quon.txt")).starts_with(std::string(c.firstLog) + "\n")) << File("quon.txt");
    }
  }
}

// The fenced blocks of text after `from`, in order, without their fences.
std::vector<std::string> FencedBlocks(const std::string& text, std::size_t from) {
  std::vector<std::string> blocks;
  for (std::size_t open = text.find("\n```", from); open != std::string::npos; open = text.find("\n```", open)) {
    const std::size_t start = text.find('\n', open + 1);
    const std::size_t close = start == std::string::npos ? start : text.find("\n```\n", start);
    if (close == std::string::npos) break;
    blocks.push_back(text.substr(start + 1, close - start));
    open = close + 4;  // past the closing fence
  }
  return blocks;
}

// The README's example profile, and the program it shows, are what dxfcut does.
TEST_F(ProfileCli, ReadmeExampleOfAShopsOwnProfile) {
  const std::string readme = ReadFileBytes(README_FILE);
  const std::size_t section = readme.find("\n### Example: a plasma table\n");
  ASSERT_NE(section, std::string::npos);
  const std::vector<std::string> blocks = FencedBlocks(readme, section);
  ASSERT_GE(blocks.size(), 2u);
  const std::string& profile = blocks[0];
  const std::string& program = blocks[1];
  ASSERT_TRUE(profile.starts_with("# Our plasma table")) << profile;
  ASSERT_TRUE(program.starts_with("G21\n")) << program;

  test::WriteBytes(At("plasma.toml"), profile);
  Fixture("two_runs.dxf");
  CliRun run = Run({"--profile", "plasma.toml", "two_runs.dxf"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(File("two_runs.ngc"), CrLf(program));

  Fixture("layers.dxf");
  run = Run({"--profile", "plasma.toml", "layers.dxf"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.HasErrLine("**ERROR** Layer NOTES has no feed rate")) << run.err;
  EXPECT_FALSE(Exists("layers.ngc"));
}

}  // namespace
}  // namespace dxfcut::test
