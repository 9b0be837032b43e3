// SPDX-License-Identifier: MIT
#include "geom/offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dxfcut::geom {
namespace {

// Checks how OffsetClosed moves a closed contour sideways, by contours worked out by hand and by
// measured distances. A positive distance moves to the left of travel, so a counter-clockwise
// contour shrinks and a clockwise one grows. The builders make the drawn contours; Polygon joins
// each corner to the next and the last back to the first, so the order of the corners sets the
// direction. ExpectSame holds a result against a list piece by piece, the later tests sample
// points along the pieces, and refusals have to name a place on the drawn contour.
std::vector<Segment> Polygon(std::vector<Vec> corners) {
  std::vector<Segment> out;
  for (std::size_t i = 0; i < corners.size(); ++i) out.push_back(LineSegment(corners[i], corners[(i + 1) % corners.size()]));
  return out;
}

// Counter-clockwise 10 x 10 square at the origin.
std::vector<Segment> Square() { return Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}); }

// Counter-clockwise circle of radius r about c, as two halves.
std::vector<Segment> Circle(Vec c, double r) {
  return {ArcSegment(c + Vec{r, 0}, c + Vec{-r, 0}, c, true), ArcSegment(c + Vec{-r, 0}, c + Vec{r, 0}, c, true)};
}

// Counter-clockwise slot from x 0 to 10 whose round ends have radius r, at y 0.
std::vector<Segment> Slot(double r) {
  return {LineSegment({0, -r}, {10, -r}), ArcSegment({10, -r}, {10, r}, {10, 0}, true), LineSegment({10, r}, {0, r}),
          ArcSegment({0, r}, {0, -r}, {0, 0}, true)};
}

// Counter-clockwise 10 x 10 square whose corners are rounded by radius r.
std::vector<Segment> RoundedSquare(double r) {
  return {LineSegment({r, 0}, {10 - r, 0}),      ArcSegment({10 - r, 0}, {10, r}, {10 - r, r}, true),
          LineSegment({10, r}, {10, 10 - r}),    ArcSegment({10, 10 - r}, {10 - r, 10}, {10 - r, 10 - r}, true),
          LineSegment({10 - r, 10}, {r, 10}),    ArcSegment({r, 10}, {0, 10 - r}, {r, 10 - r}, true),
          LineSegment({0, 10 - r}, {0, r}),      ArcSegment({0, r}, {r, 0}, {r, r}, true)};
}

// The order counts as well as the shape: the same contour started at another piece fails. The size
// check leaves this function before the loop could index past the end of the expected list, but
// the calling test goes on.
void ExpectSame(const std::vector<Segment>& actual, const std::vector<Segment>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].arc, expected[i].arc);
    EXPECT_NEAR(actual[i].start.x, expected[i].start.x, 1e-9);
    EXPECT_NEAR(actual[i].start.y, expected[i].start.y, 1e-9);
    EXPECT_NEAR(actual[i].end.x, expected[i].end.x, 1e-9);
    EXPECT_NEAR(actual[i].end.y, expected[i].end.y, 1e-9);
    // Centre and direction shape only arcs, so for a line they are not compared.
    if (expected[i].arc) {
      EXPECT_NEAR(actual[i].centre.x, expected[i].centre.x, 1e-9);
      EXPECT_NEAR(actual[i].centre.y, expected[i].centre.y, 1e-9);
      EXPECT_EQ(actual[i].ccw, expected[i].ccw);
    }
  }
}

