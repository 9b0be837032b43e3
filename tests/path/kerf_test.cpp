// SPDX-License-Identifier: MIT
// The plan after the kerf: each closed contour one moved path on the side
// away from the material at any depth, open ones as drawn with one note, and
// a contour the kerf does not fit left out with an error naming it.
#include "path/kerf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dxf/reader.h"
#include "path/contour_path.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

struct Box {
  double x0, y0, x1, y1;
};

Box BoxOf(const PathView& path) {
  Box box{1e9, 1e9, -1e9, -1e9};
  for (const geom::Segment& s : path.segments) {
    for (int k = 0; k <= 8; ++k) {
      const geom::Vec p = geom::PointOnSegment(s, k / 8.0);
      box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    }
  }
  return box;
}

struct Cut {
  Drawing drawing;
  Planned planned;
  std::string log;
};

Cut CutDrawing(const std::string& entities, double kerf, int passes = 1) {
  test::DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}}).Section("ENTITIES").Raw(entities).EndSec().Eof();
  std::istringstream input(text.str());
  test::RecordedReports sinks;
  ReadOptions read;
  read.modern = true;
  Cut cut;
  EXPECT_FALSE(HasErrors(ReadDrawing(cut.drawing, input, sinks.reports(), read)));
  ContourOptions options;
  options.layerPasses.assign(cut.drawing.layerNames.size(), passes);
  Planned planned = OrderContours(cut.drawing, options, sinks.reports());
  test::RecordedReports kerfSinks;
  const std::vector<double> kerfs(cut.drawing.layerNames.size(), kerf);
  cut.planned = CutToKerf(cut.drawing, std::move(planned.plan), kerfs, kerfSinks.reports());
  cut.log = test::Lf(kerfSinks.log.text());
  return cut;
}

TEST(CutToKerf, OutlinesGoOutwardHolesInwardIslandsOutwardAgain) {
  test::DxfText text;
  text.Square("1", 0, 0, 90);   // outline
  text.Square("1", 10, 10, 70);  // hole
  text.Square("1", 30, 30, 20);  // island
  text.Line("1", "100", "0", "100", "50").Line("1", "110", "0", "110", "50");
  const Cut cut = CutDrawing(text.str(), 2.0);
  EXPECT_FALSE(HasErrors(cut.planned.findings));
  EXPECT_EQ(cut.log, "Note: 2 open contours are cut on the line: an open contour has no side to move the kerf to\n");
  const struct {
    int depth;
    Box box;
  } expected[] = {{2, {29, 29, 51, 51}}, {1, {11, 11, 79, 79}}, {0, {-1, -1, 91, 91}}};
  int closed = 0;
  for (const PlannedContour& contour : cut.planned.plan.contours) {
    if (!contour.closed) {
      ASSERT_EQ(contour.endStep - contour.firstStep, 1u);  // the LINE as drawn
      const Entity& line = cut.drawing[cut.planned.plan.steps[contour.firstStep].entity];
      EXPECT_TRUE(line.x0 == 100 || line.x0 == 110) << line.x0;
      EXPECT_EQ(line.x1, line.x0);
      continue;
    }
    ASSERT_EQ(contour.endStep - contour.firstStep, 1u);
    const Entity& entity = cut.drawing[cut.planned.plan.steps[contour.firstStep].entity];
    ASSERT_EQ(entity.kind, kKindPath);
    const auto* e = std::find_if(std::begin(expected), std::end(expected),
                                 [&](const auto& x) { return x.depth == contour.depth; });
    ASSERT_NE(e, std::end(expected));
    SCOPED_TRACE(contour.depth);
    const Box box = BoxOf(cut.drawing.PathOf(entity));
    EXPECT_NEAR(box.x0, e->box.x0, 1e-9);
    EXPECT_NEAR(box.y0, e->box.y0, 1e-9);
    EXPECT_NEAR(box.x1, e->box.x1, 1e-9);
    EXPECT_NEAR(box.y1, e->box.y1, 1e-9);
    EXPECT_EQ(contour.startX, entity.x0);
    EXPECT_EQ(contour.startY, entity.y0);
    ++closed;
  }
  EXPECT_EQ(closed, 3);
}

