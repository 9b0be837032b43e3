// SPDX-License-Identifier: MIT
#include "picture/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene.h"

namespace dxfcut {
namespace {

using test::MoveList;

// Builds move lists and problem lists by hand, passes them to DrawPicture and checks the Picture
// that comes back: paths, markers, feed colours, extents, scale bar and listed problems. Several
// tests share the scene of test::Part(), whose ten moves and seven problems are addressed by
// index, so a change to that scene shifts the expected tables here. Smaller lists from MoveList
// single out one rule at a time, such as colour sharing or the arrow limit. The last tests call
// RoundScaleLength and MillimetreText directly, which give the round lengths and number texts also
// expected in the pictures.
constexpr double kPi = std::numbers::pi;

// The pointers refer into picture.markers, so the picture must outlive the result and keep its
// markers unchanged. The order of the markers is kept, and the tests below compare by position.
std::vector<const PictureMarker*> MarkersOf(const Picture& picture, MarkerKind kind) {
  std::vector<const PictureMarker*> found;
  for (const PictureMarker& m : picture.markers) {
    if (m.kind == kind) found.push_back(&m);
  }
  return found;
}

TEST(DrawPicture, PartHasOnePathPerMoveWithItsLineAndKind) {
  const test::PartScene scene = test::Part();
  const Picture picture = DrawPicture(scene.moves, scene.problems);
  // Stops the test on a wrong count, because the loop below runs to paths.size() and would read
  // past the ten rows of the table.
  ASSERT_EQ(picture.paths.size(), 10u);
  // Row i belongs to move i. Rows 0 and 6 are the rapids, row 3 the rounded corner, row 7 the
  // entry move, row 8 the whole circle and row 9 the arc written straight, which is a cut but no
  // arc.
  const struct {
    bool cut, arc, ccw, fullCircle, entry, arcAsStraight;
  } expected[] = {
      {false, false, false, false, false, false}, {true, false, false, false, false, false},
      {true, false, false, false, false, false},  {true, true, true, false, false, false},
      {true, false, false, false, false, false},  {true, false, false, false, false, false},
      {false, false, false, false, false, false}, {true, false, false, false, true, false},
      {true, true, false, true, false, false},    {true, false, false, false, false, true},
  };
  for (std::size_t i = 0; i < picture.paths.size(); ++i) {
    SCOPED_TRACE(i);
    const PicturePath& p = picture.paths[i];
    EXPECT_EQ(p.moveIndex, static_cast<int>(i));
    EXPECT_EQ(p.gcodeLine, static_cast<std::int64_t>(i) + 2);
    EXPECT_EQ(p.cut, expected[i].cut);
    EXPECT_EQ(p.arc, expected[i].arc);
    EXPECT_EQ(p.ccw, expected[i].ccw);
    EXPECT_EQ(p.fullCircle, expected[i].fullCircle);
    EXPECT_EQ(p.markedEntry, expected[i].entry);
    EXPECT_EQ(p.markedArcAsStraight, expected[i].arcAsStraight);
  }
  // A centre is the start of the move plus its offset: 110 - 20 = 90 and 50 + 0 = 50 for the
  // corner, 130.3 + 10 = 140.3 and 40 + 0 = 40 for the hole.
  EXPECT_DOUBLE_EQ(picture.paths[3].centre.x, 90.0);
  EXPECT_DOUBLE_EQ(picture.paths[3].centre.y, 50.0);
  EXPECT_DOUBLE_EQ(picture.paths[8].centre.x, 140.3);
  EXPECT_DOUBLE_EQ(picture.paths[8].centre.y, 40.0);
}

// The hole's right-hand side at x 150.3 is no move's end: only the circle reaches it.
TEST(DrawPicture, PartExtentsIncludeTheWholeCircleAndTheOrigin) {
  const test::PartScene scene = test::Part();
  const Picture picture = DrawPicture(scene.moves, scene.problems);
  EXPECT_FALSE(picture.extents.empty);
  // The frame begins at 10/10; the zeros come from the first rapid, which starts at the origin.
  EXPECT_DOUBLE_EQ(picture.extents.minX, 0.0);
  EXPECT_DOUBLE_EQ(picture.extents.minY, 0.0);
  // Centre 140.3 plus radius 10. The largest x at which a move ends is only 130.3, on the hole.
  EXPECT_DOUBLE_EQ(picture.extents.maxX, 150.3);
  EXPECT_DOUBLE_EQ(picture.extents.maxY, 70.0);
  EXPECT_EQ(picture.extentsText, "150.3 x 70 mm");
  EXPECT_EQ(picture.scaleBar.length, 20.0);  // the longest round length within 150.3 / 4
  EXPECT_EQ(picture.scaleBar.label, "20 mm");
}

TEST(DrawPicture, FeedsTakeThePaletteInOrderSlowestFirst) {
  const test::PartScene scene = test::Part();
  const Picture picture = DrawPicture(scene.moves, scene.problems);
  const auto& palette = picture.styles.feedPalette;
  ASSERT_EQ(picture.feedColours.size(), 3u);  // the rapids' feed is no cutting feed
  // The cuts come in the order F100, F50, F25, so these labels show that the list is sorted by
  // feed and not by first use.
  EXPECT_EQ(picture.feedColours[0].label, "F25");
  EXPECT_EQ(picture.feedColours[1].label, "F50");
  EXPECT_EQ(picture.feedColours[2].label, "F100");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(picture.feedColours[i].colour, palette[i]);
  EXPECT_EQ(picture.paths[1].colour, palette[2]);
  EXPECT_EQ(picture.paths[3].colour, palette[1]);
  EXPECT_EQ(picture.paths[8].colour, palette[0]);
  EXPECT_EQ(picture.paths[0].colour, picture.styles.travel.colour);
  // A travel has no entry in feedColours; -1 says so, and its colour comes from the travel style.
  EXPECT_EQ(picture.paths[0].feedIndex, -1);
}

// Ten feeds over eight colours: ranks 0..9 go to colour rank * 8 / 10.
TEST(DrawPicture, MoreFeedsThanColoursShareNeighbouringColours) {
  MoveList list;
  // The feeds fall from move to move, so the rank of a feed differs from the index of its move and
  // the two cannot be confused.
  for (int feed = 10; feed >= 1; --feed) list.Straight(feed, 0, feed);
  const Picture picture = DrawPicture(list.moves, {});
  ASSERT_EQ(picture.feedColours.size(), 8u);
  // Ranks 0 and 1 give 0 * 8 / 10 = 0 and 8 / 10 = 0, hence "F1 to 2". Ranks 5 and 6 give 40 / 10
  // = 4 and 48 / 10 = 4, hence "F6 to 7". The other six ranks have a colour to themselves.
  const char* labels[] = {"F1 to 2", "F3", "F4", "F5", "F6 to 7", "F8", "F9", "F10"};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(picture.feedColours[i].label, labels[i]) << i;
  // Moves are in falling feed: 10, 9, ..., 1.
  const int colourOfMove[] = {7, 6, 5, 4, 4, 3, 2, 1, 0, 0};
  // Move 0 has feed 10, which is rank 9, and 72 / 10 gives colour 7. Moves 8 and 9 have feeds 2
  // and 1 and share colour 0.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(picture.paths[i].feedIndex, colourOfMove[i]) << i;
}

TEST(DrawPicture, StartIsWhereTheFirstCutBeginsNotTheFirstTravel) {
  const test::PartScene scene = test::Part();
  const Picture picture = DrawPicture(scene.moves, scene.problems);
  const auto starts = MarkersOf(picture, MarkerKind::Start);
  ASSERT_EQ(starts.size(), 1u);
  // Move 0 travels from 0/0 to 10/10; the marker sits at the start of move 1, the first cut.
  EXPECT_EQ(starts[0]->at.x, 10.0);
  EXPECT_EQ(starts[0]->at.y, 10.0);
  EXPECT_EQ(starts[0]->moveIndex, 1);

  const auto entries = MarkersOf(picture, MarkerKind::Entry);
  ASSERT_EQ(entries.size(), 1u);
  // The entry runs from 130 to 130.3, and its marker sits half way along.
  EXPECT_DOUBLE_EQ(entries[0]->at.x, 130.15);
  EXPECT_EQ(entries[0]->moveIndex, 7);
  const auto straight = MarkersOf(picture, MarkerKind::ArcAsStraight);
  ASSERT_EQ(straight.size(), 1u);
  EXPECT_EQ(straight[0]->moveIndex, 9);
}

// A lead-in is where the tool goes on: the picture starts the cut there and
// draws the leads as cuts, unmarked (they are no gap bridged).
TEST(DrawPicture, LeadsAreCutsAndTheStartIsThePiercePoint) {
  MoveList list;
  // Move 0 travels to the pierce point, move 1 leads in, moves 2 to 5 cut the square, move 6 runs
  // 1 mm past its start and move 7 leads out.
  list.Rapid(0, -2)
      .Straight(0, 0, 600, MoveReason::LeadIn)
      .Straight(20, 0, 600)
      .Straight(20, 20, 600)
      .Straight(0, 20, 600)
      .Straight(0, 0, 600)
      .Straight(1, 0, 600)
      .Straight(1, -2, 600, MoveReason::LeadOut);
  const Picture picture = DrawPicture(list.moves, {});
  ASSERT_EQ(picture.paths.size(), 8u);
  for (const std::size_t lead : {std::size_t{1}, std::size_t{7}}) {
    SCOPED_TRACE(lead);
    EXPECT_TRUE(picture.paths[lead].cut);
    EXPECT_FALSE(picture.paths[lead].markedEntry);
    // The leads have the same feed as the contour, 600, so they must get the same colour as move
    // 2.
    EXPECT_EQ(picture.paths[lead].colour, picture.paths[2].colour);
  }
  const auto starts = MarkersOf(picture, MarkerKind::Start);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]->at.x, 0.0);
  // The lead-in starts at 0/-2. A y of 0 here would mean that the start was taken from the
  // contour.
  EXPECT_EQ(starts[0]->at.y, -2.0);
  EXPECT_TRUE(MarkersOf(picture, MarkerKind::Entry).empty());
}

