// SPDX-License-Identifier: MIT
// What joins the picture of a conversion to its on-screen lines: recording
// it shows and writes nothing else; each listing line holds its entity's
// moves, each contour line its contour's; each problem finds its line.
#include "app/conversion_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile/find.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

namespace dxfcut::test {
namespace {

Profile Bundled(const char* name) {
  ProfileResult found = FindProfile(name, {PROFILES_DIR});
  EXPECT_TRUE(found.profile.has_value()) << name;
  return found.profile ? *found.profile : ClassicProfile();
}

std::string Example(const char* name) { return std::string(EXAMPLES_DIR) + "/" + name; }

// One conversion, and its program saved, with or without the tags recorded.
struct Conversion {
  // Saved to out, when given.
  Conversion(const std::string& path, const Profile& profile, bool tags, const std::string& out = "") {
    converter.SetProfile(profile);
    converter.RecordScreenTags(tags);
    result = converter.OpenDrawing(path);
    if (out.empty()) return;
    (void)converter.SaveProgram(out);
    program = ReadFileBytes(out);
  }
  CapturedRunLog log;
  RecordingUi screen;
  ConversionState state;
  Converter converter{state, screen, log.stream()};
  OpenResult result = OpenResult::NotFound;
  std::string program;
};

int LineOf(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<int>(i);
  return -1;
}

TEST(ConversionPicture, RecordingTheTagsChangesNothingShownOrWritten) {
  ScratchDir dir;
  struct Case {
    std::string name;
    std::string path;
    const char* profile;
  };
  const std::vector<Case> cases = {
      {"gap", WriteBytes(dir / "gap.dxf", GapDxf()), "classic"},
      {"missing block", WriteBytes(dir / "missing.dxf", MissingBlockDxf("LOGO")), "classic"},
      {"chain", WriteBytes(dir / "chain.dxf", ChainDxf(40)), "classic"},
      {"bracket", Example("bracket.dxf"), "classic"},
      {"bracket grbl", Example("bracket.dxf"), "grbl"},
      {"plate grbl", Example("plate.dxf"), "grbl"},
      {"plate linuxcnc", Example("plate.dxf"), "linuxcnc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Profile profile = Bundled(c.profile);
    Conversion plain(c.path, profile, false, dir / "out.nc");
    Conversion tagged(c.path, profile, true, dir / "out.nc");
    EXPECT_EQ(tagged.result, plain.result);
    EXPECT_EQ(tagged.screen.events, plain.screen.events);
    EXPECT_EQ(tagged.log.text(), plain.log.text());
    EXPECT_EQ(tagged.program, plain.program);
    EXPECT_TRUE(plain.converter.screenTags().lines().empty());
    // Counted from the Open's first line; the Save's two lines are not the Open's.
    EXPECT_EQ(tagged.converter.screenTags().lines().size() + 2, tagged.screen.lines.size());
  }
}

TEST(ConversionPicture, ClassicListingLinesHoldTheirEntitysMoves) {
  ScratchDir dir;
  Conversion run(WriteBytes(dir / "gap.dxf", GapDxf()), ClassicProfile(), true);
  const std::vector<std::string>& lines = run.screen.lines;
  const ConversionPicture picture = PictureOfConversion(run.converter);
  const int first = LineOf(lines, "LINE 0/0 to 25/0");
  const int second = LineOf(lines, "LINE 28/0 to 51/0");
  const int gap = LineOf(lines, "**ERROR** Discontinuity 2.5mm");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_GE(gap, 0);

  // The first line's cut; the entry move bridging the gap and the second line's cut.
  ASSERT_EQ(picture.picture.paths.size(), 3u);
  EXPECT_EQ(std::vector<int>(picture.links.PathsOf(first).begin(), picture.links.PathsOf(first).end()),
            std::vector<int>({0}));
  EXPECT_EQ(std::vector<int>(picture.links.PathsOf(second).begin(), picture.links.PathsOf(second).end()),
            std::vector<int>({1, 2}));
  EXPECT_TRUE(picture.picture.paths[1].markedEntry);
  EXPECT_EQ(picture.links.pathLine, std::vector<int>({first, second, second}));
  for (const int other : {0, 1, gap}) EXPECT_TRUE(picture.links.PathsOf(other).empty());
  // Lines past the Open's and before none.
  EXPECT_TRUE(picture.links.PathsOf(-1).empty());
  EXPECT_TRUE(picture.links.PathsOf(static_cast<int>(lines.size()) + 5).empty());

  ASSERT_EQ(run.converter.problems().size(), 1u);
  EXPECT_EQ(picture.links.LineOfProblem(0), gap);
  EXPECT_EQ(picture.links.LineOfProblem(1), -1);
}

int NthLineOf(const std::vector<std::string>& lines, const std::string& text, int nth) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text && nth-- == 0) return static_cast<int>(i);
  return -1;
}

// Each problem joins the line that shows it: the reader's, held until its
// record's run-log line ends, too; and two gaps of one size each their own.
TEST(ConversionPicture, EachProblemFindsItsOwnLine) {
  ScratchDir dir;
  const std::string drawing = DxfText()
                                  .Section("ENTITIES")
                                  .Line("9", "0", "0", "1", "0")
                                  .Line("1", "1.1", "0", "2", "0")
                                  .Line("1", "2.1", "0", "3", "0")
                                  .Pairs({{0, "CIRCLE"}, {8, "1"}, {10, "5"}, {20, "5"}, {40, "1"}})
                                  .EndSec()
                                  .Eof();
  Conversion run(WriteBytes(dir / "mixed.dxf", drawing), ClassicProfile(), true);
  const std::vector<std::string>& lines = run.screen.lines;
  const ConversionPicture picture = PictureOfConversion(run.converter);
  const std::vector<std::pair<std::string, int>> expected = {
      {"**ERROR** Layer 9 has no feed rate", 0},
      {"CIRCLEnot  implemented", 0},
      {"**ERROR** Discontinuity 2.5mm", 0},
      {"**ERROR** Discontinuity 2.5mm", 1},
  };
  ASSERT_EQ(run.converter.problems().size(), expected.size());
  for (std::size_t p = 0; p < expected.size(); ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(run.converter.problems()[p].message, expected[p].first);
    const int line = NthLineOf(lines, expected[p].first, expected[p].second);
    ASSERT_GE(line, 0);
    EXPECT_EQ(picture.links.LineOfProblem(static_cast<int>(p)), line);
  }
}

TEST(ConversionPicture, AnInsertsLineHoldsItsBlocksMoves) {
  Conversion run(Example("bracket.dxf"), ClassicProfile(), true);
  const ConversionPicture picture = PictureOfConversion(run.converter);
  const int insert = LineOf(run.screen.lines, "INSERT 38/76 to 13/89");
  ASSERT_GE(insert, 0);
  // The block's straight and its half circle over the top.
  const std::span<const int> paths = picture.links.PathsOf(insert);
  ASSERT_EQ(paths.size(), 2u);
  const PicturePath& arc = picture.picture.paths[static_cast<std::size_t>(paths[1])];
  EXPECT_TRUE(arc.arc);
  EXPECT_NEAR(arc.centre.x, 25.4, 1e-9);
  EXPECT_NEAR(arc.centre.y, 88.9, 1e-9);
  // Every move of the program is some line's, the travel from the origin too.
  for (std::size_t i = 0; i < picture.picture.paths.size(); ++i) EXPECT_GE(picture.links.pathLine[i], 0) << i;
}

TEST(ConversionPicture, ContourLinesHoldTheirContoursMoves) {
  Conversion run(Example("plate.dxf"), Bundled("grbl"), true);
  ASSERT_EQ(run.result, OpenResult::ConvertedWithErrors);
  const std::vector<std::string>& lines = run.screen.lines;
  const ConversionPicture picture = PictureOfConversion(run.converter);
  const std::vector<PicturePath>& paths = picture.picture.paths;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const int line = picture.links.pathLine[i];
    if (!paths[i].cut && !paths[i].markedEntry) {
      EXPECT_EQ(line, -1) << i;  // travel between contours belongs to none
      continue;
    }
    ASSERT_GE(line, 0) << i;
    EXPECT_EQ(lines[static_cast<std::size_t>(line)].rfind("Contour ", 0), 0u) << lines[static_cast<std::size_t>(line)];
  }
  // Each contour's moves lie where it was drawn: outline, slot, a hole (r 3.25).
  struct Place {
    const char* line;
    double minX, minY, maxX, maxY;
  };
  const Place places[] = {
      {"Contour 6: 8 pieces, closed, from 112.0/0.0", 0, 0, 120, 80},
      {"Contour 2: 4 pieces, closed, inside, from 40.0/35.0", 35, 35, 85, 45},
      {"Contour 1: 2 pieces, closed, inside, from 6.8/10.0", 6.75, 6.75, 13.25, 13.25},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.line);
    const int line = LineOf(lines, place.line);
    ASSERT_GE(line, 0);
    const std::span<const int> mine = picture.links.PathsOf(line);
    ASSERT_FALSE(mine.empty());
    for (const int p : mine) {
      // The first contour's entry comes from the origin.
      if (!paths[static_cast<std::size_t>(p)].cut) continue;
      for (const PathPoint at : {paths[static_cast<std::size_t>(p)].from, paths[static_cast<std::size_t>(p)].to}) {
        EXPECT_GE(at.x, place.minX - 0.5);
        EXPECT_LE(at.x, place.maxX + 0.01);
        EXPECT_GE(at.y, place.minY - 0.5);
        EXPECT_LE(at.y, place.maxY + 0.01);
      }
    }
  }
  // The missing block's line, shown after its problem was added.
  const int missing = LineOf(lines, "**ERROR** Block not found: MISSING_LOGO");
  ASSERT_GE(missing, 0);
  bool found = false;
  for (std::size_t i = 0; i < run.converter.problems().size(); ++i) {
    if (run.converter.problems()[i].kind != ProblemKind::BlockNotFound) continue;
    EXPECT_EQ(picture.links.LineOfProblem(static_cast<int>(i)), missing);
    found = true;
  }
  EXPECT_TRUE(found);
}

