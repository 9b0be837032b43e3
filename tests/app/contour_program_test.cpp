// SPDX-License-Identifier: MIT
// Separate contours end to end: drawings as CAD programs of today write them,
// converted with the bundled grbl profile, and the program read back as a
// controller would run it (tool state, position, every move).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "profile/read.h"
#include "support/dxf_text.h"
#include "support/fixture.h"
#include "support/recording_ui.h"

namespace dxfcut::test {
namespace {

struct Point {
  double x = 0.0;
  double y = 0.0;
};

struct RunMove {
  int g = 0;  // 0 to 3
  Point from;
  Point to;
  Point centre;  // G2 and G3
  bool toolOn = false;
};

double Word(std::string_view line, char letter, double otherwise) {
  const std::size_t at = line.find(letter);
  if (at == std::string_view::npos) return otherwise;
  double value = 0.0;
  std::from_chars(line.data() + at + 1, line.data() + line.size(), value);
  return value;
}

// The moves of a program as GRBL runs them: absolute X Y, I J from the start.
std::vector<RunMove> RunProgram(const std::string& program) {
  std::vector<RunMove> moves;
  std::istringstream lines(program);
  std::string text;
  Point at;
  bool toolOn = false;
  while (std::getline(lines, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.rfind("M3", 0) == 0) toolOn = true;
    if (text.rfind("M5", 0) == 0) toolOn = false;
    if (text.size() < 2 || text[0] != 'G' || text[1] < '0' || text[1] > '3' || (text.size() > 2 && text[2] != ' ')) {
      continue;
    }
    RunMove move;
    move.g = text[1] - '0';
    move.from = at;
    move.to = {Word(text, 'X', at.x), Word(text, 'Y', at.y)};
    move.centre = {at.x + Word(text, 'I', 0.0), at.y + Word(text, 'J', 0.0)};
    move.toolOn = toolOn;
    at = move.to;
    moves.push_back(move);
  }
  return moves;
}

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::string Header() { return DxfText().Section("HEADER").Pairs({{9, "$INSUNITS"}, {70, "4"}}).EndSec(); }

DxfText& Circle(DxfText& text, const char* x, const char* y, const char* r) {
  return text.Pairs({{0, "CIRCLE"}, {8, "0"}, {10, x}, {20, y}, {40, r}});
}

class ContourProgram : public ::testing::Test {
 protected:
  void Convert(const std::string& dxf, OpenResult expected, bool contours = true) {
    ProfileResult grbl = LoadProfileFile(PROFILES_DIR "/grbl.toml");
    ASSERT_TRUE(grbl.profile.has_value());
    grbl.profile->contours = contours;
    converter.SetProfile(*grbl.profile);
    ASSERT_EQ(converter.OpenDrawing(WriteBytes(dir / "part.dxf", dxf)), expected);
    std::stringbuf out;
    ASSERT_EQ(converter.SaveProgramTo(out, "part.nc"), SaveResult::Saved);
    program = out.str();
    moves = RunProgram(program);
  }
  bool Shown(std::string_view start) const {
    for (const std::string& line : screen.lines) {
      if (line.rfind(start, 0) == 0) return true;
    }
    return false;
  }
  int Count(int g) const {
    int n = 0;
    for (const RunMove& m : moves) n += m.g == g ? 1 : 0;
    return n;
  }

