// SPDX-License-Identifier: MIT
// What the plan of separate contours keeps: for every contour its pieces,
// closed or open, depth, parent, side and sense, checked on drawings whose
// nesting is plain to see.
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

struct Planning {
  Drawing drawing;
  CuttingPlan plan;
};

Planning Plan(const std::string& entities, Direction direction) {
  test::DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}}).Section("ENTITIES").Raw(entities).EndSec().Eof();
  std::istringstream input(text.str());
  test::RecordedReports sinks;
  ReadOptions read;
  read.modern = true;
  Planning planning;
  EXPECT_FALSE(HasErrors(ReadDrawing(planning.drawing, input, sinks.reports(), read)));
  ContourOptions options;
  options.direction = direction;
  Planned planned = OrderContours(planning.drawing, options, sinks.reports());
  EXPECT_FALSE(HasErrors(planned.findings));
  planning.plan = std::move(planned.plan);
  return planning;
}

// An outline around a hole around an island, and an open slot beside them.
std::string Nested() {
  test::DxfText text;
  text.Square("1", 0, 0, 90);
  text.Square("1", 10, 10, 70);
  text.Square("1", 30, 30, 20);
  text.Line("1", "100", "0", "100", "50");
  return text.str();
}

std::uint32_t IndexOf(const CuttingPlan& plan, const PlannedContour* contour) {
  return static_cast<std::uint32_t>(contour - plan.contours.data());
}

TEST(ContourPlan, KeepsNestingSideAndParent) {
  const Planning planning = Plan(Nested(), Direction::AsDrawn);
  const CuttingPlan& plan = planning.plan;
  ASSERT_EQ(plan.contours.size(), 4u);
  const PlannedContour* outline = nullptr;
  const PlannedContour* hole = nullptr;
  const PlannedContour* island = nullptr;
  const PlannedContour* slot = nullptr;
  for (const PlannedContour& contour : plan.contours) {
    if (!contour.closed) slot = &contour;
    else if (contour.depth == 0) outline = &contour;
    else if (contour.depth == 1) hole = &contour;
    else if (contour.depth == 2) island = &contour;
  }
  ASSERT_TRUE(outline && hole && island && slot);
  EXPECT_EQ(outline->side, ContourSide::Outline);
  EXPECT_EQ(hole->side, ContourSide::Hole);
  EXPECT_EQ(island->side, ContourSide::Outline);
  EXPECT_EQ(slot->side, ContourSide::Open);
  EXPECT_EQ(outline->parent, kNoContour);
  EXPECT_EQ(hole->parent, IndexOf(plan, outline));
  EXPECT_EQ(island->parent, IndexOf(plan, hole));
  EXPECT_EQ(slot->parent, kNoContour);
  EXPECT_EQ(slot->sense, Sense::None);
  // Inner contours are cut before the contours around them.
  EXPECT_LT(IndexOf(plan, island), IndexOf(plan, hole));
  EXPECT_LT(IndexOf(plan, hole), IndexOf(plan, outline));
  // Every entity of the main program once, in the steps of some contour.
  std::vector<EntityId> cut;
  for (const PlannedContour& contour : plan.contours) {
    EXPECT_EQ(contour.endStep - contour.firstStep, contour.closed ? 4u : 1u);
    EXPECT_EQ(contour.layerName, 1u);  // layer "1", the first name after "0"
    for (std::uint32_t s = contour.firstStep; s < contour.endStep; ++s) cut.push_back(plan.steps[s].entity);
  }
  std::vector<EntityId> main = planning.drawing.main;
  std::sort(cut.begin(), cut.end());
  std::sort(main.begin(), main.end());
  EXPECT_EQ(cut, main);
  EXPECT_EQ(plan.steps.size(), 13u);
}

// An INSERT left in the main program (its block missing) is no piece: it
// is neither cut nor noted, and the pieces around it plan as without it.
TEST(ContourPlan, AnInsertLeftInTheMainProgramIsNoPiece) {
  test::DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}}).Section("ENTITIES").Square("1", 0, 0, 20);
  text.Insert("MISSING").Raw("8\n1\n10\n50\n20\n60\n").Line("1", "30", "0", "40", "0").EndSec().Eof();
  std::istringstream input(text.str());
  test::RecordedReports sinks;
  ReadOptions read;
  read.modern = true;
  Drawing drawing;
  ASSERT_FALSE(HasErrors(ReadDrawing(drawing, input, sinks.reports(), read)));
  ASSERT_EQ(drawing.main.size(), 6u);
  const EntityId insert = drawing.main[4];
  ASSERT_EQ(drawing[insert].kind, kKindInsert);
  const Planned planned = OrderContours(drawing, ContourOptions{}, sinks.reports());
  EXPECT_EQ(planned.plan.contours.size(), 2u);
  EXPECT_EQ(planned.plan.steps.size(), 5u);
  for (const PlanStep& step : planned.plan.steps) EXPECT_NE(step.entity, insert);
  EXPECT_EQ(sinks.log.text().find("INSERT"), std::string::npos) << sinks.log.text();
  EXPECT_TRUE(sinks.problems.empty());
}

// An engraved layer is planned first, as an operation of its own; the main
// program is all of the drawing again afterwards, in drawing order.
TEST(ContourPlan, AnEngravedLayerComesFirstAndTheMainProgramStaysWhole) {
  test::DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}}).Section("ENTITIES").Square("1", 0, 0, 20);
  text.Line("2", "30", "0", "40", "0").EndSec().Eof();
  std::istringstream input(text.str());
  test::RecordedReports sinks;
  ReadOptions read;
  read.modern = true;
  Drawing drawing;
  ASSERT_FALSE(HasErrors(ReadDrawing(drawing, input, sinks.reports(), read)));
  const std::vector<EntityId> main = drawing.main;
  ASSERT_EQ(drawing.layerNames.size(), 3u);  // "0", "1", "2"
  ContourOptions options;
  options.engraveLayers = {0, 0, 1};
  const Planned planned = OrderContours(drawing, options, sinks.reports());
  EXPECT_EQ(drawing.main, main);
  ASSERT_EQ(planned.plan.contours.size(), 2u);
  EXPECT_EQ(planned.plan.contours[0].layerName, 2u);
  EXPECT_EQ(planned.plan.contours[1].layerName, 1u);
}

TEST(ContourPlan, SenseFollowsTheDirection) {
  const struct {
    Direction direction;
    Sense outline;
    Sense hole;
  } cases[] = {
      {Direction::AsDrawn, Sense::CounterClockwise, Sense::CounterClockwise},
      {Direction::Cw, Sense::Clockwise, Sense::Clockwise},
      {Direction::Climb, Sense::Clockwise, Sense::CounterClockwise},
      {Direction::Conventional, Sense::CounterClockwise, Sense::Clockwise},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    const Planning planning = Plan(Nested(), c.direction);
    for (const PlannedContour& contour : planning.plan.contours) {
      if (!contour.closed) continue;
      EXPECT_EQ(contour.sense, contour.side == ContourSide::Hole ? c.hole : c.outline) << contour.depth;
    }
  }
}

}  // namespace
}  // namespace dxfcut