TEST(ConversionPicture, OverTheMoveLimitShowsTheProblemsAlone) {
  ScratchDir dir;
  ConversionState state;
  RecordingUi screen;
  CapturedRunLog log;
  Converter converter(state, screen, log.stream());
  converter.RecordScreenTags(true);
  converter.SetMaxMoves(10);
  ASSERT_EQ(converter.OpenDrawing(WriteBytes(dir / "chain.dxf", ChainDxf(40))), OpenResult::ConvertedWithErrors);
  ASSERT_TRUE(converter.OverMoveLimit());
  const ConversionPicture picture = PictureOfConversion(converter);
  EXPECT_TRUE(picture.picture.paths.empty());
  EXPECT_TRUE(picture.links.pathLine.empty());
  ASSERT_EQ(picture.picture.unplaced.size(), 1u);
  EXPECT_EQ(screen.lines[static_cast<std::size_t>(picture.links.LineOfProblem(0))],
            picture.picture.unplaced[0].message);
}

TEST(ProgramText, SplitsAtEveryLineEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "G21\r\nG1 X25.4 Y0 F10\r\n", {"G21", "G1 X25.4 Y0 F10"}},
      {"LF, no last end", "G0 X1\nM2", {"G0 X1", "M2"}},
      {"empty lines", "\r\n\n", {"", ""}},
      {"nothing", "", {}},
      {"a CR inside a line stays", "(a\rb)\r\n", {"(a\rb)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramText program = SplitProgram(c.text);
    EXPECT_EQ(program.text, c.text);
    ASSERT_EQ(program.LineCount(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(program.Line(i), c.lines[i]) << i;
    EXPECT_EQ(program.Line(c.lines.size()), "");
  }
}

// Two LINEs on layer 1 in inches: 1 inch along X, then 2 up.
std::string ElbowDxf() {
  return DxfText().Section("ENTITIES").Line("1", "0", "0", "1", "0").Line("1", "1", "0", "1", "2").EndSec().Eof();
}

TEST(ProgramText, IsTheProgramSaveWrites) {
  ScratchDir dir;
  Conversion run(WriteBytes(dir / "elbow.dxf", ElbowDxf()), ClassicProfile(), true, dir / "elbow.TXT");
  ASSERT_EQ(run.result, OpenResult::Converted);
  const ConversionPicture picture = PictureOfConversion(run.converter);
  EXPECT_EQ(picture.program.text, "G21\r\nG1 X25.4 Y0 F10\r\nG1 X25.4 Y50.8\r\n");
  EXPECT_EQ(picture.program.text, run.program);
  ASSERT_EQ(picture.picture.paths.size(), 2u);
  // Each move names its own line of that text (counted from 1).
  EXPECT_EQ(picture.picture.paths[0].gcodeLine, 2);
  EXPECT_EQ(picture.picture.paths[1].gcodeLine, 3);
  // F10 is 10 mm/min: 25.4 mm take 152.4 s, 50.8 more 304.8.
  ASSERT_EQ(picture.elapsed.size(), 2u);
  EXPECT_NEAR(picture.elapsed[0], 152.4, 1e-9);
  EXPECT_NEAR(picture.elapsed[1], 457.2, 1e-9);
}

TEST(ProgramText, IsTheSavedProgramInEveryProfile) {
  ScratchDir dir;
  for (const char* profile : {"classic", "grbl", "linuxcnc"}) {
    for (const char* example : {"bracket.dxf", "plate.dxf"}) {
      SCOPED_TRACE(std::string(profile) + " " + example);
      Conversion run(Example(example), Bundled(profile), true, dir / "out.nc");
      if (run.converter.OverMoveLimit()) continue;
      const ConversionPicture picture = PictureOfConversion(run.converter);
      ASSERT_FALSE(run.program.empty());
      EXPECT_EQ(picture.program.text, run.program);
      // The last move's line is one of the text's.
      ASSERT_FALSE(picture.picture.paths.empty());
      EXPECT_LE(static_cast<std::size_t>(picture.picture.paths.back().gcodeLine), picture.program.LineCount());
    }
  }
}

TEST(ProgramText, NoneOverTheMoveLimit) {
  ScratchDir dir;
  CapturedRunLog log;
  RecordingUi screen;
  ConversionState state;
  Converter converter{state, screen, log.stream()};
  converter.SetMaxMoves(20);
  (void)converter.OpenDrawing(WriteBytes(dir / "chain.dxf", ChainDxf(50)));
  ASSERT_TRUE(converter.OverMoveLimit());
  const ConversionPicture picture = PictureOfConversion(converter);
  EXPECT_EQ(picture.program.LineCount(), 0u);
  EXPECT_TRUE(picture.elapsed.empty());
}

// Rapids at the rapid rate, cuts at their own feeds, arcs along their length.
TEST(ElapsedSeconds, SumsEachMoveAtItsRate) {
  const auto move = [](MoveKind kind, MovePoint from, MovePoint to, double feed, MovePoint centre = {}) {
    NumberedMove m;
    m.move.kind = kind;
    m.move.from = from;
    m.move.to = to;
    m.move.feed = feed;
    m.move.centreOffset = centre;
    return m;
  };
  const std::vector<NumberedMove> moves = {
      move(MoveKind::Rapid, {0, 0}, {30, 40}, 0),             // 50 mm at 5000 mm/min: 0.6 s
      move(MoveKind::Straight, {30, 40}, {30, 0}, 100),       // 40 mm at 100: 24 s
      // A quarter of r 10 about 40/0, below it: 5 pi mm at 60 mm/min, 5 pi s.
      move(MoveKind::CounterClockwiseArc, {30, 0}, {40, -10}, 60, {10, 0}),
      move(MoveKind::Straight, {40, -10}, {40, 0}, 0),  // no feed: no time
  };
  const std::vector<double> elapsed = ElapsedSeconds(moves, 5000.0);
  ASSERT_EQ(elapsed.size(), 4u);
  EXPECT_NEAR(elapsed[0], 0.6, 1e-12);
  EXPECT_NEAR(elapsed[1], 24.6, 1e-12);
  EXPECT_NEAR(elapsed[2], 24.6 + 15.707963267948966, 1e-9);
  EXPECT_NEAR(elapsed[3], 24.6 + 15.707963267948966, 1e-9);
  EXPECT_TRUE(ElapsedSeconds({}, 5000.0).empty());
}

}  // namespace
}  // namespace dxfcut::test