// Arrow spacing is a quarter of 150.3 mm: the 100 mm edge gets two, the 80 mm
// edge two, the 31.4 mm rounded corner and the 62.8 mm hole one each, the
// 0.3 mm entry and the travels none.
TEST(DrawPicture, ArrowsPointTheWayTheToolCuts) {
  const test::PartScene scene = test::Part();
  const Picture picture = DrawPicture(scene.moves, scene.problems);
  // The middle of the rounded corner lies at 45 degrees on a radius of 20 about 90/50, so it is
  // this far from the centre in x and in y.
  const double r45 = 20.0 * std::sqrt(0.5);
  // Two arrows stand at a quarter and three quarters of a move: 10 + 25 = 35 and 10 + 75 = 85 on
  // the bottom edge, 90 - 20 = 70 and 90 - 60 = 30 on the top one. A single arrow stands in the
  // middle, such as 110/30 on the edge from y 10 to 50.
  const struct {
    int move;
    double x, y, angle;
  } expected[] = {
      {1, 35, 10, 0},
      {1, 85, 10, 0},
      {2, 110, 30, kPi / 2},
      {3, 90 + r45, 50 + r45, 3 * kPi / 4},  // counter-clockwise at 45 degrees
      {4, 70, 70, kPi},
      {4, 30, 70, kPi},
      {5, 10, 40, -kPi / 2},
      {8, 150.3, 40, -kPi / 2},  // half way round clockwise from 130.3/40: heading down
  };
  const auto arrows = MarkersOf(picture, MarkerKind::Direction);
  ASSERT_EQ(arrows.size(), std::size(expected));
  for (std::size_t i = 0; i < arrows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(arrows[i]->moveIndex, expected[i].move);
    EXPECT_NEAR(arrows[i]->at.x, expected[i].x, 1e-9);
    EXPECT_NEAR(arrows[i]->at.y, expected[i].y, 1e-9);
    // Angles that differ by a whole turn point the same way. The remainder brings the difference
    // near 0, so that -pi / 2 and 3 * pi / 2 count as equal.
    EXPECT_NEAR(std::remainder(arrows[i]->angle - expected[i].angle, 2 * kPi), 0.0, 1e-9);
  }
  EXPECT_DOUBLE_EQ(picture.arrowSize, 0.015 * 150.3);
}

