#include <gtest/gtest.h>

#include <utility>

#include "model/drawing.h"
#include "model/plan.h"

namespace dxfcut {
namespace {

TEST(Drawing, RecordsAreHeadsWithTheirKindsOwnFields) {
  Drawing drawing;
  const EntityId line = AddLine(drawing, {.x0 = 1, .y0 = 2, .x1 = 3, .y1 = 4, .layer = 5});
  const EntityId arc = AddArc(drawing, {.x0 = 6}, {.radius = 7, .cx = 8});
  Insert insert;
  insert.blockName = std::string(1, 'B');  // not = "B": g++ 12 -O2 warns wrongly (-Wrestrict)
  const EntityId placed = AddInsert(drawing, {.x0 = 9}, std::move(insert));
  const EntityId polyline = AddPolyline(drawing);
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
  const EntityId path = AddPath(drawing, {}, {.sourceKind = KindOf(Keyword::Spline), .closed = false, .segments = {}});
  EXPECT_STREQ(EntityName(drawing, drawing[path]), "SPLINE");
}

TEST(Blocks, SameNameKeptLaterFoundAndNamedOnce) {
  Drawing drawing;
  const std::uint32_t older = AddBlock(drawing);
  NameBlockOnce(drawing, older, "DOOR");
  const std::uint32_t newer = AddBlock(drawing);
  NameBlockOnce(drawing, newer, "DOOR");
  NameBlockOnce(drawing, newer, "WINDOW");
  ASSERT_EQ(drawing.blocks.size(), 2u);
  EXPECT_EQ(drawing.blocks[newer].name, "DOOR");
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
  EXPECT_EQ(copy.polylines.size(), 200001u);
  drawing = Drawing{};
  copy = Drawing{};
  EXPECT_TRUE(copy.entities.empty());
  EXPECT_EQ(copy.layerNames, std::vector<std::string>{"0"});
}

TEST(LinePlan, OneOpenContourFromTheFirstStepToTheLast) {
  Drawing drawing;
  const EntityId a = AddLine(drawing, {.x0 = 1, .y0 = 2, .x1 = 3, .y1 = 4, .layerName = 0});
  const EntityId b = AddLine(drawing, {.x0 = 5, .y0 = 6, .x1 = 7, .y1 = 8});
  const CuttingPlan plan = LinePlan(drawing, {{a, true}, {b, true}});
  ASSERT_EQ(plan.contours.size(), 1u);
  const PlannedContour& line = plan.contours[0];
  EXPECT_EQ(line.firstStep, 0u);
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

TEST(KeywordTable, IndicesAreEntityKinds) {
  EXPECT_STREQ(KeywordTable[kKindLine], "LINE");
  EXPECT_STREQ(KeywordTable[kKindArc], "ARC");
  EXPECT_STREQ(KeywordTable[kKindPolyline], "POLYLINE");
  EXPECT_STREQ(KeywordTable[kKindInsert], "INSERT");
  EXPECT_STREQ(KeywordTable[15], "EOF");
}

}  // namespace
}  // namespace dxfcut
