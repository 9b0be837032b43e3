// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "model/drawing.h"
#include "model/plan.h"

namespace dxfcut {
namespace {

// Exercises the drawing's record store, the lookup of blocks by name, the plan made from a plain
// list of steps, and the keyword table. Drawings are built in memory: an Add function returns an
// EntityId, indexing the drawing with it gives the common head, and ArcOf, InsertOf, PolylineOf or
// PathOf lead from that head to the fields of its own kind. Records refer to one another by id, so
// the checks on splitting, copying and deep nesting all rest on ids and ranges instead of owned
// children.
TEST(Drawing, RecordsAreHeadsWithTheirKindsOwnFields) {
  Drawing drawing;
  const EntityId line = AddLine(drawing, {.x0 = 1, .y0 = 2, .x1 = 3, .y1 = 4, .layer = 5});
  const EntityId arc = AddArc(drawing, {.x0 = 6}, {.radius = 7, .cx = 8});
  Insert insert;
  insert.blockName = std::string(1, 'B');  // not = "B": g++ 12 -O2 warns wrongly (-Wrestrict)
  const EntityId placed = AddInsert(drawing, {.x0 = 9}, std::move(insert));
  const EntityId polyline = AddPolyline(drawing);
  // The polyline lists ids, so its two vertices remain ordinary records and are part of the four
  // counted below.
  drawing.PolylineOf(drawing[polyline]).vertices = {line, arc};
  ASSERT_EQ(drawing.entities.size(), 4u);
  EXPECT_EQ(drawing[line].kind, kKindLine);
  EXPECT_EQ(drawing[line].layer, 5u);
  EXPECT_EQ(drawing[arc].kind, kKindArc);
  EXPECT_EQ(drawing[arc].x0, 6.0);
  EXPECT_EQ(drawing.ArcOf(drawing[arc]).radius, 7.0);
  EXPECT_EQ(drawing.ArcOf(drawing[arc]).cx, 8.0);
  EXPECT_EQ(drawing.InsertOf(drawing[placed]).blockName, "B");
  EXPECT_EQ(drawing.PolylineOf(drawing[polyline]).vertices, (std::vector<EntityId>{line, arc}));
  // New records join no container until the caller puts them there.
  EXPECT_TRUE(drawing.main.empty());
  EXPECT_STREQ(EntityName(drawing, drawing[placed]), "INSERT");
  // A path is named after the kind it was made from, here SPLINE, through its sourceKind.
  const EntityId path = AddPath(drawing, {}, {.sourceKind = KindOf(Keyword::Spline), .closed = false, .segments = {}});
  EXPECT_STREQ(EntityName(drawing, drawing[path]), "SPLINE");
}

// The x of each segment's start, as the path's view lists them.
std::vector<double> Starts(const PathView& path) {
  std::vector<double> starts;
  for (const geom::Segment& segment : path.segments) starts.push_back(segment.start.x);
  return starts;
}

TEST(DrawingPaths, EachPathIsItsOwnRunOfTheSharedSegments) {
  Drawing drawing;
  const auto line = [](double x) { return geom::LineSegment({x, 0}, {x + 1, 0}); };
  const EntityId first =
      AddPath(drawing, {}, {.sourceKind = kKindLine, .closed = true, .segments = {line(1), line(2), line(3)}});
  const EntityId second = AddPath(drawing, {}, {.sourceKind = kKindArc, .closed = false, .segments = {line(7)}});
  EXPECT_EQ(Starts(drawing.PathOf(drawing[first])), (std::vector<double>{1, 2, 3}));
  EXPECT_TRUE(drawing.PathOf(drawing[first]).closed);
  EXPECT_EQ(Starts(drawing.PathOf(drawing[second])), (std::vector<double>{7}));
  EXPECT_EQ(drawing.PathOf(drawing[second]).sourceKind, kKindArc);

  // Split: the third segment becomes a path of its own, the first keeps one.
  const EntityId third = AddPathOver(drawing, {}, kKindLine, drawing.paths[drawing[first].detail].first + 2, 1);
  // The new path was laid over the third segment before this cut. Afterwards the second segment, x
  // 2, belongs to no path but stays in the vector, so the count is still 3 + 1 = 4.
  KeepFirstSegments(drawing, drawing[first], 1);
  EXPECT_EQ(Starts(drawing.PathOf(drawing[first])), (std::vector<double>{1}));
  EXPECT_EQ(Starts(drawing.PathOf(drawing[third])), (std::vector<double>{3}));
  // The first path was closed, but a path laid over a part of it starts out open.
  EXPECT_FALSE(drawing.PathOf(drawing[third]).closed);
  EXPECT_EQ(drawing.pathSegments.size(), 4u);  // nothing copied

  // An edit changes that path alone.
  drawing.PathOf(drawing[third]).segments[0] = line(30);
  EXPECT_EQ(Starts(drawing.PathOf(drawing[third])), (std::vector<double>{30}));
  EXPECT_EQ(Starts(drawing.PathOf(drawing[second])), (std::vector<double>{7}));

  // A path made of the drawing's own segments, whichever way the vector grows.
  for (int i = 0; i < 40; ++i) {
    // The view refers to the vector that AddPath appends to, so it is taken afresh each round: the
    // append before may have moved the segments. Forty rounds grow the vector from 4 segments to
    // 44, which with the usual geometric growth covers appends with and without reallocation.
    const PathView original = std::as_const(drawing).PathOf(drawing[second]);
    const EntityId copy = AddPath(drawing, {}, kKindLine, false, original.segments);
    ASSERT_EQ(Starts(drawing.PathOf(drawing[copy])), (std::vector<double>{7})) << i;
  }
}

// A block keeps the first name it is given, so WINDOW does not replace DOOR and cannot be found.
// Two blocks may share a name, and the lookup then returns the later one. Case matters.
TEST(Blocks, SameNameKeptLaterFoundAndNamedOnce) {
  Drawing drawing;
  const std::uint32_t older = AddBlock(drawing);
  NameBlockOnce(drawing, older, "DOOR");
  const std::uint32_t newer = AddBlock(drawing);
  NameBlockOnce(drawing, newer, "DOOR");
  NameBlockOnce(drawing, newer, "WINDOW");
  ASSERT_EQ(drawing.blocks.size(), 2u);
  EXPECT_EQ(drawing.blocks[newer].name, "DOOR");
  // Compared by address, because both blocks are called DOOR and the name could not tell them
  // apart.
  EXPECT_EQ(FindBlock(drawing, "DOOR"), &drawing.blocks[newer]);
  EXPECT_EQ(FindBlock(drawing, "WINDOW"), nullptr);
  EXPECT_EQ(FindBlock(drawing, "door"), nullptr);
}

TEST(Drawing, DeepPolylineNestingGoesAwayFlat) {
  // A polyline inside a polyline inside ...: deep enough to overflow a
  // recursive release.
  Drawing drawing;
  EntityId outer = AddPolyline(drawing);
  drawing.main.push_back(outer);
  for (int i = 0; i < 200000; ++i) {
    const EntityId inner = AddPolyline(drawing);
    drawing.PolylineOf(drawing[outer]).vertices.push_back(inner);
    outer = inner;
  }
  Drawing copy = drawing;
  // The outermost polyline and the 200000 nested in it.
  EXPECT_EQ(copy.polylines.size(), 200001u);
  drawing = Drawing{};
  copy = Drawing{};
  EXPECT_TRUE(copy.entities.empty());
  // A fresh drawing is not quite empty: layer "0" exists from the start.
  EXPECT_EQ(copy.layerNames, std::vector<std::string>{"0"});
}

TEST(LinePlan, OneOpenContourFromTheFirstStepToTheLast) {
  Drawing drawing;
  const EntityId a = AddLine(drawing, {.x0 = 1, .y0 = 2, .x1 = 3, .y1 = 4, .layerName = 0});
  const EntityId b = AddLine(drawing, {.x0 = 5, .y0 = 6, .x1 = 7, .y1 = 8});
  // Both steps run backwards, a from 3/4 to 1/2 and b from 7/8 to 5/6. The contour therefore
  // starts at 3/4 and the plan ends at 5/6, and the jump from 1/2 to 7/8 does not split the
  // contour.
  const CuttingPlan plan = LinePlan(drawing, {{a, true}, {b, true}});
  ASSERT_EQ(plan.contours.size(), 1u);
  const PlannedContour& line = plan.contours[0];
  EXPECT_EQ(line.firstStep, 0u);
  // One past the last step, so the steps are the half-open range 0 to 2.
  EXPECT_EQ(line.endStep, 2u);
  EXPECT_FALSE(line.closed);
  EXPECT_EQ(line.side, ContourSide::Open);
  EXPECT_EQ(line.parent, kNoContour);
  EXPECT_EQ(line.startX, 3.0);
  EXPECT_EQ(line.startY, 4.0);
  EXPECT_EQ(plan.endX, 5.0);
  EXPECT_EQ(plan.endY, 6.0);
  EXPECT_TRUE(LinePlan(drawing, {}).contours.empty());
}

// An entity's kind is used directly as the row of this table, so moving a row would change the
// names of kinds.
TEST(KeywordTable, IndicesAreEntityKinds) {
  EXPECT_STREQ(KeywordTable[kKindLine], "LINE");
  EXPECT_STREQ(KeywordTable[kKindArc], "ARC");
  EXPECT_STREQ(KeywordTable[kKindPolyline], "POLYLINE");
  EXPECT_STREQ(KeywordTable[kKindInsert], "INSERT");
  EXPECT_STREQ(KeywordTable[15], "EOF");
}

}  // namespace
}  // namespace dxfcut
