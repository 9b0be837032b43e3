// SPDX-License-Identifier: MIT
// Tabs on the plan: on closed outlines only, spread along the length, moved
// to the nearest straight stretch that holds them, never overlapping, the
// rest of the outline cut as before.
#include "path/tabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace dxfcut {
namespace {

// A plan of one contour along segments, as the kerf stage leaves it: one path entity.
struct OneContour {
  Drawing drawing;
  CuttingPlan plan;
};

OneContour PathContour(std::vector<geom::Segment> segments, ContourSide side, bool closed = true) {
  OneContour c;
  Entity head;
  head.x0 = segments.front().start.x;
  head.y0 = segments.front().start.y;
  head.x1 = segments.back().end.x;
  head.y1 = segments.back().end.y;
  const EntityId id = AddPath(c.drawing, head, PathShape{kKindPath, closed, std::move(segments)});
  c.plan.steps.push_back({id, false});
  PlannedContour contour;
  contour.firstStep = 0;
  contour.endStep = 1;
  contour.closed = closed;
  contour.side = side;
  contour.startX = head.x0;
  contour.startY = head.y0;
  c.plan.contours.push_back(contour);
  return c;
}

geom::Segment L(double x0, double y0, double x1, double y1) { return geom::LineSegment({x0, y0}, {x1, y1}); }

struct Placed {
  std::vector<geom::Segment> tabs;  // in cutting order
  double length = 0.0;              // of every step together
  bool continuous = true;           // each step starts where the one before ended
  std::string log;
};

Placed Place(OneContour& c, int count, double width) {
  test::RecordedReports sinks;
  const std::vector<TabRule> rules(c.drawing.layerNames.size(), TabRule{count, width});
  const Planned planned = PlaceTabs(c.drawing, c.plan, rules, sinks.reports());
  Placed placed;
  placed.log = test::Lf(sinks.log.text());
  EXPECT_FALSE(HasErrors(planned.findings));
  geom::Vec at{c.plan.contours[0].startX, c.plan.contours[0].startY};
  for (const PlanStep& step : planned.plan.steps) {
    const Entity& e = c.drawing[step.entity];
    std::vector<geom::Segment> pieces;
    if (e.kind == kKindPath) {
      const auto path = c.drawing.PathOf(e);
      pieces.assign(path.segments.begin(), path.segments.end());
    } else {
      pieces.push_back(L(e.x0, e.y0, e.x1, e.y1));
    }
    for (const geom::Segment& piece : pieces) {
      placed.continuous = placed.continuous && std::hypot(piece.start.x - at.x, piece.start.y - at.y) < 1e-9;
      at = piece.end;
      placed.length += geom::SegmentLength(piece);
    }
    if (step.tab) {
      EXPECT_EQ(e.kind, kKindLine);
      placed.tabs.push_back(pieces.front());
    }
  }
  return placed;
}

void ExpectTabs(const Placed& placed, const std::vector<geom::Segment>& expected) {
  ASSERT_EQ(placed.tabs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("tab " + std::to_string(i));
    EXPECT_NEAR(placed.tabs[i].start.x, expected[i].start.x, 1e-9);
    EXPECT_NEAR(placed.tabs[i].start.y, expected[i].start.y, 1e-9);
    EXPECT_NEAR(placed.tabs[i].end.x, expected[i].end.x, 1e-9);
    EXPECT_NEAR(placed.tabs[i].end.y, expected[i].end.y, 1e-9);
  }
}

// 120 mm round: tabs centred at 15, 45, 75 and 105 mm along it.
TEST(PlaceTabs, SpreadEvenlyAlongARectangle) {
  OneContour c = PathContour({L(0, 0, 40, 0), L(40, 0, 40, 20), L(40, 20, 0, 20), L(0, 20, 0, 0)},
                             ContourSide::Outline);
  const Placed placed = Place(c, 4, 2);
  ExpectTabs(placed, {L(14, 0, 16, 0), L(40, 4, 40, 6), L(26, 20, 24, 20), L(0, 16, 0, 14)});
  EXPECT_TRUE(placed.continuous);
  EXPECT_NEAR(placed.length, 120, 1e-9);
  EXPECT_EQ(placed.log, "");
}

// A slot of two 20 mm sides and two half circles of 5 mm: 40 + 10 pi round.
// The centres wanted are at 1/8, 3/8, 5/8 and 7/8 of that; the second and
// the fourth fall on the half circles and move to the nearest end of a side
// (18 on the first side, 2 mm before the end of the second).
TEST(PlaceTabs, MovedAlongToTheNearestStraightStretch) {
  OneContour c = PathContour({L(0, 0, 20, 0), geom::ArcSegment({20, 0}, {20, 10}, {20, 5}, true), L(20, 10, 0, 10),
                              geom::ArcSegment({0, 10}, {0, 0}, {0, 5}, true)},
                             ContourSide::Outline);
  const double eighth = 5 + 1.25 * std::numbers::pi;  // (40 + 10 pi) / 8
  const Placed placed = Place(c, 4, 4);
  ExpectTabs(placed, {L(eighth - 2, 0, eighth + 2, 0), L(16, 0, 20, 0), L(20 - eighth + 2, 10, 20 - eighth - 2, 10),
                      L(4, 10, 0, 10)});
  EXPECT_TRUE(placed.continuous);
  EXPECT_NEAR(placed.length, 40 + 10 * std::numbers::pi, 1e-9);
}

// What is cut twice holds nothing up: the start of a 120 mm rectangle cut
// again by an overcut of 20 mm (the path's last piece), or by the
// controller's overlap to 6 mm along a 40 mm square. The tabs are spread
// over the outline, not the overcut too (15, 45, 75, 105 mm along it), and
// one whose centre falls in the stretch cut twice moves just past it.
TEST(PlaceTabs, KeepOffWhatTheOvercutAndTheOverlapCutAgain) {
  {
    SCOPED_TRACE("overcut");
    OneContour c = PathContour({L(0, 0, 40, 0), L(40, 0, 40, 20), L(40, 20, 0, 20), L(0, 20, 0, 0), L(0, 0, 20, 0)},
                               ContourSide::Outline);
    c.plan.contours[0].overcut = 20;
    const Placed placed = Place(c, 4, 2);
    ExpectTabs(placed, {L(20, 0, 22, 0), L(40, 4, 40, 6), L(26, 20, 24, 20), L(0, 16, 0, 14)});
    EXPECT_TRUE(placed.continuous);
    EXPECT_NEAR(placed.length, 140, 1e-9);
  }
  {
    SCOPED_TRACE("controller's overlap");
    OneContour c = PathContour({L(0, 0, 10, 0), L(10, 0, 10, 10), L(10, 10, 0, 10), L(0, 10, 0, 0)},
                               ContourSide::Outline);
    c.plan.compensation = {ContourCompensation{.side = Compensation::Left, .diameter = 1, .overlapX = 6, .overlapY = 0}};
    const Placed placed = Place(c, 4, 2);
    ExpectTabs(placed, {L(6, 0, 8, 0), L(10, 4, 10, 6), L(6, 10, 4, 10), L(0, 6, 0, 4)});
    EXPECT_TRUE(placed.continuous);
  }
}

TEST(PlaceTabs, NeverOnHolesOpenContoursOrWithoutACount) {
  const std::vector<geom::Segment> square = {L(0, 0, 10, 0), L(10, 0, 10, 10), L(10, 10, 0, 10), L(0, 10, 0, 0)};
  const struct {
    const char* name;
    ContourSide side;
    bool closed;
    int count;
  } cases[] = {
      {"hole", ContourSide::Hole, true, 2},
      {"open", ContourSide::Open, false, 2},
      {"no tabs on its layer", ContourSide::Outline, true, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    OneContour c = PathContour(square, k.side, k.closed);
    const Placed placed = Place(c, k.count, 2);
    EXPECT_EQ(placed.tabs.size(), 0u);
    EXPECT_NEAR(placed.length, 40, 1e-9);
    EXPECT_EQ(placed.log, "");
  }
}

// A round outline has no straight stretch; a square of 10 mm sides holds
// two tabs of 4 mm on a side, not three.
TEST(PlaceTabs, TabsWithoutRoomAreLeftOutWithANote) {
  OneContour round = PathContour({geom::ArcSegment({5, 0}, {-5, 0}, {0, 0}, true),
                                  geom::ArcSegment({-5, 0}, {5, 0}, {0, 0}, true)},
                                 ContourSide::Outline);
  const Placed none = Place(round, 2, 1);
  EXPECT_EQ(none.tabs.size(), 0u);
  EXPECT_EQ(none.log, "Note: outline at 5.0/0.0: 2 of 2 tabs left out, no straight stretch left for a tab of 1 mm\n");

  OneContour square = PathContour({L(0, 0, 10, 0), L(10, 0, 10, 10), L(10, 10, 0, 10), L(0, 10, 0, 0)},
                                  ContourSide::Outline);
  const Placed crowded = Place(square, 12, 4);
  EXPECT_EQ(crowded.tabs.size(), 8u);
  EXPECT_EQ(crowded.log, "Note: outline at 0.0/0.0: 4 of 12 tabs left out, no straight stretch left for a tab of 4 mm\n");
  EXPECT_TRUE(crowded.continuous);
  EXPECT_NEAR(crowded.length, 40, 1e-9);
  for (const geom::Segment& tab : crowded.tabs) EXPECT_NEAR(geom::SegmentLength(tab), 4, 1e-9);
}

// Drawn LINEs, one of them cut from its end: the tab lies on the line as cut.
TEST(PlaceTabs, OnLinesCutEitherWay) {
  OneContour c;
  Entity line;
  const auto add = [&](double x0, double y0, double x1, double y1, bool reversed) {
    line.x0 = x0;
    line.y0 = y0;
    line.x1 = x1;
    line.y1 = y1;
    c.plan.steps.push_back({AddLine(c.drawing, line), reversed});
  };
  add(0, 0, 30, 0, false);
  add(30, 10, 30, 0, true);
  add(30, 10, 0, 10, false);
  add(0, 0, 0, 10, true);
  PlannedContour contour;
  contour.endStep = 4;
  contour.closed = true;
  contour.side = ContourSide::Outline;
  c.plan.contours.push_back(contour);
  // 80 mm round: centres at 20 and 60 mm along it, at X 20 on the bottom and X 10 on the top.
  const Placed placed = Place(c, 2, 6);
  ExpectTabs(placed, {L(17, 0, 23, 0), L(13, 10, 7, 10)});
  EXPECT_TRUE(placed.continuous);
  EXPECT_NEAR(placed.length, 80, 1e-9);
}

}  // namespace
}  // namespace dxfcut