  ScratchDir dir;
  RecordingUi screen;
  CapturedRunLog log;
  ConversionState state;
  Converter converter{state, screen, log.stream(), "run.log"};
  std::string program;
  std::vector<RunMove> moves;
};

// The outline listed first, as drawn first: it must still be cut last, and
// the tool must never cut across the plate from one hole to the next.
TEST_F(ContourProgram, PlateWithFourHolesCutsTheHolesFirstAndTravelsBetweenThem) {
  DxfText text;
  text.Raw(Header()).Section("ENTITIES");
  text.Line("0", "0", "0", "100", "0").Line("0", "100", "0", "100", "60");
  text.Line("0", "100", "60", "0", "60").Line("0", "0", "60", "0", "0");
  const Point holes[] = {{15, 15}, {85, 15}, {85, 45}, {15, 45}};
  Circle(text, "15", "15", "5");
  Circle(text, "85", "15", "5");
  Circle(text, "85", "45", "5");
  Circle(text, "15", "45", "5");
  Convert(text.EndSec().Eof(), OpenResult::Converted);

  EXPECT_TRUE(Shown("Contours: 5;")) << program;
  EXPECT_FALSE(Shown("**ERROR**"));
  // Travel only between contours: from the origin, then once per hole.
  EXPECT_EQ(Count(0), 5) << program;
  bool outlineBegun = false;
  for (const RunMove& m : moves) {
    SCOPED_TRACE(std::to_string(m.to.x) + "/" + std::to_string(m.to.y));
    EXPECT_EQ(m.toolOn, m.g != 0);
    if (m.g == 1) {
      outlineBegun = true;
      // Along one edge of the plate.
      const bool vertical = m.from.x == m.to.x && (m.to.x == 0 || m.to.x == 100);
      const bool horizontal = m.from.y == m.to.y && (m.to.y == 0 || m.to.y == 60);
      EXPECT_TRUE(vertical || horizontal);
    } else if (m.g >= 2) {
      EXPECT_FALSE(outlineBegun) << "a hole cut after the outline";
      bool onHole = false;
      for (const Point& h : holes) {
        onHole = onHole || (Distance(m.centre, h) < 1e-9 && std::abs(Distance(m.from, h) - 5) < 1e-9 &&
                            std::abs(Distance(m.to, h) - 5) < 1e-9);
      }
      EXPECT_TRUE(onHole);
    }
  }
  EXPECT_EQ(Count(2) + Count(3), 8);  // each circle as two halves
  EXPECT_EQ(Count(1), 4);
}

// Inkscape closes a path with a LINE of no length; pstoedit writes curves as
// segments of a tenth of a millimetre. Neither breaks the one contour.
TEST_F(ContourProgram, ClosingZeroLengthLineAndTenthMillimetreSegmentsMakeOneContour) {
  DxfText text;
  text.Raw(Header()).Section("ENTITIES");
  for (int i = 0; i < 100; ++i) {
    text.Line("0", std::to_string(20 + i / 10.0), "20", std::to_string(20 + (i + 1) / 10.0), "20");
  }
  text.Line("0", "30", "20", "30", "30").Line("0", "30", "30", "20", "30").Line("0", "20", "30", "20", "20");
  text.Line("0", "20", "20", "20", "20");
  Convert(text.EndSec().Eof(), OpenResult::Converted);

  EXPECT_TRUE(Shown("Contours: 1;")) << program;
  EXPECT_TRUE(Shown("Left out: 1 of zero length"));
  EXPECT_FALSE(Shown("**ERROR**"));
  ASSERT_EQ(Count(0), 1);
  EXPECT_EQ(Count(1), 103);
  EXPECT_EQ(moves.front().to.x, 20);
  EXPECT_EQ(moves.front().to.y, 20);
  // Closed: the last cut ends where the first began.
  EXPECT_LT(Distance(moves.back().to, moves.front().to), 1e-9);
}

// A T: three ends at one point are where contours end and begin, a note with
// its place, and every line is still cut.
TEST_F(ContourProgram, ThreeEndsAtOnePointAreANoteAndEveryLineIsCut) {
  Convert(DxfText()
              .Raw(Header())
              .Section("ENTITIES")
              .Line("0", "0", "0", "10", "0")
              .Line("0", "10", "0", "20", "0")
              .Line("0", "10", "0", "10", "10")
              .EndSec()
              .Eof(),
          OpenResult::Converted);

  EXPECT_TRUE(Shown("Note: 1 junction of three or more ends")) << program;
  EXPECT_FALSE(Shown("**ERROR**"));
  EXPECT_EQ(Count(1), 3);
  double cut = 0.0;
  for (const RunMove& m : moves) cut += m.g == 1 ? Distance(m.from, m.to) : 0.0;
  EXPECT_DOUBLE_EQ(cut, 30.0);
  bool placed = false;
  for (const Problem& p : converter.problems()) {
    placed = placed || (p.kind == ProblemKind::Junction && p.placed && p.x == 10 && p.y == 0 && !p.error);
  }
  EXPECT_TRUE(placed);
}

// Without contours the drawing is one cutting line, and the summary counts it
// as one: 20 mm at F1000 from the origin.
TEST_F(ContourProgram, OneCuttingLineIsOneInTheSummary) {
  Convert(DxfText().Raw(Header()).Section("ENTITIES").Line("0", "0", "0", "10", "0").Line("0", "10", "0", "10", "10")
              .EndSec()
              .Eof(),
          OpenResult::Converted, false);
  EXPECT_TRUE(Shown("Contours: 1; cutting 20.0 mm, travel 0.0 mm; about 1 s")) << program;
  EXPECT_EQ(Count(0), 0);
  EXPECT_EQ(Count(1), 2);
}

}  // namespace
}  // namespace dxfcut::test