// A border around two parts, on a cut layer: the parts are kept, so they
// grow by half the kerf like any outline and their holes shrink; the border
// grows too. By nesting depth alone the parts would shrink.
TEST(CutToKerf, PartsInsideASheetBorderComeOutToSize) {
  test::DxfText text;
  text.Square("1", -10, -10, 80);  // the border
  for (const double x : {0.0, 40.0}) {
    text.Square("1", x, 0, 20);       // a part
    text.Square("1", x + 7, 7, 6);    // its hole
  }
  const Cut cut = CutDrawing(text.str(), 2.0);
  EXPECT_FALSE(HasErrors(cut.planned.findings));
  const Box expected[] = {{-11, -11, 71, 71}, {-1, -1, 21, 21}, {8, 8, 12, 12}, {39, -1, 61, 21}, {48, 8, 52, 12}};
  ASSERT_EQ(cut.planned.plan.contours.size(), std::size(expected));
  for (const Box& want : expected) {
    SCOPED_TRACE(std::to_string(want.x0) + "/" + std::to_string(want.y0));
    const bool found = std::any_of(cut.planned.plan.contours.begin(), cut.planned.plan.contours.end(),
                                   [&](const PlannedContour& contour) {
                                     const Entity& e = cut.drawing[cut.planned.plan.steps[contour.firstStep].entity];
                                     if (e.kind != kKindPath) return false;
                                     const Box box = BoxOf(cut.drawing.PathOf(e));
                                     return std::abs(box.x0 - want.x0) < 1e-9 && std::abs(box.y0 - want.y0) < 1e-9 &&
                                            std::abs(box.x1 - want.x1) < 1e-9 && std::abs(box.y1 - want.y1) < 1e-9;
                                   });
    EXPECT_TRUE(found);
  }
}

TEST(CutToKerf, AHoleTheKerfDoesNotFitIsLeftOut) {
  test::DxfText text;
  text.Square("1", 0, 0, 90);
  text.Square("1", 10, 10, 2);
  const Cut cut = CutDrawing(text.str(), 3.0);
  EXPECT_TRUE(HasErrors(cut.planned.findings));
  EXPECT_EQ(cut.log, "**ERROR** Hole at 11.0/11.0 (2 mm) is smaller than the kerf (3 mm): it is left out\n");
  ASSERT_EQ(cut.planned.plan.contours.size(), 1u);
  EXPECT_EQ(cut.planned.plan.contours[0].depth, 0);
  EXPECT_EQ(cut.planned.plan.contours[0].parent, kNoContour);
  EXPECT_EQ(cut.planned.plan.steps.size(), 1u);
}