TEST(DrawPicture, BeyondTheArrowLimitTheLongestMovesKeepTheirs) {
  MoveList list;
  // The three longest are 50, 40 and 30, at moves 1, 3 and 4. They are mixed with shorter ones so
  // that keeping the first three or the last three moves would fail.
  const double lengths[] = {10, 50, 20, 40, 30};
  double x = 0;
  // Adding to x inside the call makes the move as long as its entry: the ends are 10, 60, 80, 120
  // and 150.
  for (const double length : lengths) list.Straight(x += length, 0, 10);
  PictureOptions options;
  options.arrowSpacing = 10.0;  // one arrow per move
  options.minArrowMove = 0.0;
  options.maxArrows = 3;
  const Picture picture = DrawPicture(list.moves, {}, options);
  const auto arrows = MarkersOf(picture, MarkerKind::Direction);
  ASSERT_EQ(arrows.size(), 3u);
  EXPECT_EQ(arrows[0]->moveIndex, 1);
  EXPECT_EQ(arrows[1]->moveIndex, 3);
  EXPECT_EQ(arrows[2]->moveIndex, 4);
}

TEST(DrawPicture, ProblemsArePlacedWhereTheyAreOrListed) {
  const test::PartScene scene = test::Part();
  const Picture picture = DrawPicture(scene.moves, scene.problems);
  // Counts the whole list: four placed errors, two without a place and the junction, which is no
  // error.
  EXPECT_EQ(picture.problemCount, 7);
  std::vector<const PictureMarker*> placed = MarkersOf(picture, MarkerKind::Problem);
  ASSERT_EQ(placed.size(), 5u);  // the discontinuity at both ends
  // Problem 0 appears twice, once for either end of the gap. The rows follow the order of the
  // problem list.
  const struct {
    int problem;
    double x, y;
  } expected[] = {{0, 130, 40}, {0, 130.3, 40}, {1, 110, 10}, {2, 60, 40}, {3, 20, 60}};
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(placed[i]->problemIndex, expected[i].problem);
    EXPECT_EQ(placed[i]->at.x, expected[i].x);
    EXPECT_EQ(placed[i]->at.y, expected[i].y);
    EXPECT_EQ(placed[i]->message, scene.problems[static_cast<std::size_t>(expected[i].problem)].message);
  }
  const auto notes = MarkersOf(picture, MarkerKind::Note);
  ASSERT_EQ(notes.size(), 1u);
  // The junction is placed with error set to false, which makes it a note and keeps it out of the
  // five problem markers above.
  EXPECT_EQ(notes[0]->problemIndex, 6);
  ASSERT_EQ(picture.unplaced.size(), 2u);
  // Listed problems keep their index in the input, so their numbers still agree with those of the
  // placed ones.
  EXPECT_EQ(picture.unplaced[0].problemIndex, 4);
  EXPECT_EQ(picture.unplaced[1].problemIndex, 5);
  EXPECT_EQ(picture.unplaced[1].message, scene.problems[5].message);
}

