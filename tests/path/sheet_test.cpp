// SPDX-License-Identifier: MIT
// Parts on a sheet: a border around them leaves their sides and senses as
// they are without it, and the parts inside it are cut one whole part after
// another, the border last.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "dxf/reader.h"
#include "path/contour_path.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

// A part: a 20 mm square with a 6 mm hole in its middle.
void Part(test::DxfText& text, double x, double y) {
  text.Square("1", x, y, 20);
  text.Square("1", x + 7, y + 7, 6);
}

struct Planning {
  Drawing drawing;
  CuttingPlan plan;
};

// Plans with layer BORDER left out when borderLeftOut (as a rapid or skipped layer is).
Planning Plan(const std::string& entities, Direction direction, bool borderLeftOut) {
  test::DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}}).Section("ENTITIES").Raw(entities).EndSec().Eof();
  std::istringstream input(text.str());
  test::RecordedReports sinks;
  ReadOptions read;
  read.modern = true;
  if (borderLeftOut) read.layerLeftOut = [](std::string_view name) { return name == "BORDER"; };
  Planning planning;
  EXPECT_FALSE(HasErrors(ReadDrawing(planning.drawing, input, sinks.reports(), read)));
  ContourOptions options;
  options.direction = direction;
  Planned planned = OrderContours(planning.drawing, options, sinks.reports());
  planning.plan = std::move(planned.plan);
  return planning;
}

// The lower left corner and the width of a contour's box.
struct Box {
  double x = 1e9;
  double y = 1e9;
  double width = 0;
};
Box BoxOf(const Planning& planning, const PlannedContour& contour) {
  Box box;
  double right = -1e9;
  for (std::uint32_t s = contour.firstStep; s < contour.endStep; ++s) {
    const Entity& e = planning.drawing[planning.plan.steps[s].entity];
    box.x = std::min({box.x, e.x0, e.x1});
    box.y = std::min({box.y, e.y0, e.y1});
    right = std::max({right, e.x0, e.x1});
  }
  box.width = right - box.x;
  return box;
}

// The plan's index of the contour whose box starts at (x, y) with that width.
int Find(const Planning& planning, double x, double y, double width) {
  for (std::size_t c = 0; c < planning.plan.contours.size(); ++c) {
    const Box box = BoxOf(planning, planning.plan.contours[c]);
    if (std::abs(box.x - x) < 1e-6 && std::abs(box.y - y) < 1e-6 && std::abs(box.width - width) < 1e-6) {
      return static_cast<int>(c);
    }
  }
  return -1;
}

TEST(Sheet, ClimbAndConventionalGiveAPartOneSenseWithOrWithoutABorder) {
  const struct {
    const char* name;
    bool border;
    bool borderLeftOut;
  } cases[] = {{"no border", false, false}, {"border cut", true, false}, {"border on a rapid layer", true, true}};
  for (const Direction direction : {Direction::Climb, Direction::Conventional}) {
    const Sense outlineSense = direction == Direction::Climb ? Sense::Clockwise : Sense::CounterClockwise;
    const Sense holeSense = direction == Direction::Climb ? Sense::CounterClockwise : Sense::Clockwise;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (direction == Direction::Climb ? ", climb" : ", conventional"));
      test::DxfText text;
      if (c.border) text.Square("BORDER", -10, -10, 80);
      Part(text, 0, 0);
      Part(text, 40, 0);
      const Planning planning = Plan(text.str(), direction, c.borderLeftOut);
      ASSERT_EQ(planning.plan.contours.size(), c.border && !c.borderLeftOut ? 5u : 4u);
      for (const double x : {0.0, 40.0}) {
        const int outline = Find(planning, x, 0, 20);
        const int hole = Find(planning, x + 7, 7, 6);
        ASSERT_GE(outline, 0);
        ASSERT_GE(hole, 0);
        const PlannedContour& part = planning.plan.contours[static_cast<std::size_t>(outline)];
        const PlannedContour& inside = planning.plan.contours[static_cast<std::size_t>(hole)];
        EXPECT_EQ(part.side, ContourSide::Outline);
        EXPECT_EQ(part.sense, outlineSense);
        EXPECT_EQ(inside.side, ContourSide::Hole);
        EXPECT_EQ(inside.sense, holeSense);
        EXPECT_EQ(inside.parent, static_cast<std::uint32_t>(outline));
      }
      if (c.border && !c.borderLeftOut) {
        const int border = Find(planning, -10, -10, 80);
        ASSERT_EQ(border, 4);  // last
        EXPECT_EQ(planning.plan.contours[4].side, ContourSide::Outline);
        EXPECT_EQ(planning.plan.contours[4].sense, outlineSense);
      }
    }
  }
}

