// SPDX-License-Identifier: MIT
// The plan after the kerf: each closed contour one moved path on the side
// away from the material at any depth, open ones as drawn with one note, and
// a contour the kerf does not fit left out with an error naming it.
#include "path/kerf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "dxf/reader.h"
#include "path/contour_path.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

// A square of side `side` mm at (x, y), drawn counter-clockwise as four LINEs.
void Square(test::DxfText& text, double x, double y, double side) {
  const auto n = [](double v) { return std::to_string(v); };
  text.Line("1", n(x), n(y), n(x + side), n(y))
      .Line("1", n(x + side), n(y), n(x + side), n(y + side))
      .Line("1", n(x + side), n(y + side), n(x), n(y + side))
      .Line("1", n(x), n(y + side), n(x), n(y));
}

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

Cut CutDrawing(const std::string& entities, double kerf) {
  test::DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}}).Section("ENTITIES").Raw(entities).EndSec().Eof();
  std::istringstream input(text.str());
  test::RecordedReports sinks;
  ReadOptions read;
  read.modern = true;
  Cut cut;
  EXPECT_FALSE(HasErrors(ReadDrawing(cut.drawing, input, sinks.reports(), read)));
  Planned planned = OrderContours(cut.drawing, ContourOptions{}, sinks.reports());
  test::RecordedReports kerfSinks;
  const std::vector<double> kerfs(cut.drawing.layerNames.size(), kerf);
  cut.planned = CutToKerf(cut.drawing, std::move(planned.plan), kerfs, kerfSinks.reports());
  cut.log = test::Lf(kerfSinks.log.text());
  return cut;
}

TEST(CutToKerf, OutlinesGoOutwardHolesInwardIslandsOutwardAgain) {
  test::DxfText text;
  Square(text, 0, 0, 90);   // outline
  Square(text, 10, 10, 70);  // hole
  Square(text, 30, 30, 20);  // island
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
  Square(text, -10, -10, 80);  // the border
  for (const double x : {0.0, 40.0}) {
    Square(text, x, 0, 20);       // a part
    Square(text, x + 7, 7, 6);    // its hole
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
  Square(text, 0, 0, 90);
  Square(text, 10, 10, 2);
  const Cut cut = CutDrawing(text.str(), 3.0);
  EXPECT_TRUE(HasErrors(cut.planned.findings));
  EXPECT_EQ(cut.log, "**ERROR** Hole at 11.0/11.0 (2 mm) is smaller than the kerf (3 mm): it is left out\n");
  ASSERT_EQ(cut.planned.plan.contours.size(), 1u);
  EXPECT_EQ(cut.planned.plan.contours[0].depth, 0);
  EXPECT_EQ(cut.planned.plan.contours[0].parent, kNoContour);
  EXPECT_EQ(cut.planned.plan.steps.size(), 1u);
}

}  // namespace
}  // namespace dxfcut