// Ends the planner joins within its tolerance (0.01 mm) are a closed contour
// to the kerf too: a corner drawn 0.005 mm open, an arc short of a circle by
// 0.01 degrees (0.0017 mm); each cut half the kerf outside the part.
TEST(CutToKerf, ContoursClosedWithinTheJoinToleranceAreOffset) {
  const struct {
    const char* name;
    const char* entities;
    Box box;  // of the hole's path
  } cases[] = {
      {"four lines, one corner open",
       "0\nLINE\n8\n1\n10\n30\n20\n30\n11\n70\n21\n30\n0\nLINE\n8\n1\n10\n70\n20\n30\n11\n70\n21\n70\n"
       "0\nLINE\n8\n1\n10\n70\n20\n70\n11\n30\n21\n70\n0\nLINE\n8\n1\n10\n30\n20\n70\n11\n30.004\n21\n30.003\n",
       {31, 31, 69, 69}},
      {"an arc of 359.99 degrees", "0\nARC\n8\n1\n10\n50\n20\n50\n40\n10\n50\n0\n51\n359.99\n", {41, 41, 59, 59}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::DxfText text;
    text.Square("1", 0, 0, 100);
    text.Raw(c.entities);
    const Cut cut = CutDrawing(text.str(), 2.0);
    EXPECT_FALSE(HasErrors(cut.planned.findings));
    EXPECT_EQ(cut.log, "");
    ASSERT_EQ(cut.planned.plan.contours.size(), 2u);
    const Entity& hole = cut.drawing[cut.planned.plan.steps[cut.planned.plan.contours[0].firstStep].entity];
    ASSERT_EQ(hole.kind, kKindPath);
    const Box box = BoxOf(cut.drawing.PathOf(hole));
    EXPECT_NEAR(box.x0, c.box.x0, 0.005);
    EXPECT_NEAR(box.y0, c.box.y0, 0.005);
    EXPECT_NEAR(box.x1, c.box.x1, 0.005);
    EXPECT_NEAR(box.y1, c.box.y1, 0.005);
  }
}

// An island in a hole with less waste around it than the kerf: the hole's cut
// would enter the island, the island's the plate. A round island is measured
// round, not by its box (its nearest point is 1.5 mm from each side); a gap
// of the kerf itself still fits.
TEST(CutToKerf, AnIslandCloserToItsHoleThanTheKerfLeavesOutTheHoleAndAllInIt) {
  const struct {
    const char* name;
    const char* island;
    double kerf;
    const char* log;
    std::size_t contours;  // kept
    int passes = 1;
  } cases[] = {
      {"square, 2 mm all round", "", 3.0,
       "**ERROR** Outline at 32.0/32.0 lies closer to the hole around it than the kerf (3 mm): the hole is left out "
       "with all inside it\n",
       3},
      // Every pass of the hole: the island's parent is only the last.
      {"square, three passes", "", 3.0,
       "**ERROR** Outline at 32.0/32.0 lies closer to the hole around it than the kerf (3 mm): the hole is left out "
       "with all inside it\n",
       9, 3},
      {"square, the kerf exactly", "", 2.0, "", 6},
      {"round, 1.5 mm from the hole", "0\nCIRCLE\n8\n1\n10\n50\n20\n50\n40\n18.5\n", 3.0,
       "**ERROR** Outline at 31.5/50.0 lies closer to the hole around it than the kerf (3 mm): the hole is left out "
       "with all inside it\n",
       3},
      {"round, 3 mm from it", "0\nCIRCLE\n8\n1\n10\n50\n20\n50\n40\n17\n", 3.0, "", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::DxfText text;
    text.Square("1", 0, 0, 90);    // the plate
    text.Square("1", 30, 30, 40);  // a hole
    if (*c.island == '\0') {
      text.Square("1", 32, 32, 36);  // an island, 2 mm from the hole
    } else {
      text.Raw(c.island);
    }
    text.Square("1", 45, 45, 10);  // a hole in the island
    text.Square("1", 5, 5, 10);    // two more holes in the plate: a plate, not a sheet's border
    text.Square("1", 75, 5, 10);
    const Cut cut = CutDrawing(text.str(), c.kerf, c.passes);
    EXPECT_EQ(HasErrors(cut.planned.findings), *c.log != '\0');
    EXPECT_EQ(cut.log, c.log);
    ASSERT_EQ(cut.planned.plan.contours.size(), c.contours);
    for (const PlannedContour& contour : cut.planned.plan.contours) {
      EXPECT_LT(contour.parent == kNoContour ? 0u : contour.parent, cut.planned.plan.contours.size());
    }
  }
}

// Two parts closer side by side than the kerf: each cut would take material
// off the other. Both are left out; a hole in one still lies in material and
// is cut; a part further off is cut.
TEST(CutToKerf, OutlinesCloserThanTheKerfAreBothLeftOut) {
  const struct {
    const char* name;
    double beside;  // where the second part starts, the first ending at 20
    double kerf;
    const char* log;
    std::size_t contours;  // kept
  } cases[] = {
      {"1 mm apart, kerf 1.5", 21, 1.5,
       "**ERROR** Outline at 20.0/0.0 lies closer to the outline beside it than the kerf (1.5 mm): both are left out\n",
       2},
      {"1 mm apart, kerf 0.9", 21, 0.9, "", 4},
      {"3 mm apart, kerf 1.5", 23, 1.5, "", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::DxfText text;
    text.Square("1", 0, 0, 20);
    text.Square("1", 5, 5, 5);  // its hole
    text.Square("1", c.beside, 0, 20);
    text.Square("1", 80, 0, 20);
    const Cut cut = CutDrawing(text.str(), c.kerf);
    EXPECT_EQ(HasErrors(cut.planned.findings), *c.log != '\0');
    EXPECT_EQ(cut.log, c.log);
    EXPECT_EQ(cut.planned.plan.contours.size(), c.contours);
  }
}

// The square 0..20 counter-clockwise from the origin, as pieces.
std::vector<geom::Segment> SquarePieces() {
  return {geom::LineSegment({0, 0}, {20, 0}), geom::LineSegment({20, 0}, {20, 20}),
          geom::LineSegment({20, 20}, {0, 20}), geom::LineSegment({0, 20}, {0, 0})};
}

TEST(ControllerLeadOn, OnSquareFromTheWasteOffIntoItAgain) {
  const double diagonal = std::sqrt(2.0);
  const struct {
    const char* name;
    Compensation side;
    double entryX, entryY, overlapX, overlapY, exitX, exitY;
  } cases[] = {
      // An outline: 2 mm below the start, 2 mm more of the first line, 2 mm below that.
      {"outline", Compensation::Right, 0, -2, 2, 0, 2, -2},
      // A hole starting in its corner: square would pierce on the left edge,
      // so down the corner's bisector; a turn of 135 degrees leaves
      // tan(67.5 degrees) of the start to go over, and a radius more.
      {"hole", Compensation::Left, diagonal, diagonal, 1 + (1 + diagonal), 0, 1 + (1 + diagonal), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ContourCompensation> got = ControllerLeadOn(SquarePieces(), c.side, 2.0);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->side, c.side);
    EXPECT_EQ(got->diameter, 2.0);
    EXPECT_NEAR(got->entryX, c.entryX, 1e-9);
    EXPECT_NEAR(got->entryY, c.entryY, 1e-9);
    EXPECT_NEAR(got->overlapX, c.overlapX, 1e-9);
    EXPECT_NEAR(got->overlapY, c.overlapY, 1e-9);
    EXPECT_FALSE(got->overlapArc);
    EXPECT_NEAR(got->exitX, c.exitX, 1e-9);
    EXPECT_NEAR(got->exitY, c.exitY, 1e-9);
  }
}

// Round holes, the tool on the left, inside: radius 2.5 with a 3 mm tool
// (radius 1.5), where a lead-on square to the circle would put its
// compensated line 1.5 from the centre, outside the compensated circle of
// radius 1; and radius 0.15 with a 0.2 mm tool, where no straight lead-on
// both starts a radius off the circle and reaches its compensated circle.
TEST(ControllerLeadOn, ARoundHoleNearTheToolsSize) {
  const std::vector<geom::Segment> hole = {geom::ArcSegment({22.5, 12}, {17.5, 12}, {20, 12}, true),
                                           geom::ArcSegment({17.5, 12}, {22.5, 12}, {20, 12}, true)};
  const std::optional<ContourCompensation> got = ControllerLeadOn(hole, Compensation::Left, 3.0);
  ASSERT_TRUE(got.has_value());
  // The tool at the pierce within the hole, clear of its edge.
  EXPECT_LE(std::hypot(got->entryX - 20, got->entryY - 12), 1.0);
  // Not square: the lead-on's line passes the centre at 0.5 to 2.5 on the tool's side.
  const geom::Vec u = geom::Vec{22.5 - got->entryX, 12 - got->entryY};
  const double passes = geom::Cross(u, geom::Vec{20 - got->entryX, 12 - got->entryY}) / geom::Length(u);
  EXPECT_GT(passes, 0.5);
  EXPECT_LT(passes, 2.5);
  EXPECT_TRUE(got->overlapArc);
  EXPECT_LE(std::hypot(got->exitX - 20, got->exitY - 12), 1.0);

  const std::vector<geom::Segment> tiny = {geom::ArcSegment({2.65, 2.5}, {2.35, 2.5}, {2.5, 2.5}, true),
                                           geom::ArcSegment({2.35, 2.5}, {2.65, 2.5}, {2.5, 2.5}, true)};
  EXPECT_FALSE(ControllerLeadOn(tiny, Compensation::Left, 0.2).has_value());
}

// A first piece shorter than a square lead-on's corner takes (the controller
// trims the move before an inside corner by the radius · tan(turn / 2)): the
// lead-on comes in flatter, at 40 degrees, 2 mm from behind the start; the
// overlap is the whole first piece, and the exit leaves as flat.
TEST(ControllerLeadOn, AShortFirstPieceGetsAFlatterLeadOn) {
  std::vector<geom::Segment> pieces = SquarePieces();
  pieces.front() = geom::LineSegment({0.5, 0}, {20, 0});
  pieces.insert(pieces.begin(), geom::LineSegment({0, 0}, {0.5, 0}));
  const std::optional<ContourCompensation> got = ControllerLeadOn(pieces, Compensation::Right, 2.0);
  ASSERT_TRUE(got.has_value());
  const double a = 40.0 * 3.14159265358979323846 / 180.0;
  EXPECT_NEAR(got->entryX, -2.0 * std::cos(a), 1e-9);
  EXPECT_NEAR(got->entryY, -2.0 * std::sin(a), 1e-9);
  EXPECT_NEAR(got->overlapX, 0.5, 1e-12);
  EXPECT_NEAR(got->overlapY, 0.0, 1e-12);
  // Off below the part, at most 30 degrees from straight on, a radius clear of it.
  const double dx = got->exitX - 0.5;
  const double dy = got->exitY;
  EXPECT_LT(dy, 0.0);
  EXPECT_LE(std::atan2(-dy, dx), 30.0 * 3.14159265358979323846 / 180.0 + 1e-9);
  EXPECT_GE(geom::DistanceToSegments({got->exitX, got->exitY}, pieces), 1.0);
}

// A cusp of material (a line, then an arc leaving straight back along it) is
// gone round by the tool, not a corner it trims into: the first line keeps
// its room for a square lead-on.
TEST(ControllerLeadOn, ACuspOfMaterialIsNoInsideCorner) {
  const std::vector<geom::Segment> d = {
      geom::LineSegment({0, 0}, {25.4, 0}), geom::ArcSegment({25.4, 0}, {25.4, 25.4}, {25.4, 12.7}, false),
      geom::LineSegment({25.4, 25.4}, {0, 25.4}), geom::LineSegment({0, 25.4}, {0, 0})};
  const std::optional<ContourCompensation> got = ControllerLeadOn(d, Compensation::Right, 3.0);
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR(got->entryX, 0.0, 1e-9);
  EXPECT_NEAR(got->entryY, -3.0, 1e-9);
}

// In the controller's mode too, what the tool cannot cut is named and left
// out; the rest keeps its drawn steps and gets its compensation.
TEST(CompensateByController, WhatTheToolCannotCutIsLeftOutWithItsPlace) {
  const struct {
    const char* name;
    const char* hole;
    double kerf;
    const char* log;
  } cases[] = {
      {"smaller than the kerf", "0\nCIRCLE\n8\n1\n10\n10\n20\n10\n40\n1\n", 3.0,
       "**ERROR** Hole at 10.0/10.0 (2 mm) is smaller than the kerf (3 mm): it is left out\n"},
      {"no room for the lead-on", "0\nCIRCLE\n8\n1\n10\n10\n20\n10\n40\n0.15\n", 0.2,
       "**ERROR** Hole at 10.0/10.0 (0.3 mm) leaves the controller no room to take up compensation for the kerf "
       "(0.2 mm): it is left out\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::DxfText text;
    text.Square("1", 0, 0, 90);
    text.Raw(c.hole);
    test::DxfText whole;
    whole.Header({{9, "$INSUNITS"}, {70, "4"}}).Section("ENTITIES").Raw(text.str()).EndSec().Eof();
    std::istringstream input(whole.str());
    test::RecordedReports sinks;
    ReadOptions read;
    read.modern = true;
    Drawing drawing;
    ASSERT_FALSE(HasErrors(ReadDrawing(drawing, input, sinks.reports(), read)));
    Planned planned = OrderContours(drawing, ContourOptions{}, sinks.reports());
    const std::size_t steps = planned.plan.contours.back().endStep - planned.plan.contours.back().firstStep;
    test::RecordedReports kerfSinks;
    const std::vector<double> kerfs(drawing.layerNames.size(), c.kerf);
    const Planned cut = CompensateByController(drawing, std::move(planned.plan), kerfs, kerfSinks.reports());
    EXPECT_TRUE(HasErrors(cut.findings));
    EXPECT_EQ(test::Lf(kerfSinks.log.text()), c.log);
    ASSERT_EQ(cut.plan.contours.size(), 1u);
    ASSERT_EQ(cut.plan.compensation.size(), 1u);
    EXPECT_EQ(cut.plan.compensation[0].side, Compensation::Right);
    EXPECT_EQ(cut.plan.compensation[0].diameter, c.kerf);
    // The outline as drawn: its own steps, not one offset path.
    EXPECT_EQ(cut.plan.steps.size(), steps);
  }
}

}  // namespace
}  // namespace dxfcut