TEST(DrawPicture, PlacedProblemsWidenTheExtents) {
  MoveList list;
  list.Straight(10, 0, 10);
  // The move covers only x 0 to 10 at y 0. The two ends of the gap push the box out to 12 - (-5) =
  // 17 by 3 - (-4) = 7.
  const Picture picture =
      DrawPicture(list.moves, {test::PlacedTwice(ProblemKind::Discontinuity, "gap", -5, 3, 12, -4)});
  EXPECT_EQ(picture.extents.minX, -5.0);
  EXPECT_EQ(picture.extents.maxX, 12.0);
  EXPECT_EQ(picture.extents.minY, -4.0);
  EXPECT_EQ(picture.extents.maxY, 3.0);
  EXPECT_EQ(picture.extentsText, "17 x 7 mm");
}

// A missing block inserted at 1e300 once shrank the picture to a dot under a
// scale bar of 300 digits: a place that far from the moves is listed. The
// moves span 10 mm: places up to 10 m from them are drawn.
TEST(DrawPicture, FarPlacesAreListedAndLeaveTheScaleToTheDrawing) {
  MoveList list;
  list.Straight(10, 0, 10);
  // The limit counts from the box of the moves, x 0 to 10 at y 0. The second place is at most
  // 10000 away in x and y and stays; 10010.5 lies beyond 10 + 10000 and is listed. The last
  // problem has one near end and one far end.
  const Picture picture = DrawPicture(
      list.moves, {test::Placed(ProblemKind::BlockNotFound, "far", 1e300, 0),
                   test::Placed(ProblemKind::BlockNotFound, "near enough", -9990, 10000),
                   test::Placed(ProblemKind::BlockNotFound, "just too far", 10010.5, 0),
                   test::PlacedTwice(ProblemKind::Discontinuity, "gap", 5, 0, -1e20, -1e20)});
  ASSERT_EQ(picture.unplaced.size(), 2u);
  EXPECT_EQ(picture.unplaced[0].message, "far");
  EXPECT_EQ(picture.unplaced[1].message, "just too far");
  const auto placed = MarkersOf(picture, MarkerKind::Problem);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0]->message, "near enough");
  // One usable end is enough: the gap is drawn there, its far end is dropped, and it does not
  // appear in the list as well.
  EXPECT_EQ(placed[1]->message, "gap");
  EXPECT_EQ(placed[1]->at.x, 5.0);
  // X runs from -9990 to 10 and y from 0 to 10000. A quarter of that is 2500, and the longest
  // round length within it is 2000.
  EXPECT_EQ(picture.extentsText, "10000 x 10000 mm");
  EXPECT_EQ(picture.scaleBar.label, "2000 mm");

  // Far from nothing at all: 10 m round the origin.
  const Picture alone = DrawPicture({}, {test::Placed(ProblemKind::BlockNotFound, "far", 1e300, 1e300),
                                         test::Placed(ProblemKind::BlockNotFound, "at 10 m", 10000, -10000)});
  ASSERT_EQ(alone.unplaced.size(), 1u);
  EXPECT_EQ(alone.unplaced[0].message, "far");
  // Had the distance from the origin counted, the bar would be 2000 mm; a single place spans
  // nothing.
  EXPECT_EQ(alone.scaleBar.label, "2 mm");
}

