// SPDX-License-Identifier: MIT
#include "moves/figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "log/reports.h"
#include "moves/walk.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

// A feed of 1e-300 once estimated "about -8 s": the time had overflowed.
TEST(FiguresText, TimeIsNeverNegative) {
  const struct {
    double minutes;
    const char* time;
  } cases[] = {
      {0.0, "about 0 s"},
      {62.0 / 60.0, "about 1 min 2 s"},
      {1e300, "about 277777777777 h 46 min 40 s"},
      {std::numeric_limits<double>::infinity(), "about 277777777777 h 46 min 40 s"},
      {std::numeric_limits<double>::quiet_NaN(), "about 0 s"},
      {-1.0, "about 0 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    ProgramFigures figures;
    figures.minutes = c.minutes;
    const std::string text = FiguresText(figures);
    EXPECT_EQ(text.substr(text.find("about")), c.time);
  }
}

// A 20 mm square from 30/40, a 4 mm tab on its first side from 38 to 42,
// cut in two passes to -3 with the tab's top at -2.5. By hand, in seconds:
//   travel from the origin, 50 mm at 3000 mm/min            1
//   the spindle's wait                                     4
//   down from 5 to -2 at the plunge feed of 60 mm/min      7
//   the pierce delay                                       1.5
//   the first pass, 80 mm at 600 mm/min (-2 is above the tab's top)  8
//   down to -3, 1 mm at 60                                 1
//   the second pass, 80 mm at 600, over the tab at -2.5    8
//     up 0.5 mm at the Z rate of 300, down again at 60     0.1 + 0.5
//   up from -3 to 5 at 300                                 1.6
// 32.7 s in all; 160 mm cut, 50 mm travelled, one tab.
TEST(FiguresSink, CountsPassesZMovesDwellsAndTabs) {
  Drawing drawing;
  CuttingPlan plan;
  const auto line = [&](double x0, double y0, double x1, double y1, bool tab) {
    Entity e;
    e.x0 = x0;
    e.y0 = y0;
    e.x1 = x1;
    e.y1 = y1;
    plan.steps.push_back({AddLine(drawing, e), false, tab});
  };
  line(30, 40, 38, 40, false);
  line(38, 40, 42, 40, true);
  line(42, 40, 50, 40, false);
  line(50, 40, 50, 60, false);
  line(50, 60, 30, 60, false);
  line(30, 60, 30, 40, false);
  PlannedContour square;
  square.endStep = 6;
  square.closed = true;
  square.side = ContourSide::Outline;
  square.startX = 30;
  square.startY = 40;
  plan.contours.push_back(square);
  plan.endX = 30;
  plan.endY = 40;

  WalkOptions options;
  options.decimals = 3;
  options.layers = {WalkLayer{false, 600.0}};
  options.modalFeed = true;
  options.arcsFromTool = true;
  options.toolEvents = true;
  options.pierceDelay = 1.5;
  options.onWait = 4;
  options.heights = true;
  options.safeZ = 5;
  options.cutZ = -3;
  options.depthPerPass = 2;
  options.tabZ = -2.5;
  FiguresSink sink(3000, ZTimes{.safeZ = 5, .plungeFeed = 60, .zRate = 300});
  test::RecordedReports sinks;
  WalkMoves(drawing, plan, sink, sinks.reports(), options);

  const ProgramFigures& figures = sink.figures();
  EXPECT_NEAR(figures.minutes * 60, 32.7, 1e-9);
  EXPECT_NEAR(figures.cutLength, 160, 1e-9);
  EXPECT_NEAR(figures.travelLength, 50, 1e-9);
  EXPECT_NEAR(figures.dwellSeconds, 5.5, 1e-12);
  EXPECT_EQ(figures.tabs, 1u);
  EXPECT_EQ(FiguresText(figures), "Contours: 1, 1 tab; cutting 160.0 mm, travel 50.0 mm; about 33 s");
}

// A 20 mm square from 30/43 with a 3 mm lead-in square onto it from 30/40
// and a 2 mm lead-out off it to 28/43, cut in two passes to -3; the off
// lines stop the spindle, so it starts and waits again for the second pass.
// By hand, in seconds:
//   travel from the origin to the lead-in's start, 50 mm at 3000 mm/min   1
//   the spindle's wait                                                   4
//   down from 5 to -2 at the plunge feed of 60 mm/min                    7
//   the pierce delay                                                     1.5
//   the first pass: lead-in 3, square 80, lead-out 2 mm at 600 mm/min    8.5
//   up from -2 to 5 at the Z rate of 300 mm/min                          1.4
//   travel back from 28/43 to 30/40, sqrt(13) mm at 3000                 0.0721110
//   the spindle's wait again                                             4
//   down from 5 to -3 at 60                                              8
//   the pierce delay                                                     1.5
//   the second pass, 85 mm at 600                                        8.5
//   up from -3 to 5 at 300                                               1.6
// 47.0721110 s in all; 170 mm cut, 53.6055513 mm travelled.
TEST(FiguresSink, CountsLeadsDwellsPassesAndZMovesTogether) {
  Drawing drawing;
  CuttingPlan plan;
  const auto line = [&](double x0, double y0, double x1, double y1) {
    Entity e;
    e.x0 = x0;
    e.y0 = y0;
    e.x1 = x1;
    e.y1 = y1;
    const EntityId id = AddLine(drawing, e);
    plan.steps.push_back({id, false, false});
    return id;
  };
  PlannedContour square;
  square.leadIn = line(30, 40, 30, 43);
  line(30, 43, 50, 43);
  line(50, 43, 50, 63);
  line(50, 63, 30, 63);
  line(30, 63, 30, 43);
  square.leadOut = line(30, 43, 28, 43);
  square.endStep = 6;
  square.closed = true;
  square.side = ContourSide::Outline;
  square.startX = 30;
  square.startY = 40;
  plan.contours.push_back(square);
  plan.endX = 28;
  plan.endY = 43;

  WalkOptions options;
  options.decimals = 3;
  options.layers = {WalkLayer{false, 600.0}};
  options.modalFeed = true;
  options.arcsFromTool = true;
  options.toolEvents = true;
  options.pierceDelay = 1.5;
  options.onWait = 4;
  options.heights = true;
  options.safeZ = 5;
  options.cutZ = -3;
  options.depthPerPass = 2;
  FiguresSink sink(3000, ZTimes{.safeZ = 5, .plungeFeed = 60, .zRate = 300});
  test::RecordedReports sinks;
  WalkMoves(drawing, plan, sink, sinks.reports(), options);

  const ProgramFigures& figures = sink.figures();
  EXPECT_NEAR(figures.minutes * 60, 47.0721110, 1e-6);
  EXPECT_NEAR(figures.cutLength, 170, 1e-9);
  EXPECT_NEAR(figures.travelLength, 53.6055513, 1e-6);
  EXPECT_NEAR(figures.dwellSeconds, 11, 1e-12);
  EXPECT_EQ(figures.moveLines, 12u);  // the six cuts of each pass
  EXPECT_EQ(FiguresText(figures), "Contours: 1; cutting 170.0 mm, travel 53.6 mm; about 47 s");
}

}  // namespace
}  // namespace dxfcut