TEST(Sheet, TwentyPartsAreCutOnePartAfterAnother) {
  test::DxfText text;
  text.Square("1", -5, -5, 5 * 30 + 5);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 5; ++column) Part(text, column * 30.0, row * 30.0);
  }
  const Planning planning = Plan(text.str(), Direction::Climb, false);
  ASSERT_EQ(planning.plan.contours.size(), 41u);
  EXPECT_EQ(Find(planning, -5, -5, 155), 40);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 5; ++column) {
      SCOPED_TRACE("part " + std::to_string(row) + "," + std::to_string(column));
      const int outline = Find(planning, column * 30.0, row * 30.0, 20);
      const int hole = Find(planning, column * 30.0 + 7, row * 30.0 + 7, 6);
      // Its hole, then at once its outline.
      EXPECT_EQ(hole + 1, outline);
      EXPECT_EQ(planning.plan.contours[static_cast<std::size_t>(outline)].side, ContourSide::Outline);
      EXPECT_EQ(planning.plan.contours[static_cast<std::size_t>(outline)].parent, 40u);
    }
  }
}

// A plate with one hole and an island in it keeps its sides: no sheet there.
TEST(Sheet, APlateWithAnIslandInItsHoleIsNoSheet) {
  test::DxfText text;
  text.Square("1", 0, 0, 90);
  text.Square("1", 10, 10, 70);
  text.Square("1", 30, 30, 20);
  const Planning planning = Plan(text.str(), Direction::Climb, false);
  EXPECT_EQ(planning.plan.contours[static_cast<std::size_t>(Find(planning, 10, 10, 70))].side, ContourSide::Hole);
  EXPECT_EQ(planning.plan.contours[static_cast<std::size_t>(Find(planning, 30, 30, 20))].side, ContourSide::Outline);
}

// Nor does a plate with plain holes beside the one holding an island, one
// or two of them: most of what it holds has no hole of its own, as a plate's
// holes seldom do.
TEST(Sheet, APlateWithHolesBesideAnIslandInAHoleIsNoSheet) {
  for (const int plainHoles : {1, 2}) {
    SCOPED_TRACE(std::to_string(plainHoles) + " plain holes");
    test::DxfText text;
    text.Square("1", 0, 0, 120);
    text.Square("1", 10, 10, 50);  // holds the island
    text.Square("1", 25, 25, 20);  // the island
    text.Square("1", 80, 10, 10);
    if (plainHoles == 2) text.Square("1", 80, 80, 10);
    const Planning planning = Plan(text.str(), Direction::Climb, false);
    const struct {
      double x, y, width;
      ContourSide side;
    } expected[] = {{0, 0, 120, ContourSide::Outline},
                    {10, 10, 50, ContourSide::Hole},
                    {25, 25, 20, ContourSide::Outline},
                    {80, 10, 10, ContourSide::Hole},
                    {80, 80, 10, ContourSide::Hole}};
    for (const auto& e : expected) {
      if (plainHoles == 1 && e.y == 80) continue;
      SCOPED_TRACE(std::to_string(e.x) + "/" + std::to_string(e.y));
      const int at = Find(planning, e.x, e.y, e.width);
      ASSERT_GE(at, 0);
      EXPECT_EQ(planning.plan.contours[static_cast<std::size_t>(at)].side, e.side);
    }
  }
}

}  // namespace
}  // namespace dxfcut