// The numbers follow from moving each piece on its own and then mending the corners. Outward, the
// square's side at y 0 moves to y -1 and the one at x 10 to x 11, which leaves a gap from (10, -1)
// to (11, 0) that an arc about (10, 0) fills. Inward, the sides at y 1 and x 9 cross and are cut
// off at (9, 1).
TEST(OffsetClosed, MovesPiecesRoundsConvexCornersAndTrimsConcaveOnes) {
  // An arc curving round the inside loses the distance from its radius. At distance 1, corners of
  // radius 2 keep radius 1, but corners of radius 0.5 would come to -0.5, so they drop out and the
  // neighbouring sides meet.
  const struct {
    const char* name;
    std::vector<Segment> drawn;
    double distance;
    // Begins with the piece that comes from the first drawn one, as ExpectSame needs.
    std::vector<Segment> expected;
  } cases[] = {
      {"square outward: each corner an arc about it",
       Square(),
       -1.0,
       {LineSegment({0, -1}, {10, -1}), ArcSegment({10, -1}, {11, 0}, {10, 0}, true), LineSegment({11, 0}, {11, 10}),
        ArcSegment({11, 10}, {10, 11}, {10, 10}, true), LineSegment({10, 11}, {0, 11}),
        ArcSegment({0, 11}, {-1, 10}, {0, 10}, true), LineSegment({-1, 10}, {-1, 0}),
        ArcSegment({-1, 0}, {0, -1}, {0, 0}, true)}},
      {"square inward: the sides meet at the corners",
       Square(),
       1.0,
       {LineSegment({1, 1}, {9, 1}), LineSegment({9, 1}, {9, 9}), LineSegment({9, 9}, {1, 9}),
        LineSegment({1, 9}, {1, 1})}},
      {"circle inward keeps its halves", Circle({5, 5}, 2), 0.5,
       {ArcSegment({6.5, 5}, {3.5, 5}, {5, 5}, true), ArcSegment({3.5, 5}, {6.5, 5}, {5, 5}, true)}},
      {"circle outward", Circle({5, 5}, 2), -1.5,
       {ArcSegment({8.5, 5}, {1.5, 5}, {5, 5}, true), ArcSegment({1.5, 5}, {8.5, 5}, {5, 5}, true)}},
      {"corners rounded less than the distance come out sharp, without loops",
       RoundedSquare(0.5),
       1.0,
       {LineSegment({1, 1}, {9, 1}), LineSegment({9, 1}, {9, 9}), LineSegment({9, 9}, {1, 9}),
        LineSegment({1, 9}, {1, 1})}},
      {"corners rounded more than the distance stay round", RoundedSquare(2), 1.0,
       {LineSegment({2, 1}, {8, 1}), ArcSegment({8, 1}, {9, 2}, {8, 2}, true), LineSegment({9, 2}, {9, 8}),
        ArcSegment({9, 8}, {8, 9}, {8, 8}, true), LineSegment({8, 9}, {2, 9}), ArcSegment({2, 9}, {1, 8}, {2, 8}, true),
        LineSegment({1, 8}, {1, 2}), ArcSegment({1, 2}, {2, 1}, {2, 2}, true)}},
      {"clockwise square to the left is outward", Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), 1.0,
       {LineSegment({-1, 0}, {-1, 10}), ArcSegment({-1, 10}, {0, 11}, {0, 10}, false), LineSegment({0, 11}, {10, 11}),
        ArcSegment({10, 11}, {11, 10}, {10, 10}, false), LineSegment({11, 10}, {11, 0}),
        ArcSegment({11, 0}, {10, -1}, {10, 0}, false), LineSegment({10, -1}, {0, -1}),
        ArcSegment({0, -1}, {-1, 0}, {0, 0}, false)}},
      // Inward, the L's inner corner at (5, 5) is the one the moved sides leave a gap at.
      {"an L inward", Polygon({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}), 1.0,
       {LineSegment({1, 1}, {9, 1}), LineSegment({9, 1}, {9, 4}), LineSegment({9, 4}, {5, 4}),
        ArcSegment({5, 4}, {4, 5}, {5, 5}, false), LineSegment({4, 5}, {4, 9}), LineSegment({4, 9}, {1, 9}),
        LineSegment({1, 9}, {1, 1})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OffsetContour result = OffsetClosed(c.drawn, c.distance);
    // A refusal has no pieces to compare, so it ends the whole test here and the cases after it do
    // not run.
    ASSERT_EQ(result.outcome, OffsetOutcome::Done);
    ExpectSame(result.segments, c.expected);
  }
}

// Vanishes and InsideOut differ in what is left. The circle of radius 1 moved in by 1.5 would have
// radius -0.5, so no piece remains. The slot's straight sides do remain, but they pass each other:
// y -1 goes to 0.5 and y 1 to -0.5. In the same way the neck's edges at y 4.5 and 5.5 change
// places at distance 1.
TEST(OffsetClosed, WhatCannotBeMovedNamesItsPlace) {
  const struct {
    const char* name;
    std::vector<Segment> drawn;
    double distance;
    OffsetOutcome outcome;
    // Points of the drawn contour, not of the moved one. For the pieces that do not join it is the
    // end of the first, (10, 0), and not the start of the second, (10, 1).
    std::vector<Vec> places;  // any of them
  } cases[] = {
      {"a circle smaller than twice the distance", Circle({50, 50}, 1), 1.5, OffsetOutcome::Vanishes, {{51, 50}}},
      {"a slot narrower than twice the distance", Slot(1), 1.5, OffsetOutcome::InsideOut, {{10, -1}, {10, 1}, {0, 1}, {0, -1}}},
      {"a notch narrower than twice the distance",
       Polygon({{0, 0}, {10, 0}, {10, 10}, {5.1, 10}, {5, 2}, {4.9, 10}, {0, 10}}),
       -1.0,
       OffsetOutcome::InsideOut,
       {{5.1, 10}, {5, 2}, {4.9, 10}}},
      {"a neck narrower than twice the distance",
       Polygon({{0, 0}, {10, 0}, {10, 4.5}, {15, 4.5}, {15, 0}, {25, 0}, {25, 10}, {15, 10}, {15, 5.5}, {10, 5.5},
                {10, 10}, {0, 10}}),
       1.0,
       OffsetOutcome::InsideOut,
       {{10, 4.5}, {15, 4.5}, {15, 5.5}, {10, 5.5}}},
      {"pieces that do not join", {LineSegment({0, 0}, {10, 0}), LineSegment({10, 1}, {0, 0})}, 1.0,
       OffsetOutcome::NotClosed, {{10, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OffsetContour result = OffsetClosed(c.drawn, c.distance);
    EXPECT_EQ(result.outcome, c.outcome);
    // A refused contour must come back without pieces, so that no caller can cut half of one.
    EXPECT_TRUE(result.segments.empty());
    bool named = false;
    // One match is enough, since a narrow spot has several corners that describe it equally well.
    for (const Vec p : c.places) named = named || Length(p - result.place) < 1e-9;
    EXPECT_TRUE(named) << result.place.x << "/" << result.place.y;
  }
}

// A plate with rounded corners, a notch and a tab: every point of the moved
// contour lies the distance from the drawn one, and the pieces join.
TEST(OffsetClosed, EveryPointLiesTheDistanceFromTheDrawnContour) {
  // Drawn counter-clockwise, so positive distances go into the plate. The notch turns clockwise
  // through (50, 10) and therefore changes the other way from the corners: at distance 4 its
  // radius grows from 10 to 14, while the corner arcs shrink from 5 to 1.
  std::vector<Segment> drawn = {
      LineSegment({5, 0}, {40, 0}),          ArcSegment({40, 0}, {60, 0}, {50, 0}, false),  // a round notch
      LineSegment({60, 0}, {95, 0}),         ArcSegment({95, 0}, {100, 5}, {95, 5}, true),
      LineSegment({100, 5}, {100, 55}),      ArcSegment({100, 55}, {95, 60}, {95, 55}, true),
      LineSegment({95, 60}, {30, 60}),       LineSegment({30, 60}, {20, 70}),  // a pointed tab
      LineSegment({20, 70}, {10, 60}),       LineSegment({10, 60}, {5, 60}),
      ArcSegment({5, 60}, {0, 55}, {5, 55}, true), LineSegment({0, 55}, {0, 5}),
      ArcSegment({0, 5}, {5, 0}, {5, 5}, true)};
  // Both directions are covered, and 4.0 stays below the corner radius of 5 so that the rounded
  // corners survive.
  for (const double distance : {-1.5, -0.1, 0.1, 1.5, 4.0}) {
    SCOPED_TRACE(distance);
    const OffsetContour result = OffsetClosed(drawn, distance);
    ASSERT_EQ(result.outcome, OffsetOutcome::Done);
    const std::vector<Segment>& moved = result.segments;
    for (std::size_t i = 0; i < moved.size(); ++i) {
      // The modulo also holds the last end against the first start, so the contour has to close.
      EXPECT_LT(Length(moved[(i + 1) % moved.size()].start - moved[i].end), 1e-9) << i;
      for (int k = 0; k <= 16; ++k) {
        // Seventeen points from start to end, 1/16 apart, so the inside of a piece is tested and
        // not just its joints.
        const Vec p = PointOnSegment(moved[i], k / 16.0);
        // Measured to the whole drawn contour, not just to the piece a point came from: a loop
        // left over at a corner would come too close to a neighbour and fail. The distance has no
        // sign, so the side is settled by the tests with written-out contours.
        EXPECT_NEAR(DistanceToSegments(p, drawn), std::abs(distance), 1e-9) << i << " " << k;
      }
    }
  }
}

// A side that turns straight back at a corner (an arc bitten out of a square
// from its corner): the cusp is a point of material, gone round outward.
TEST(OffsetClosed, GoesRoundACuspOfMaterial) {
  // The arc replaces the right side and runs clockwise through (5, 5). At (10, 0) the bottom side
  // arrives heading right and the arc leaves heading left, a turn of 180 degrees; the same happens
  // at (10, 10).
  const std::vector<Segment> drawn = {LineSegment({0, 0}, {10, 0}), ArcSegment({10, 0}, {10, 10}, {10, 5}, false),
                                      LineSegment({10, 10}, {0, 10}), LineSegment({0, 10}, {0, 0})};
  // Outward, the bottom side ends at (10, -1) and the arc, its radius down from 5 to 4, starts at
  // (10, 1). The two are joined by a half turn of radius 1.
  const OffsetContour result = OffsetClosed(drawn, -1.0);
  ASSERT_EQ(result.outcome, OffsetOutcome::Done);
  // The half turn about (10, 0), through (11, 0).
  bool round = false;
  for (const Segment& s : result.segments) {
    // The middle has to be checked as well as the centre: a half turn through (9, 0) would have
    // the same centre and ends but cut into the material.
    round = round || (s.arc && Length(s.centre - Vec{10, 0}) < 1e-12 && Length(PointOnSegment(s, 0.5) - Vec{11, 0}) < 1e-9);
    for (int k = 0; k <= 16; ++k) EXPECT_NEAR(DistanceToSegments(PointOnSegment(s, k / 16.0), drawn), 1.0, 1e-9);
  }
  EXPECT_TRUE(round);
  // Inward the bite's tip is a slit the cut cannot enter.
  EXPECT_EQ(OffsetClosed(drawn, 1.0).outcome, OffsetOutcome::InsideOut);
}

}  // namespace
}  // namespace dxfcut::geom
