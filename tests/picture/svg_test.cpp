// SPDX-License-Identifier: MIT
#include "picture/svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <locale>
#include <map>
#include <numbers>

#include "picture/svg_text.h"
#include "scene.h"
#include "svg_probe.h"

namespace dxfcut {
namespace {

using test::MoveList;

// Checks the SVG text that PictureSvg makes of a Picture, in three ways. Some tests search the
// text itself, others read it back through ProbeSvg and compare moves, titles and texts with the
// input, and those of the Rendered fixture turn it into pixels and look for colours at known
// program points. The path is the same throughout: a move list goes to DrawPicture, the picture to
// PictureSvg, and the text to the probe or the renderer. SvgText covers the number and colour
// writers on their own.
bool HasText(const test::SvgReport& report, const std::string& text) {
  return std::find(report.texts.begin(), report.texts.end(), text) != report.texts.end();
}

// Every move is one element of its class, ending where the move ends in its
// own coordinates, which one transform scales and flips (Y up) for display.
void ExpectMovesReadBack(const std::vector<NumberedMove>& moves, const test::SvgReport& report) {
  // A failed ASSERT leaves only this helper; the calling test goes on after it.
  ASSERT_EQ(report.moves.size(), moves.size());
  std::map<std::int64_t, const test::ProbedMove*> byLine;
  // A repeated line number overwrites the earlier entry, which leaves the map smaller than the
  // list and is caught by the next check.
  for (const test::ProbedMove& m : report.moves) byLine[m.gcodeLine] = &m;
  ASSERT_EQ(byLine.size(), moves.size()) << "a G-code line number is repeated";
  for (const NumberedMove& n : moves) {
    SCOPED_TRACE(n.gcodeLine);
    ASSERT_EQ(byLine.count(n.gcodeLine), 1u);
    const test::ProbedMove& m = *byLine[n.gcodeLine];
    EXPECT_EQ(m.cls, IsCut(n.move) ? "cut" : "travel");
    // Coordinates are written with four decimals, so rounding moves an end by 0.00005 at most,
    // well inside this tolerance.
    EXPECT_NEAR(m.end.x, n.move.to.x, 0.005);
    EXPECT_NEAR(m.end.y, n.move.to.y, 0.005);
    EXPECT_EQ(m.transforms, 1);
    // In SVG's order a, b, c, d, this asks for one positive scale in x, the same scale negated in
    // y, and no rotation or skew.
    EXPECT_GT(m.matrix[0], 0.0);
    EXPECT_EQ(m.matrix[1], 0.0);
    EXPECT_EQ(m.matrix[2], 0.0);
    EXPECT_EQ(m.matrix[3], -m.matrix[0]);
  }
}

TEST(PictureSvg, PartReadsBackMoveByMove) {
  const test::PartScene scene = test::Part();
  const test::SvgReport report = test::ProbeSvg(PictureSvg(DrawPicture(scene.moves, scene.problems)));
  ASSERT_TRUE(report.parsed);
  ExpectMovesReadBack(scene.moves, report);
}

TEST(PictureSvg, EveryProblemHasItsElementAndMessage) {
  const test::PartScene scene = test::Part();
  const test::SvgReport report = test::ProbeSvg(PictureSvg(DrawPicture(scene.moves, scene.problems)));
  ASSERT_TRUE(report.parsed);
  std::vector<std::string> titles = report.problemTitles;
  // Both lists are sorted, so the test does not depend on the order in which the document holds
  // its problems.
  std::sort(titles.begin(), titles.end());
  // As an XML parser gives them back: markup unescaped, Windows-1252 turned
  // into UTF-8, the control byte and the undefined byte 0x81 gone.
  std::vector<std::string> expected = {
      "**ERROR** Discontinuity 0.3mm",
      "**ERROR** Ambiguous vertex",
      "**ERROR** Unable to complete cutting line",
      "**ERROR** Block <P&1> \"x\" 'y' not found",
      "Entity left out: zero length",
      "TEXT \xC3\x98" "5 \xE2\x80\x93 \xE2\x82\xACx not cut",
      "Junction of 3 ends",
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(titles, expected);
  // Problems are numbered from 1 in the text, so the one at index 4 is shown as 5.
  EXPECT_TRUE(HasText(report, "5  Entity left out: zero length  (no place in the drawing)"));
  EXPECT_TRUE(HasText(report, "1  **ERROR** Discontinuity 0.3mm"));
  EXPECT_TRUE(HasText(report, "1"));  // the number beside its place
}

TEST(PictureSvg, PartShowsScaleExtentsAndKey) {
  const test::PartScene scene = test::Part();
  SvgOptions options;
  // The angle brackets must be escaped in the document; otherwise it would not parse, or the title
  // would not read back as given.
  options.title = "part <1>.dxf";
  const test::SvgReport report = test::ProbeSvg(PictureSvg(DrawPicture(scene.moves, scene.problems), options));
  ASSERT_TRUE(report.parsed);
  EXPECT_TRUE(HasText(report, "20 mm"));
  EXPECT_TRUE(HasText(report, "150.3 x 70 mm  (X 0 to 150.3, Y 0 to 70)"));
  EXPECT_TRUE(HasText(report, "part <1>.dxf"));
  // One key entry for every feed and every kind of mark in the scene. The tab and the drawn line
  // are absent from it and have tests of their own.
  for (const char* key : {"F25", "F50", "F100", "travel", "start", "direction", "entry move",
                          "arc written straight", "problem", "note"}) {
    EXPECT_TRUE(HasText(report, key)) << key;
  }
}

// A 10 mm square drawn, cut 1 mm outside it (a 2 mm kerf): the drawn line
// is one thin path of its own class beside the cut moves, and nothing of it
// is written when there is no drawn line to show.
TEST(PictureSvg, TheDrawnLineOfAKerfsCutIsOneThinPathPerContour) {
  test::MoveList cut;
  cut.Straight(-1, -1, 1000).Straight(11, -1, 1000).Straight(11, 11, 1000).Straight(-1, 11, 1000).Straight(-1, -1, 1000);
  // The square is four lines; the second contour is a circle of radius 2 about 5/5 made of two
  // half arcs.
  const std::vector<std::vector<geom::Segment>> drawn = {
      {geom::LineSegment({0, 0}, {10, 0}), geom::LineSegment({10, 0}, {10, 10}),
       geom::LineSegment({10, 10}, {0, 10}), geom::LineSegment({0, 10}, {0, 0})},
      {geom::ArcSegment({7, 5}, {3, 5}, {5, 5}, true), geom::ArcSegment({3, 5}, {7, 5}, {5, 5}, true)},
  };
  const Picture picture = DrawPicture(cut.moves, {}, {}, drawn);
  ASSERT_EQ(picture.drawn.size(), 2u);
  EXPECT_EQ(picture.drawn[1].pieces.size(), 2u);
  EXPECT_TRUE(picture.drawn[1].pieces[0].arc);
  const std::string text = PictureSvg(picture);
  // Each piece begins with its own M, even where it continues the last one. The final 1 before an
  // arc's end is SVG's sweep flag, the direction of growing angles; as the path data are still Y
  // up, that is counter-clockwise. The radius of 2 comes from 7 - 5.
  EXPECT_NE(text.find("<g class=\"drawn-contours\">\n"
                      "<path class=\"drawn\" d=\"M0 0L10 0M10 0L10 10M10 10L0 10M0 10L0 0\"/>\n"
                      "<path class=\"drawn\" d=\"M7 5A2 2 0 0 1 3 5M3 5A2 2 0 0 1 7 5\"/>\n"
                      "</g>\n"),
            std::string::npos)
      << text;
  // Styled once, thin: half a display pixel in the drawing's millimetres.
  EXPECT_NE(text.find("<style>path.drawn { stroke: #000000; stroke-width: "), std::string::npos) << text;
  const test::SvgReport report = test::ProbeSvg(text);
  ASSERT_TRUE(report.parsed);
  // The contours are no moves, so the count stays at the five cuts.
  EXPECT_EQ(report.moves.size(), cut.moves.size());
  EXPECT_TRUE(HasText(report, "drawn line"));

  // Looks for the opening of the class attribute, so that every class starting with "drawn" would
  // be found.
  const std::string plain = PictureSvg(DrawPicture(cut.moves, {}));
  EXPECT_EQ(plain.find("class=\"drawn"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("drawn line"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("<style"), std::string::npos) << plain;
}

// In Z the tool passes over a tab raised, at the feed: drawn as a cut, over
// the passes that cut through it, so a halo under it and a key entry show
// it. Without tabs neither is there.
TEST(PictureSvg, ATabHasAHaloAndAKeyEntry) {
  test::MoveList cut;
  // The tab is move 1, from x 10 to 14, with the same feed as its neighbours; only its reason sets
  // it apart.
  cut.Straight(10, 0, 1000).Straight(14, 0, 1000, MoveReason::Tab).Straight(20, 0, 1000).Straight(20, 10, 1000);
  const Picture picture = DrawPicture(cut.moves, {});
  ASSERT_EQ(picture.paths.size(), 4u);
  for (std::size_t i = 0; i < picture.paths.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(picture.paths[i].cut);
    EXPECT_EQ(picture.paths[i].markedTab, i == 1);
    EXPECT_FALSE(picture.paths[i].markedEntry);
  }
  const std::string text = PictureSvg(picture);
  EXPECT_NE(text.find("<path class=\"tab-mark\" stroke=\"#20b050\""), std::string::npos) << text;
  EXPECT_NE(text.find(" d=\"M10 0L14 0\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("data-reason=\"tab\""), std::string::npos) << text;
  const test::SvgReport report = test::ProbeSvg(text);
  ASSERT_TRUE(report.parsed);
  // The halo is a path as well, but it must not be read back as a second move over the same
  // stretch.
  EXPECT_EQ(report.moves.size(), cut.moves.size());
  EXPECT_TRUE(HasText(report, "tab"));

  test::MoveList plain;
  plain.Straight(10, 0, 1000).Straight(20, 0, 1000);
  const std::string none = PictureSvg(DrawPicture(plain.moves, {}));
  // Searches the whole text, so without tabs even a class or attribute name with "tab" somewhere
  // in it would fail here.
  EXPECT_EQ(none.find("tab"), std::string::npos) << none;
}

TEST(PictureSvg, EmptyProgramIsAValidPictureWithANote) {
  const test::SvgReport report = test::ProbeSvg(PictureSvg(DrawPicture({}, {})));
  ASSERT_TRUE(report.parsed);
  EXPECT_TRUE(report.moves.empty());
  EXPECT_TRUE(report.problemTitles.empty());
  EXPECT_TRUE(HasText(report, "No moves: the program cuts nothing."));

  // A problem without a place must still get its element when there is nothing to draw.
  const test::SvgReport withProblem =
      test::ProbeSvg(PictureSvg(DrawPicture({}, {test::Unplaced(ProblemKind::Unsupported, "SPLINE")})));
  ASSERT_TRUE(withProblem.parsed);
  EXPECT_EQ(withProblem.problemTitles, std::vector<std::string>{"SPLINE"});
}

TEST(PictureSvg, LongListsOfPlacedProblemsAreCutShortButEachKeepsItsElement) {
  std::vector<Problem> problems;
  // The places run along x from 0 to 39, near enough to the move below to be drawn and not listed
  // as unplaced.
  for (int i = 0; i < 40; ++i) problems.push_back(test::Placed(ProblemKind::NotReached, "lost", i, 0));
  MoveList list;
  list.Straight(40, 10, 10);
  const test::SvgReport report = test::ProbeSvg(PictureSvg(DrawPicture(list.moves, problems)));
  ASSERT_TRUE(report.parsed);
  EXPECT_EQ(report.problemTitles.size(), 40u);
  // Numbers start at 1, so "30" is the problem at index 29, the last one spelled out. The other 40
  // - 30 = 10 are summed up in one line, while the titles above still cover all 40.
  EXPECT_TRUE(HasText(report, "30  lost"));
  EXPECT_FALSE(HasText(report, "31  lost"));
  EXPECT_TRUE(HasText(report, "and 10 more placed problems in the log"));
}

// Moves the SVG must still write as a valid document, ending where they end.
struct OddCase {
  // Used as the test's name, so it may hold only letters, digits or underscores and must not be
  // repeated.
  const char* name;
  std::vector<NumberedMove> moves;
  // False where the written end cannot be compared with the move's; then only the number of moves
  // is checked.
  bool checkEnds = true;
};

std::vector<OddCase> OddCases() {
  std::vector<OddCase> cases;
  // Six significant digits would put this end 11 mm off.
  cases.push_back({"FarFromTheOrigin", MoveList().Straight(123456789.123456, -0.00004, 10).moves});
  // Thirds have no finite decimal form, so line and arc are both written rounded. The arc is a
  // half circle of radius 0.5 about 1/3, 1/6.
  cases.push_back({"Thirds", MoveList().Straight(1.0 / 3, 2.0 / 3, 10).Arc(true, 1.0 / 3, -1.0 / 3, 0, -0.5, 10).moves});
  // The arc's radius is about 0.00056 mm, only a few steps of the fourth decimal.
  cases.push_back({"Tiny", MoveList().Straight(0.001, 0.0005, 10).Arc(false, 0.0, 0.0, -0.0005, -0.00025, 10).moves});
  // With no cut there is no cutting feed, no palette colour in use and no start.
  cases.push_back({"OnlyTravel", MoveList().Rapid(5, 5).Rapid(0, 10).moves});
  // A cut from the origin to the origin: the extents are a single point with no width to scale by.
  cases.push_back({"OnePoint", MoveList().Straight(0, 0, 10).moves});
  // The end lies 0.00001 short of the start. At four decimals both are 10/0, and an SVG arc whose
  // ends are equal draws nothing.
  cases.push_back({"NearlyWholeArc", MoveList().Rapid(10, 0).Arc(true, 10, -0.00001, -10, 0, 10).moves});
  cases.push_back({"Huge", MoveList().Straight(1e300, -1e300, 1e300).moves, false});
  // MoveList starts a move where the last one ended, so the second move inherits the NaN as its
  // start.
  cases.push_back({"NotANumber", MoveList().Straight(std::nan(""), 1, 10).Straight(2, 2, 10).moves, false});
  return cases;
}

// Keeps the output of a failing case to its name; the move list would otherwise be printed as raw
// bytes.
void PrintTo(const OddCase& c, std::ostream* os) { *os << c.name; }

class OddMoves : public testing::TestWithParam<OddCase> {};

TEST_P(OddMoves, GiveAValidDocument) {
  const OddCase& c = GetParam();
  const test::SvgReport report = test::ProbeSvg(PictureSvg(DrawPicture(c.moves, {})));
  ASSERT_TRUE(report.parsed);
  if (c.checkEnds) {
    ExpectMovesReadBack(c.moves, report);
  } else {
    // Even a move that cannot be placed keeps its element, so that it can still be found by its
    // line number.
    EXPECT_EQ(report.moves.size(), c.moves.size());
  }
}

INSTANTIATE_TEST_SUITE_P(PictureSvg, OddMoves, testing::ValuesIn(OddCases()),
                         [](const testing::TestParamInfo<OddCase>& c) { return std::string(c.param.name); });

TEST(PictureSvg, TrueScaleGivesTheSizeInMillimetres) {
  MoveList list;
  list.Straight(100, 0, 10).Straight(100, 50, 10);
  SvgOptions options;
  options.trueScale = true;
  const test::SvgReport report = test::ProbeSvg(PictureSvg(DrawPicture(list.moves, {}), options));
  ASSERT_TRUE(report.parsed);
  // The substr below starts two characters before the end, which would wrap round for a text
  // shorter than that.
  ASSERT_GT(report.width.size(), 2u);
  EXPECT_EQ(report.width.substr(report.width.size() - 2), "mm");
  // The drawing with its margins is wider than 100 mm.
  EXPECT_GT(std::stod(report.width), 100.0);
}

TEST(PictureSvg, SameTextUnderACommaDecimalLocale) {
  const test::PartScene scene = test::Part();
  const Picture picture = DrawPicture(scene.moves, scene.problems);
  const std::string classic = PictureSvg(picture);
  // setlocale returns null and changes nothing when the locale is missing, so nothing needs
  // undoing before the skip.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  // Both settings matter: printf and its kin follow the C locale, newly made streams the global
  // C++ one.
  const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
  // The picture is drawn again as well, because DrawPicture itself writes texts with numbers, such
  // as "150.3 x 70 mm".
  const std::string german = PictureSvg(DrawPicture(scene.moves, scene.problems));
  // Both locales go back before the comparison, so neither its message nor a later test runs under
  // the German one.
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  // A decimal comma would do more than look odd: in path data a comma separates two numbers.
  EXPECT_EQ(german, classic);
}

TEST(SvgText, NumbersAsTheDocumentWritesThem) {
  // Coordinates are rounded to four decimals, and -0.00004 becomes "0" without a sign. Lengths
  // keep small values in exponent form, since a pen width rounded to 0 would vanish. NaN and
  // infinity become "0" in both, because neither is a number in SVG.
  const struct {
    double value;
    const char* number;  // coordinates
    const char* length;  // widths and radii
  } cases[] = {
      {10.0, "10", "10"},
      {-12.5, "-12.5", "-12.5"},
      {1.0 / 3, "0.3333", "0.3333"},
      {2.99996, "3", "3"},
      {-0.00004, "0", "-4e-05"},
      {0.0000015, "0", "1.5e-06"},
      {0.012345, "0.0123", "0.0123"},
      {123456789.123456, "123456789.1235", "123456789.1235"},
      {std::nan(""), "0", "0"},
      {-HUGE_VAL, "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string number;
    svg::AppendNumber(number, c.value);
    EXPECT_EQ(number, c.number);
    std::string length;
    svg::AppendLength(length, c.value);
    EXPECT_EQ(length, c.length);
  }
  std::string colour;
  svg::AppendColour(colour, 0x1f3a93);
  EXPECT_EQ(colour, "#1f3a93");
}

// ---- rendered -------------------------------------------------------------

bool Blank(const test::ProbedPixel& pixel, std::uint32_t background) {
  // Shows is content with one matching pixel, so the nine are passed one at a time and must all
  // match. A pixel off the image matches nothing, so a point at the very edge is not blank. The
  // tolerance of 8 is tighter than the default 40, which makes a faint edge of a line count as
  // paint.
  return std::all_of(pixel.around.begin(), pixel.around.end(), [&](const std::string& hex) {
    test::ProbedPixel one;
    one.around = {hex};
    return test::Shows(one, background, 8);
  });
}

class Rendered : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the bodies need not ask again.
    if (!test::CanRender()) GTEST_SKIP() << "rsvg-convert not found";
  }
};

TEST_F(Rendered, PartLinesHaveTheirFeedColourAndTheRestIsBackground) {
  const test::PartScene scene = test::Part();
  const Picture picture = DrawPicture(scene.moves, scene.problems);
  const auto& palette = picture.styles.feedPalette;
  const std::uint32_t white = picture.styles.background;
  // The corner at 30 degrees is 90 + 20 * 0.866 = 107.3 and 50 + 20 * 0.5 = 60. The blank rows are
  // where a wrong arc would run: bent about 110/70 it would pass 95.9/55.9, and taken the long way
  // round its own centre 90/50 it would pass 70/50. The checks at the end address rows by index,
  // so a row put in between changes them.
  const struct {
    const char* what;
    PathPoint at;
    std::uint32_t colour;
    bool line;  // false: the background, all round
  } probes[] = {
      {"bottom edge, F100", {50, 10}, palette[2], true},
      {"top edge, F50", {50, 70}, palette[1], true},
      {"rounded corner at 30 degrees, F50", {90 + 20 * std::sqrt(0.75), 60}, palette[1], true},
      {"hole at the top, F25", {140.3, 50}, palette[0], true},
      {"hole at the bottom, F25", {140.3, 30}, palette[0], true},
      {"start", {10.6, 10.6}, picture.styles.start.colour, true},
      {"discontinuity ring", {130, 40 + picture.markerSize}, picture.styles.problem.colour, true},
      {"inside the frame", {60, 55}, white, false},
      {"hole centre", {140.3, 40}, white, false},
      {"the corner arc bent the other way", {90 + 20 - 20 * std::sqrt(0.5), 70 - 20 * std::sqrt(0.5)}, white, false},
      {"the corner arc the long way round", {70, 50}, white, false},
  };
  std::vector<PathPoint> points;
  for (const auto& p : probes) points.push_back(p.at);
  // The doubled zoom gives lines more pixels, so that a probed point meets the full colour and not
  // just a blended edge.
  const std::vector<test::ProbedPixel> pixels = test::RenderAt(PictureSvg(picture), points, 2.0);
  ASSERT_EQ(pixels.size(), points.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    SCOPED_TRACE(probes[i].what);
    if (probes[i].line) {
      EXPECT_TRUE(test::Shows(pixels[i], probes[i].colour)) << testing::PrintToString(pixels[i].around);
    } else {
      EXPECT_TRUE(Blank(pixels[i], probes[i].colour)) << testing::PrintToString(pixels[i].around);
    }
  }
  // Y up: the top edge is nearer the top of the image; X to the right.
  EXPECT_LT(pixels[1].row, pixels[0].row);
  // Row 7 is at x 60 and row 9 at x 95.9, so a mirrored picture would fail here.
  EXPECT_LT(pixels[7].column, pixels[9].column);
}

TEST_F(Rendered, TravelIsDashed) {
  const test::PartScene scene = test::Part();
  const Picture picture = DrawPicture(scene.moves, scene.problems);
  // Along the travel from 10/10 to 130/40, short of where it crosses the frame.
  std::vector<PathPoint> points;
  for (int i = 0; i < 97; ++i) {
    // Runs from 0.1 to 0.75 of the way. The last point is at x 100, y 32.5, while the frame's edge
    // at x 110 is met only at 0.83. The travel is about 124 mm long, so the 97 samples lie about
    // 0.84 mm apart.
    const double t = 0.1 + 0.65 * i / 96.0;
    points.push_back({10 + 120 * t, 10 + 30 * t});
  }
  const std::vector<test::ProbedPixel> pixels = test::RenderAt(PictureSvg(picture), points, 2.0);
  ASSERT_EQ(pixels.size(), points.size());
  int dash = 0;
  int gap = 0;
  for (const test::ProbedPixel& p : pixels) {
    // A sample half on a dash may count for neither side: a gap needs all nine pixels blank, a
    // dash just one in the travel colour. That is why the two counts need not add up to 97.
    if (test::Shows(p, picture.styles.travel.colour)) ++dash;
    if (Blank(p, picture.styles.background)) ++gap;
  }
  // A solid line would give no gaps and a missing one no dashes; the limits ask for a good share
  // of both.
  EXPECT_GT(dash, 20);
  EXPECT_GT(gap, 10);
}

// Pens are sized from the extents, so a square of any size shows its edges.
TEST_F(Rendered, LinesStayVisibleAtAnyDrawingSize) {
  // From a hundredth of a millimetre to 25 metres, so a pen of fixed width would either fill the
  // smallest square or vanish in the largest.
  for (const double side : {0.01, 1.0, 25000.0}) {
    SCOPED_TRACE(side);
    MoveList list;
    list.Straight(side, 0, 10).Straight(side, side, 10).Straight(0, side, 10).Straight(0, 0, 10);
    const Picture picture = DrawPicture(list.moves, {});
    // Probes the middle of the bottom edge, the middle of the right edge and the centre of the
    // square, which must stay blank.
    const std::vector<test::ProbedPixel> pixels =
        test::RenderAt(PictureSvg(picture), {{side / 2, 0}, {side, side / 2}, {side / 2, side / 2}}, 2.0);
    ASSERT_EQ(pixels.size(), 3u);
    // There is one feed only, so it takes the first colour of the palette.
    EXPECT_TRUE(test::Shows(pixels[0], picture.styles.feedPalette[0])) << testing::PrintToString(pixels[0].around);
    EXPECT_TRUE(test::Shows(pixels[1], picture.styles.feedPalette[0])) << testing::PrintToString(pixels[1].around);
    EXPECT_TRUE(Blank(pixels[2], picture.styles.background)) << testing::PrintToString(pixels[2].around);
  }
}

// Radius 10 arcs between the same two ends, one per cell 40 mm apart: a
// counter-clockwise (G3) arc from 10/0 to 0/10 about the origin is the short
// quarter, a clockwise (G2) one the long three quarters.
TEST_F(Rendered, ArcsBendTheWayTheirDirectionSays) {
  // The arc must pass through onAngle. offAngle is the point opposite, which the arc would pass if
  // it went round the other way.
  const struct {
    const char* what;
    bool ccw;
    PathPoint from, to;
    double onAngle, offAngle;  // degrees about the centre
  } arcs[] = {
      {"G3 quarter", true, {10, 0}, {0, 10}, 45, 225},
      {"G2 three quarters", false, {10, 0}, {0, 10}, 225, 45},
      {"G3 three quarters", true, {0, 10}, {10, 0}, 225, 45},
      {"G2 quarter", false, {0, 10}, {10, 0}, 45, 225},
      {"G2 half, under", false, {10, 0}, {-10, 0}, 270, 90},
      {"G3 half, over", true, {10, 0}, {-10, 0}, 90, 270},
  };
  std::vector<NumberedMove> moves;
  std::vector<PathPoint> on;
  std::vector<PathPoint> off;
  for (std::size_t i = 0; i < std::size(arcs); ++i) {
    // Circles of radius 10 at this distance leave 20 mm between cells, so no arc can touch a probe
    // of its neighbour.
    const double cx = 40.0 * static_cast<double>(i);
    MoveList list;
    list.Rapid(cx + arcs[i].from.x, arcs[i].from.y)
        .Arc(arcs[i].ccw, cx + arcs[i].to.x, arcs[i].to.y, -arcs[i].from.x, -arcs[i].from.y, 10);
    moves.push_back(list.moves[1]);
    const double onAngle = arcs[i].onAngle * std::numbers::pi / 180;
    const double offAngle = arcs[i].offAngle * std::numbers::pi / 180;
    on.push_back({cx + 10 * std::cos(onAngle), 10 * std::sin(onAngle)});
    off.push_back({cx + 10 * std::cos(offAngle), 10 * std::sin(offAngle)});
  }
  PictureOptions options;
  // An arrow stands in the middle of its arc, which is just where onAngle probes, and would cover
  // the line's colour.
  options.maxArrows = 0;
  const Picture picture = DrawPicture(moves, {}, options);
  std::vector<PathPoint> points = on;
  // The off points follow the on points, so arc i has its pixels at i and at std::size(arcs) + i.
  points.insert(points.end(), off.begin(), off.end());
  const std::vector<test::ProbedPixel> pixels = test::RenderAt(PictureSvg(picture), points, 2.0);
  ASSERT_EQ(pixels.size(), points.size());
  for (std::size_t i = 0; i < std::size(arcs); ++i) {
    SCOPED_TRACE(arcs[i].what);
    EXPECT_TRUE(test::Shows(pixels[i], picture.styles.feedPalette[0]))
        << testing::PrintToString(pixels[i].around);
    EXPECT_TRUE(Blank(pixels[std::size(arcs) + i], picture.styles.background))
        << testing::PrintToString(pixels[std::size(arcs) + i].around);
  }
}

}  // namespace
}  // namespace dxfcut
