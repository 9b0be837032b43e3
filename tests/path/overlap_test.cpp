// SPDX-License-Identifier: MIT
// An edge drawn twice in part is cut once: the overlap comes off the later
// piece, with one note at its place.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dxf/reader.h"
#include "geom/segment.h"
#include "path/contour_path.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

// The ends of a LINE, kept as text because they go into the DXF input as written. The order x0/y0
// to x1/y1 is the drawing direction, which the case "drawn the other way" turns round.
struct Line {
  const char* x0;
  const char* y0;
  const char* x1;
  const char* y1;
};

// An ARC of radius 10 about the origin, counter-clockwise between angles in degrees.
struct Arc {
  // An end smaller than the start runs through angle 0: 300 to 30 sweeps 90 degrees.
  const char* start;
  const char* end;
};

// Each case goes as DXF text through the reader and the planner, then is checked twice: by the
// length left to cut and by the notes logged. For "partly over the end", 100 and 80 mm are drawn,
// 50 mm of them shared, so 130 mm remain, and the note stands at the middle of the shared stretch,
// X 75.
TEST(Overlap, CollinearPiecesAreCutOnce) {
  const struct {
    const char* name;
    std::vector<Line> lines;
    double cut;                  // mm along every step of the plan
    std::vector<std::string> notes;  // of the run log
    // Last and defaulted, so that cases of lines alone can leave it out.
    std::vector<Arc> arcs = {};
  } cases[] = {
      {"apart, end to end", {{"0", "0", "50", "0"}, {"50", "0", "80", "0"}}, 80, {}},
      {"partly over the end", {{"0", "0", "100", "0"}, {"50", "0", "130", "0"}}, 130,
       {"Note: LINE overlaps another by 50.0 mm at 75.0/0.0: the overlap is cut once"}},
      {"drawn the other way", {{"0", "0", "100", "0"}, {"130", "0", "50", "0"}}, 130,
       {"Note: LINE overlaps another by 50.0 mm at 75.0/0.0: the overlap is cut once"}},
      {"wholly on the other", {{"0", "0", "100", "0"}, {"20", "0", "60", "0"}}, 100,
       {"Note: LINE overlaps another by 40.0 mm at 40.0/0.0: the overlap is cut once"}},
      {"out on both sides", {{"20", "0", "60", "0"}, {"0", "0", "100", "0"}}, 100,
       {"Note: LINE overlaps another by 40.0 mm at 40.0/0.0: the overlap is cut once"}},
      {"slanted", {{"0", "0", "30", "40"}, {"15", "20", "45", "60"}}, 75,
       {"Note: LINE overlaps another by 25.0 mm at 22.5/30.0: the overlap is cut once"}},
      {"parallel, 1 mm apart", {{"0", "0", "100", "0"}, {"50", "1", "130", "1"}}, 180, {}},
      {"an exact copy, for the planner", {{"0", "0", "100", "0"}, {"100", "0", "0", "0"}}, 100,
       {"Note: LINE drawn twice at 100.0/0.0: cut once"}},
      // 135 degrees of a 10 mm circle are 23.56 mm, 45 of them 7.85.
      {"arcs on one circle", {}, 10 * std::numbers::pi * 135 / 180,
       {"Note: ARC overlaps another by 7.9 mm at 3.8/9.2: the overlap is cut once"}, {{"0", "90"}, {"45", "135"}}},
      {"arcs across angle 0", {}, 10 * std::numbers::pi * 120 / 180,
       {"Note: ARC overlaps another by 5.2 mm at 9.7/2.6: the overlap is cut once"}, {{"300", "30"}, {"0", "60"}}},
      {"arcs end to end on one circle", {}, 10 * std::numbers::pi * 180 / 180, {}, {{"0", "90"}, {"90", "180"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::DxfText text;
    // $INSUNITS 4 means millimetres, so the numbers in the cases are the lengths expected back.
    text.Header({{9, "$INSUNITS"}, {70, "4"}}).Section("ENTITIES");
    // Pieces are written in the order of the case, which settles which of two is the later one.
    for (const Line& line : c.lines) text.Line("1", line.x0, line.y0, line.x1, line.y1);
    for (const Arc& arc : c.arcs) text.Arc("1", "0", "0", "10", arc.start, arc.end);
    text.EndSec().Eof();
    std::istringstream input(text.str());
    test::RecordedReports sinks;
    ReadOptions read;
    read.modern = true;
    Drawing drawing;
    ASSERT_FALSE(HasErrors(ReadDrawing(drawing, input, sinks.reports(), read)));
    const Planned planned = OrderContours(drawing, ContourOptions{}, sinks.reports());
    // Summed over the segments of the planned steps, not over the entities drawn, so a stretch
    // planned twice would show as extra length.
    double cut = 0;
    for (const PlanStep& step : planned.plan.steps) {
      for (const geom::Segment& segment : drawing.PathOf(drawing[step.entity]).segments) {
        cut += geom::SegmentLength(segment);
      }
    }
    EXPECT_NEAR(cut, c.cut, 1e-9);
    std::vector<std::string> notes;
    std::istringstream log(test::Lf(sinks.log.text()));
    for (std::string line; std::getline(log, line);) {
      // Other log lines are passed over.
      if (line.starts_with("Note: ")) notes.push_back(line);
    }
    // Compares text, count and order, so a case with an empty list fails on any note.
    EXPECT_EQ(notes, c.notes);
  }
}

}  // namespace
}  // namespace dxfcut
