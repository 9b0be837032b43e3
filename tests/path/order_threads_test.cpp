// SPDX-License-Identifier: MIT
// The stages before planning run in slices on several threads: the plan,
// the drawing they leave and every line they write are the same for any
// number of threads. The drawing is large enough for several slices and
// holds what each stage changes: paths of several segments, polylines with
// their own shapes, records shorter than the join tolerance joined into
// runs, lines and arcs drawn over each other in part.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geom/segment.h"
#include "model/drawing.h"
#include "path/contour_path.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

EntityId Path(Drawing& drawing, std::vector<geom::Segment> segments, std::int32_t sourceKind = kKindLine) {
  const Entity head{.x0 = segments.front().start.x,
                    .y0 = segments.front().start.y,
                    .x1 = segments.back().end.x,
                    .y1 = segments.back().end.y,
                    .layer = 1};
  return AddPath(drawing, head, PathShape{.sourceKind = sourceKind, .closed = false, .segments = std::move(segments)});
}

// A polyline as the classic reading makes it: a record of its own vertices.
EntityId Polyline(Drawing& drawing, const std::vector<geom::Vec>& points) {
  const EntityId id = AddPolyline(drawing, Entity{.x0 = points.front().x,
                                                  .y0 = points.front().y,
                                                  .x1 = points.back().x,
                                                  .y1 = points.back().y,
                                                  .layer = 1});
  for (const geom::Vec p : points) {
    const EntityId vertex = AddLine(drawing, Entity{.x0 = p.x, .y0 = p.y, .layer = 1});
    drawing.PolylineOf(drawing[id]).vertices.push_back(vertex);
  }
  return id;
}

// Cells of 100 mm, each: a square drawn as one path of four segments, a
// triangle as a polyline around a circle, an open curve of records 0.004 mm long between
// two lines, two lines on one line and two arcs on one circle that overlap.
Drawing Cells(int cells) {
  Drawing drawing;
  drawing.mmPerUnit = 1.0;
  for (int c = 0; c < cells; ++c) {
    const double x = (c % 40) * 100.0;
    const double y = (c / 40) * 100.0;
    const geom::Vec a{x, y}, b{x + 30, y}, d{x + 30, y + 30}, e{x, y + 30};
    drawing.main.push_back(Path(drawing, {geom::LineSegment(a, b), geom::LineSegment(b, d), geom::LineSegment(d, e),
                                          geom::LineSegment(e, a)}, kKindPolyline));
    // Turned either way, around a hole: its shape gives the sense and the nesting.
    if (c % 3 == 0)
      drawing.main.push_back(Polyline(drawing, {{x + 40, y}, {x + 50, y + 20}, {x + 60, y}, {x + 40, y}}));
    else
      drawing.main.push_back(Polyline(drawing, {{x + 40, y}, {x + 60, y}, {x + 50, y + 20}, {x + 40, y}}));
    drawing.main.push_back(Path(drawing, {geom::ArcSegment({x + 52, y + 6}, {x + 48, y + 6}, {x + 50, y + 6}, true),
                                          geom::ArcSegment({x + 48, y + 6}, {x + 52, y + 6}, {x + 50, y + 6}, true)},
                                kKindArc));
    geom::Vec at{x + 70, y + 5};
    drawing.main.push_back(Path(drawing, {geom::LineSegment({x + 70, y}, at)}));
    for (int k = 0; k < 5; ++k) {
      const geom::Vec next{at.x + 0.003, at.y + 0.002 * (k % 2 == 0 ? 1 : -1) + 0.001};
      drawing.main.push_back(Path(drawing, {geom::LineSegment(at, next)}));
      at = next;
    }
    drawing.main.push_back(Path(drawing, {geom::LineSegment(at, {at.x, at.y + 10})}));
    drawing.main.push_back(Path(drawing, {geom::LineSegment({x, y + 50}, {x + 20, y + 50})}));
    drawing.main.push_back(Path(drawing, {geom::LineSegment({x + 10, y + 50}, {x + 35, y + 50})}));
    const geom::Vec centre{x + 60, y + 60};
    drawing.main.push_back(Path(drawing, {geom::ArcSegment({x + 70, y + 60}, {x + 60, y + 70}, centre, true)}, kKindArc));
    drawing.main.push_back(Path(drawing, {geom::ArcSegment({x + 67.07, y + 67.07}, {x + 50, y + 60}, centre, true)}, kKindArc));
  }
  return drawing;
}

struct Outcome {
  std::string plan;
  std::string log;
  std::vector<std::string> screen;
  std::size_t problems = 0;
  std::string drawing;
};

std::string Text(const Drawing& drawing, const CuttingPlan& plan) {
  std::string text;
  for (const PlanStep& step : plan.steps) {
    const Entity& e = drawing[step.entity];
    text += std::to_string(step.entity) + (step.reversed ? "r " : " ") + std::to_string(e.x0) + "," +
            std::to_string(e.y0) + "," + std::to_string(e.x1) + "," + std::to_string(e.y1) + "\n";
  }
  for (const PlannedContour& c : plan.contours) {
    text += std::to_string(c.firstStep) + "-" + std::to_string(c.endStep) + " " + std::to_string(c.depth) + " " +
            std::to_string(c.parent) + " " + std::to_string(static_cast<int>(c.side)) + " " +
            std::to_string(static_cast<int>(c.sense)) + "\n";
  }
  return text;
}

Outcome Order(unsigned threads, StartRule rule) {
  Drawing drawing = Cells(1200);
  test::RecordedReports sinks;
  ContourOptions options;
  options.startRule = rule;
  const Planned planned = OrderContours(drawing, options, sinks.reports(), threads);
  Outcome run{.plan = Text(drawing, planned.plan), .log = sinks.log.text(), .screen = sinks.ui.lines,
          .problems = sinks.problems.size(), .drawing = {}};
  for (const EntityId id : drawing.main) {
    const Entity& e = drawing[id];
    run.drawing += std::to_string(id) + " " + std::to_string(e.kind) + " " + std::to_string(e.x0) + "," +
                   std::to_string(e.y0) + "\n";
  }
  return run;
}

TEST(OrderThreads, EveryCountGivesTheSamePlanLinesAndDrawing) {
  const Outcome one = Order(1, StartRule::Nearest);
  // What the drawing is made of reached the plan: each cell's five contours
  // (square, triangle, the curve with its runs, two overlaps trimmed) and its
  // notes of overlaps.
  EXPECT_NE(one.log.find("overlaps another"), std::string::npos);
  EXPECT_EQ(one.problems, 2u * 1200u);
  for (const unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    const Outcome many = Order(threads, StartRule::Nearest);
    EXPECT_EQ(many.plan, one.plan);
    EXPECT_EQ(many.log, one.log);
    EXPECT_EQ(many.screen, one.screen);
    EXPECT_EQ(many.problems, one.problems);
    EXPECT_EQ(many.drawing, one.drawing);
  }
}

// The listing names where a start rule moves each closed contour's start,
// worked out on the slices' threads.
TEST(OrderThreads, TheListingOfAStartRuleIsTheSameForEveryCount) {
  const Outcome one = Order(1, StartRule::LongEdge);
  // The square starts in the middle of its longest edge.
  EXPECT_NE(one.log.find("4 pieces, closed, from 15.0/0.0"), std::string::npos) << one.log.substr(0, 2000);
  const Outcome many = Order(5, StartRule::LongEdge);
  EXPECT_EQ(many.log, one.log);
  EXPECT_EQ(many.screen, one.screen);
  EXPECT_EQ(many.plan, one.plan);
}

}  // namespace
}  // namespace dxfcut