// Arcs of radius 10 about the origin between the ends 10/0 and 0/10 (or
// 10/0 and -10/0): the box must hold each quadrant point the arc passes.
struct ArcCase {
  // Also becomes the last part of the test's name, so it must be unique in the suite and hold only
  // letters, digits or underscores.
  const char* name;
  bool ccw;
  double x0, y0, x1, y1;
  double minX, minY, maxX, maxY;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the bytes of the struct.
void PrintTo(const ArcCase& c, std::ostream* os) { *os << c.name; }

class ArcExtents : public testing::TestWithParam<ArcCase> {};

TEST_P(ArcExtents, HoldTheQuadrantPointsPassed) {
  const ArcCase& c = GetParam();
  MoveList list;
  // The centre is the origin, so the offset from the start is the start negated. The rapid is
  // there only to bring the list to that start.
  list.Rapid(c.x0, c.y0).Arc(c.ccw, c.x1, c.y1, -c.x0, -c.y0, 10);
  std::vector<NumberedMove> moves = list.moves;
  moves.erase(moves.begin());  // the rapid from the origin would widen the box
  const Picture picture = DrawPicture(moves, {});
  // The quadrant points may come out of floating-point trigonometry, so the box is compared with a
  // tolerance.
  EXPECT_NEAR(picture.extents.minX, c.minX, 1e-9);
  EXPECT_NEAR(picture.extents.minY, c.minY, 1e-9);
  EXPECT_NEAR(picture.extents.maxX, c.maxX, 1e-9);
  EXPECT_NEAR(picture.extents.maxY, c.maxY, 1e-9);
}

// ThreeQuartersCw runs from 10/0 through 0/-10 and -10/0 to 0/10, so its box reaches -10 both
// ways, while QuarterCcw has the same ends and stays in 0 to 10. WholeCcw starts and ends at one
// point, which alone would give an empty box.
INSTANTIATE_TEST_SUITE_P(
    DrawPicture, ArcExtents,
    testing::Values(ArcCase{"QuarterCcw", true, 10, 0, 0, 10, 0, 0, 10, 10},
                    ArcCase{"ThreeQuartersCw", false, 10, 0, 0, 10, -10, -10, 10, 10},
                    ArcCase{"ThreeQuartersCcw", true, 0, 10, 10, 0, -10, -10, 10, 10},
                    ArcCase{"QuarterCw", false, 0, 10, 10, 0, 0, 0, 10, 10},
                    ArcCase{"HalfCcwOverTheTop", true, 10, 0, -10, 0, -10, 0, 10, 10},
                    ArcCase{"HalfCwUnderneath", false, 10, 0, -10, 0, -10, -10, 10, 0},
                    ArcCase{"WholeCcw", true, 0, -10, 0, -10, -10, -10, 10, 10}),
    [](const testing::TestParamInfo<ArcCase>& c) { return std::string(c.param.name); });

TEST(DrawPicture, EmptyProgramHasNoExtentsButAScaleBar) {
  const Picture picture = DrawPicture({}, {test::Unplaced(ProblemKind::Unsupported, "nothing")});
  EXPECT_TRUE(picture.paths.empty());
  EXPECT_TRUE(picture.extents.empty);
  EXPECT_EQ(picture.extentsText, "");
  EXPECT_TRUE(MarkersOf(picture, MarkerKind::Start).empty());
  EXPECT_EQ(picture.unplaced.size(), 1u);
  // Even with no extents the bar must have a length above zero.
  EXPECT_GT(picture.scaleBar.length, 0.0);
}

// An arc with no radius cannot be cut round; a NaN place is no place.
TEST(DrawPicture, DegenerateInputStaysDrawable) {
  MoveList list;
  // The arc ends where it starts with a zero offset, so it could pass for a whole circle; its
  // radius of 0 must win. Its feed is NaN.
  list.Straight(5, 5, 10).Arc(true, 5, 5, 0, 0, std::nan(""));
  const Picture picture =
      DrawPicture(list.moves, {test::Placed(ProblemKind::NotReached, "lost", std::nan(""), 1)});
  ASSERT_EQ(picture.paths.size(), 2u);
  EXPECT_FALSE(picture.paths[1].arc);
  EXPECT_FALSE(picture.paths[1].fullCircle);
  EXPECT_EQ(picture.unplaced.size(), 1u);
  // The NaN place must not reach the box: it goes to the list, and the end of the move still sets
  // the maximum.
  EXPECT_EQ(picture.extents.maxX, 5.0);
  ASSERT_EQ(picture.feedColours.size(), 2u);  // NaN is sorted as 0
}

// The label is the text MillimetreText makes of the length found for the limit.
struct ScaleCase {
  double limit;
  double length;
  const char* label;
};

TEST(RoundScaleLength, LongestRoundLengthWithinTheLimit) {
  // Round lengths are 1, 2 or 5 times a power of ten. 37.575 gives 20 because 50 is too long; a
  // limit that is round itself is kept, as 5 gives 5, while 4.99 falls back to 2.
  const ScaleCase cases[] = {
      {37.575, 20, "20"}, {0.75, 0.5, "0.5"},   {1000, 1000, "1000"}, {999.9, 500, "500"},
      {0.1, 0.1, "0.1"},  {0.0999, 0.05, "0.05"}, {3, 2, "2"},         {1, 1, "1"},
      {4.99, 2, "2"},     {5, 5, "5"},          {0.00012, 0.0001, "0.0001"}, {0.00003, 0.00002, "2e-05"},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.limit);
    // Compared exactly: the result must be the same double as the literal, not one a rounding
    // error away.
    EXPECT_EQ(RoundScaleLength(c.limit), c.length);
    EXPECT_EQ(MillimetreText(RoundScaleLength(c.limit)), c.label);
  }
  // Neither 0 nor NaN has a round length below it, so both fall back to 1.
  EXPECT_EQ(RoundScaleLength(0.0), 1.0);
  EXPECT_EQ(RoundScaleLength(std::nan("")), 1.0);
}

TEST(MillimetreText, FourDecimalsAtMostWithoutTrailingZeros) {
  EXPECT_EQ(MillimetreText(150.3), "150.3");
  EXPECT_EQ(MillimetreText(70.0), "70");
  EXPECT_EQ(MillimetreText(2.00004), "2");
  // The fifth decimal decides: 2.00006 rounds up to 2.0001, 2.00004 down to 2.
  EXPECT_EQ(MillimetreText(2.00006), "2.0001");
  // Four decimals would turn this into 0, so a value that small is written with an exponent. A
  // true zero loses its sign, as the next check shows.
  EXPECT_EQ(MillimetreText(-0.00001), "-1e-05");
  EXPECT_EQ(MillimetreText(-0.0), "0");
  EXPECT_EQ(MillimetreText(-12.5), "-12.5");
}

}  // namespace
}  // namespace dxfcut
