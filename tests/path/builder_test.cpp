// SPDX-License-Identifier: MIT
#include "path/builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "log/run_log.h"
#include "log/text_out.h"
#include "path_drawing.h"
#include "support/fixture.h"
#include "support/recording_ui.h"

namespace dxfcut {
namespace {

using test::CrLf;

using test::Ent;

// Checks how loose entities are chained into one cutting line: from where the tool stands the
// nearest end comes next, an entity is reversed when its far end is the nearer one, and gaps and
// close calls are reported. A table of cases goes through both builders, which have to agree on
// order, texts and findings. Further tests follow the tool's end position, the buffering of the
// run log and the bounds of a gap. ListPathEntity is also called directly, since it writes the
// listing line and the gap report to both outputs and returns the findings.
constexpr std::int32_t L = kKindLine;
constexpr std::int32_t A = kKindArc;
constexpr std::int32_t P = kKindPolyline;

const std::string kHeading = "Sorted cutting line follows:";

struct BuildCase {
  const char* name;
  // Each is a kind, then the start and the end point; its position here is the index that chain
  // uses.
  std::vector<Ent> entities;
  std::string chain;                // list indices in path order, r = reversed
  std::vector<std::string> screen;  // after the heading
  std::string runLog;               // LF here; checked as CR LF
  // Says whether the findings hold an error. Gaps and ambiguous places count as errors even though
  // the line is completed.
  bool error;
};

// By name: GoogleTest would otherwise print the record's bytes, padding
// included, which memcheck reports as uninitialised.
void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.name; }

// Distance is |dx| + |dy| from the tool to either end of an entity; the smallest wins, and one of
// 99999 or more is out of reach. In EqualDistancesKeepEarlierEntityAndStartPoint the tool stands
// at 20/5 before the last line. That line's start 10/0 is 10 + 5 = 15 away and its end 30/0 is 15
// as well, so the start is kept and a gap of 15mm reported.
const std::vector<BuildCase>& BuildCases() {
  // A place is ambiguous when the winner pushed out an earlier best that was less than 0.2 away,
  // so the order of the list matters. Candidates at 0.1 and then 0 leave a runner-up of 0.1 and a
  // report. At 0 and then 0.1 there is none, because 0.1 was never the best. A faster search has
  // to reproduce this order, not just find the nearest end.
  static const std::vector<BuildCase> cases = {
      {"EmptyDrawing", {}, "", {}, "", false},
      {"FirstPlaceIsNeverAmbiguous",
       // B displaces A's start 0.1 from the origin; at the first place that
       // is not reported.
       {{L, 0.1, 0, 0.1, 300}, {L, 0, 0, 0, 300}},
       "1 0r",
       {"LINE 0/0 to 0/300", "LINE 0/300 to 0/0"},
       "LINE 0/0 to 0/300\nLINE 0/300 to 0/0\n",
       false},
      {"FirstPlaceFarFromOriginHasNoGap",
       {{A, 5010, 7000, 5000, 7000}},
       "0r",
       {"ARC 5000/7000 to 5010/7000"},
       "ARC 5000/7000 to 5010/7000\n",
       false},
      {"NothingBelowLimitAtPlaceZero",
       {{L, 99999, 0, 0, 99999}},
       "",
       {"**ERROR** Unable to complete cutting line"},
       "Drawing entity 0 not found\n",
       true},
      {"NothingBelowLimitAfterFirstPlace",
       {{L, 0, 0, 10, 0}, {L, 10, 99999, 100009, 0}},
       "0",
       {"LINE 0/0 to 10/0", "**ERROR** Unable to complete cutting line"},
       "LINE 0/0 to 10/0\nDrawing entity 1 not found\n",
       true},
      {"JustBelowLimitIsReached",
       {{L, 0, 0, 10, 0}, {L, 10, 99998.5, 20, 99998.5}},
       "0 1",
       {"LINE 0/0 to 10/0", "**ERROR** Discontinuity 99998.5mm", "LINE 10/99999 to 20/99999"},
       "LINE 0/0 to 10/0\n **ERROR** Discontinuity 99998.5mm\nLINE 10/99999 to 20/99999\n",
       true},
      {"EqualDistancesKeepEarlierEntityAndStartPoint",
       // B and C both start at the tool: B, met first, wins without touching
       // the runner-up. C's start and end are then equally far: start wins.
       {{L, 0, 0, 10, 0}, {L, 10, 0, 20, 5}, {L, 10, 0, 30, 0}},
       "0 1 2",
       {"LINE 0/0 to 10/0", "LINE 10/0 to 20/5", "**ERROR** Discontinuity 15mm", "LINE 10/0 to 30/0"},
       "LINE 0/0 to 10/0\nLINE 10/0 to 20/5\n **ERROR** Discontinuity 15mm\nLINE 10/0 to 30/0\n",
       true},
      {"ClosedEntityEnteredAtStart",
       {{L, 0, 0, 10, 0}, {P, 10, 0, 10, 0}},
       "0 1",
       {"LINE 0/0 to 10/0", "POLYLINE 10/0 to 10/0"},
       "LINE 0/0 to 10/0\nPOLYLINE 10/0 to 10/0\n",
       false},
      {"NearCandidateDisplacedByExactOneIsAmbiguous",
       // B at 0.1 from the tool, then C on it.
       {{L, 0, 0, 10, 0}, {L, 10.1, 0, 10.1, 50}, {L, 10, 0, 10.1, 50}},
       "0 2 1r",
       {"LINE 0/0 to 10/0", "**ERROR** Ambiguous vertex", "LINE 10/0 to 10/50", "LINE 10/50 to 10/0"},
       "LINE 0/0 to 10/0\nJuction is too close to another: cutting line is ambiguous\n"
       "LINE 10/0 to 10/50\nLINE 10/50 to 10/0\n",
       true},
      {"ExactCandidateBeforeNearOneIsNotAmbiguous",
       {{L, 0, 0, 10, 0}, {L, 10, 0, 10.1, 50}, {L, 10.1, 0, 10.1, 50}},
       "0 1 2r",
       {"LINE 0/0 to 10/0", "LINE 10/0 to 10/50", "LINE 10/50 to 10/0"},
       "LINE 0/0 to 10/0\nLINE 10/0 to 10/50\nLINE 10/50 to 10/0\n",
       false},
      {"OwnStartDisplacedByOwnEndIsAmbiguous",
       {{L, 0, 0, 10, 0}, {L, 10.15, 0, 10, 0}},
       "0 1r",
       {"LINE 0/0 to 10/0", "**ERROR** Ambiguous vertex", "LINE 10/0 to 10/0"},
       "LINE 0/0 to 10/0\nJuction is too close to another: cutting line is ambiguous\nLINE 10/0 to 10/0\n",
       true},
      {"OwnStartOnToolEndNearIsNotAmbiguous",
       {{L, 0, 0, 10, 0}, {L, 10, 0, 10.15, 0}},
       "0 1",
       {"LINE 0/0 to 10/0", "LINE 10/0 to 10/0"},
       "LINE 0/0 to 10/0\nLINE 10/0 to 10/0\n",
       false},
      {"DisplacedAtPointTwoIsNotAmbiguous",
       // A runner-up of exactly 0.2 (the double) passes; the tool sits at the
       // origin after the closed first entity.
       {{L, 0, 0, 0, 0}, {L, 0.2, 0, 5, 0}, {L, 0, 0, 0, 5}},
       "0 2 1",
       {"LINE 0/0 to 0/0", "LINE 0/0 to 0/5", "**ERROR** Discontinuity 5.2mm", "LINE 0/0 to 5/0"},
       "LINE 0/0 to 0/0\nLINE 0/0 to 0/5\n **ERROR** Discontinuity 5.2mm\nLINE 0/0 to 5/0\n",
       true},
      {"RunnerUpIsDisplacedBestNotSecondNearest",
       // From (10,0): B start 5, C start 0.1 (runner-up 5), D start 0 (runner-up
       // 0.1): ambiguous.
       {{L, 0, 0, 10, 0}, {L, 15, 0, 15, 9}, {L, 10.1, 0, 10.1, 9}, {L, 10, 0, 10, 9}},
       "0 3 2r 1",
       {"LINE 0/0 to 10/0", "**ERROR** Ambiguous vertex", "LINE 10/0 to 10/9", "LINE 10/9 to 10/0",
        "**ERROR** Discontinuity 4.9mm", "LINE 15/0 to 15/9"},
       "LINE 0/0 to 10/0\nJuction is too close to another: cutting line is ambiguous\n"
       "LINE 10/0 to 10/9\nLINE 10/9 to 10/0\n **ERROR** Discontinuity 4.9mm\nLINE 15/0 to 15/9\n",
       true},
      {"NearCandidateAfterBestLeavesRunnerUp",
       // C (0.1) comes after the exact D and is not nearer than it: no report.
       {{L, 0, 0, 10, 0}, {L, 15, 0, 15, 9}, {L, 10, 0, 10, 9}, {L, 10.1, 0, 10.1, 9}},
       "0 2 3r 1",
       {"LINE 0/0 to 10/0", "LINE 10/0 to 10/9", "LINE 10/9 to 10/0", "**ERROR** Discontinuity 4.9mm",
        "LINE 15/0 to 15/9"},
       "LINE 0/0 to 10/0\nLINE 10/0 to 10/9\nLINE 10/9 to 10/0\n **ERROR** Discontinuity 4.9mm\n"
       "LINE 15/0 to 15/9\n",
       true},
      {"ListingRoundsHalvesUp",
       {{L, -0.5, 1.49, 2.5, -2.5}},
       "0",
       {"LINE 0/1 to 3/-2"},
       "LINE 0/1 to 3/-2\n",
       false},
  };
  return cases;
}

class BuildTest : public ::testing::TestWithParam<BuildCase> {};

struct Builder {
  const char* name;
  Planned (*build)(const Drawing&, const Reports&);
};
// Both are held to the same rows, so a change to the rule of choice has to be made in each of
// them.
const Builder kBuilders[] = {{"indexed", BuildCuttingLine}, {"scan", BuildCuttingLineByScan}};

TEST_P(BuildTest, PlacesListsAndReports) {
  const BuildCase& c = GetParam();
  for (const Builder& builder : kBuilders) {
    SCOPED_TRACE(builder.name);
    // Drawing, screen and log are new for each builder; otherwise the second would be compared
    // with the lines of both.
    Drawing drawing;
    test::BuildMainList(drawing, c.entities);
    test::RecordingUi ui;
    test::CapturedRunLog log;

    const Planned planned = builder.build(drawing, {log.stream(), ui});
    const bool error = HasErrors(planned.findings);

    std::string problems;
    EXPECT_EQ(test::ChainOf(drawing, planned.plan, &problems), c.chain);
    EXPECT_EQ(problems, "");
    // The heading goes to the screen alone. It appears even for an empty drawing, whose run log
    // stays empty.
    std::vector<std::string> screen = {kHeading};
    screen.insert(screen.end(), c.screen.begin(), c.screen.end());
    EXPECT_EQ(ui.lines, screen);
    EXPECT_EQ(log.text(), CrLf(c.runLog));
    EXPECT_EQ(error, c.error);
    // No row opens a box, not even one whose line cannot be completed.
    EXPECT_TRUE(ui.boxes.empty());
  }
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BuildTest, ::testing::ValuesIn(BuildCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// An empty drawing is not an error; the plan has no contour and the tool stays at the origin.
TEST(BuildCuttingLine, EmptyDrawingPlansNothing) {
  Drawing drawing;
  test::RecordingUi ui;
  test::CapturedRunLog log;
  const Planned planned = BuildCuttingLine(drawing, {log.stream(), ui});
  EXPECT_FALSE(HasErrors(planned.findings));
  EXPECT_TRUE(planned.plan.steps.empty());
  EXPECT_TRUE(planned.plan.contours.empty());
  EXPECT_EQ(planned.plan.endX, 0.0);
  EXPECT_EQ(planned.plan.endY, 0.0);
}

TEST(BuildCuttingLine, ToolEndsAtFarEndOfLastPlaced) {
  Drawing drawing;
  // The arc's end 10/0 lies on the tool, so it is cut backwards and the tool finishes at its
  // start, 30/40.
  test::BuildMainList(drawing, {{L, 0, 0, 10, 0}, {A, 30, 40, 10, 0}});
  test::RecordingUi ui;
  test::CapturedRunLog log;
  const Planned planned = BuildCuttingLine(drawing, {log.stream(), ui});
  EXPECT_EQ(planned.plan.endX, 30.0);
  EXPECT_EQ(planned.plan.endY, 40.0);
  EXPECT_EQ(planned.plan.steps.size(), 2u);
}

TEST(BuildCuttingLine, StopsAtNotFoundLeavingRestUnplaced) {
  Drawing drawing;
  // The first line is 200000 from the origin and out of reach, so the other two are placed before
  // the search fails.
  test::BuildMainList(drawing, {{L, 200000, 0, 200000, 1}, {L, 0, 0, 10, 0}, {L, 10, 0, 20, 0}});
  test::RecordingUi ui;
  test::CapturedRunLog log;
  const Planned planned = BuildCuttingLine(drawing, {log.stream(), ui});
  EXPECT_TRUE(HasErrors(planned.findings));
  std::string problems;
  EXPECT_EQ(test::ChainOf(drawing, planned.plan, &problems), "1 2");
  EXPECT_EQ(problems, "");
  // The number in the message is the place in the path that could not be filled, not an index into
  // the list: places 0 and 1 are taken, so it says 2, although the entity left over is number 0.
  EXPECT_EQ(test::Lf(log.text()), "LINE 0/0 to 10/0\nLINE 10/0 to 20/0\nDrawing entity 2 not found\n");
  EXPECT_EQ(planned.plan.endX, 20.0);
}

// The listing lines wait in the buffer for the command's flush at the end of
// the phase, the not-found line with them.
TEST(BuildCuttingLine, ListingLinesWaitForTheCommandsFlush) {
  // The stream is put together by hand so that the buffer behind it can be read before and after
  // the flush. Text goes from target through crlf, which turns line ends into CR LF, into sink.
  std::stringbuf sink;
  CrLfBuf crlf(&sink);
  std::ostream target(&crlf);
  UseClassicNumbers(target);
  {
    Drawing drawing;
    test::BuildMainList(drawing, {{L, 0, 0, 10, 0}, {L, 12, 0, 20, 0}, {L, 500000, 0, 500001, 0}});
    test::RecordingUi ui;
    (void)BuildCuttingLine(drawing, {target, ui});
  }
  // The builder has returned and its drawing and screen are gone, yet nothing has reached the
  // sink: it does not flush by itself.
  EXPECT_EQ(sink.str(), "");
  target.flush();
  EXPECT_EQ(sink.str(),
            "LINE 0/0 to 10/0\r\n **ERROR** Discontinuity 2mm\r\nLINE 12/0 to 20/0\r\n"
            "Drawing entity 2 not found\r\n");
}

// A gap is cut down to whole tenths, not rounded: from 10 to 11.27 it is 1.27, reported as 1.2mm.
// Two tenths or more are reported, so 0.19 passes. So does the nominal 0.2 between 0.1 and 0.3,
// since the difference of those doubles is 0.19999999999999998.
struct GapCase {
  const char* name;
  double aEndX;    // the tool stops here after the first line (y 0)
  double bStartX;  // the second line starts here (y 0)
  const char* report;  // nullptr when the gap passes
};

class GapTest : public ::testing::TestWithParam<GapCase> {};

TEST_P(GapTest, DiscontinuityFromWholeTenths) {
  const GapCase& c = GetParam();
  Drawing drawing;
  // The second line ends at 50, farther from the tool than its start in each row, so it is entered
  // at the start and the gap is bStartX - aEndX.
  test::BuildMainList(drawing, {{L, 0, 0, c.aEndX, 0}, {L, c.bStartX, 0, 50, 0}});
  test::RecordingUi ui;
  test::CapturedRunLog log;
  const bool error = HasErrors(BuildCuttingLine(drawing, {log.stream(), ui}).findings);
  // Listed coordinates are rounded with halves going up, while the gap is taken from the exact
  // values: a start at 11.55 is listed as 12 but reported as a gap of 1.5mm.
  const std::string listedA = "LINE 0/0 to " + std::to_string(static_cast<int>(std::floor(c.aEndX + 0.5))) + "/0";
  const std::string listedB = "LINE " + std::to_string(static_cast<int>(std::floor(c.bStartX + 0.5))) + "/0 to 50/0";
  if (c.report == nullptr) {
    EXPECT_FALSE(error);
    EXPECT_EQ(ui.lines, (std::vector<std::string>{kHeading, listedA, listedB}));
    EXPECT_EQ(log.text(), listedA + "\r\n" + listedB + "\r\n");
  } else {
    EXPECT_TRUE(error);
    EXPECT_EQ(ui.lines, (std::vector<std::string>{kHeading, listedA, c.report, listedB}));
    // The report stands before the entity that the gap leads to, and in the run log it is indented
    // by one space.
    EXPECT_EQ(log.text(), listedA + "\r\n " + c.report + "\r\n" + listedB + "\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Gaps, GapTest,
                         ::testing::Values(GapCase{"Quarter", 10, 10.25, "**ERROR** Discontinuity 0.2mm"},
                                           GapCase{"JustUnderTwoTenths", 10, 10.19, nullptr},
                                           GapCase{"TruncatedNotRounded", 10, 11.27, "**ERROR** Discontinuity 1.2mm"},
                                           GapCase{"WholeMillimetre", 10, 11, "**ERROR** Discontinuity 1mm"},
                                           GapCase{"NominalTwoTenthsAsDifference", 0.1, 0.3, nullptr},
                                           GapCase{"OneAndHalf", 10, 11.55, "**ERROR** Discontinuity 1.5mm"},
                                           GapCase{"Twelve", 10, 22.05, "**ERROR** Discontinuity 12mm"}),
                         [](const auto& test) { return std::string(test.param.name); });

// The two limits of 0.2 treat the exact value differently: a gap of 0.2 is reported, whereas a
// runner-up of 0.2 does not make a place ambiguous.
TEST(ListPathEntity, ExactTwoTenthsFromOriginIsReported) {
  // A closed entity keeps the tool at the origin, so the gap is the double 0.2.
  Drawing drawing;
  test::BuildMainList(drawing, {{L, 0, 0, 0, 0}, {L, 0.2, 0, 5, 0}});
  test::RecordingUi ui;
  test::CapturedRunLog log;
  EXPECT_TRUE(HasErrors(BuildCuttingLine(drawing, {log.stream(), ui}).findings));
  EXPECT_EQ(ui.lines, (std::vector<std::string>{kHeading, "LINE 0/0 to 0/0", "**ERROR** Discontinuity 0.2mm",
                                                "LINE 0/0 to 5/0"}));
}

TEST(ListPathEntity, ReversedListsEndFirst) {
  test::RecordingUi ui;
  test::CapturedRunLog log;
  const Reports sinks{log.stream(), ui};
  Drawing drawing;
  const EntityId arc = AddArc(drawing, {.x0 = 80, .y0 = 30, .x1 = 100, .y1 = 50});
  EXPECT_FALSE(HasErrors(ListPathEntity(drawing, arc, true, 0.0, sinks)));
  // The gap is handed in by the caller and not worked out from the entity, so the same arc passes
  // with 0.0 and is reported with 0.5.
  EXPECT_TRUE(HasErrors(ListPathEntity(drawing, arc, false, 0.5, sinks)));
  EXPECT_EQ(ui.lines, (std::vector<std::string>{"ARC 100/50 to 80/30", "**ERROR** Discontinuity 0.5mm",
                                                "ARC 80/30 to 100/50"}));
  EXPECT_EQ(log.text(), "ARC 100/50 to 80/30\r\n **ERROR** Discontinuity 0.5mm\r\nARC 80/30 to 100/50\r\n");
}

// Values are brought into int range before they are printed: too large or infinite ones stop at
// the limits and NaN becomes 0. The gap is clamped as a number of tenths, so 1e300 turns into
// 2147483647 tenths, printed as 2.14748e+08mm. A NaN gap counts as 0 and is not reported.
TEST(ListPathEntity, CoordinatesOutsideIntRangeAreClamped) {
  test::RecordingUi ui;
  test::CapturedRunLog log;
  const Reports sinks{log.stream(), ui};
  Drawing drawing;
  const EntityId line = AddLine(drawing, {.x0 = 1e12,
                                          .y0 = -1e12,
                                          .x1 = std::numeric_limits<double>::quiet_NaN(),
                                          .y1 = -std::numeric_limits<double>::infinity()});
  EXPECT_FALSE(HasErrors(ListPathEntity(drawing, line, false, std::numeric_limits<double>::quiet_NaN(), sinks)));
  EXPECT_TRUE(HasErrors(ListPathEntity(drawing, line, false, 1e300, sinks)));
  EXPECT_EQ(ui.lines, (std::vector<std::string>{"LINE 2147483647/-2147483648 to 0/-2147483648",
                                                "**ERROR** Discontinuity 2.14748e+08mm",
                                                "LINE 2147483647/-2147483648 to 0/-2147483648"}));
}


// Each output is written whether or not the other one is on, and the report
// of a gap is returned even when neither is.
struct SinkCase {
  const char* name;
  bool screen;
  bool runLog;
};

// The two flags leave padding in this record too, so it is also printed by name.
void PrintTo(const SinkCase& c, std::ostream* out) { *out << c.name; }

class SinkTest : public ::testing::TestWithParam<SinkCase> {};

TEST_P(SinkTest, EachOutputStandsAlone) {
  const SinkCase& c = GetParam();
  std::unique_ptr<test::RecordingUi> ui;
  // A null pointer stands for an output that is off; the checks at the end skip it.
  if (c.screen) ui = std::make_unique<test::RecordingUi>();
  std::unique_ptr<test::CapturedRunLog> log;
  if (c.runLog) log = std::make_unique<test::CapturedRunLog>();
  // Reports needs both outputs to exist, so one that is off is replaced by an object that discards
  // what it gets. These are declared before sinks, which refers to them.
  NullUi noScreen;
  NullLog noLog;
  // The cast gives both branches the type Ui; without it the conditional would not compile, since
  // RecordingUi and NullUi do not convert to each other.
  const Reports sinks{log ? log->stream() : noLog, ui ? static_cast<Ui&>(*ui) : noScreen};
  Drawing drawing;
  const EntityId line = AddLine(drawing, {.x0 = 1, .y0 = 2, .x1 = 3, .y1 = 4});
  EXPECT_TRUE(HasErrors(ListPathEntity(drawing, line, false, 0.3, sinks)));
  // 0.19 is a single whole tenth, so this call adds a listing line and no report.
  EXPECT_FALSE(HasErrors(ListPathEntity(drawing, line, false, 0.19, sinks)));
  if (ui) {
    EXPECT_EQ(ui->lines,
              (std::vector<std::string>{"**ERROR** Discontinuity 0.3mm", "LINE 1/2 to 3/4", "LINE 1/2 to 3/4"}));
  }
  if (log) {
    EXPECT_EQ(log->text(), " **ERROR** Discontinuity 0.3mm\r\nLINE 1/2 to 3/4\r\nLINE 1/2 to 3/4\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Sinks, SinkTest,
                         ::testing::Values(SinkCase{"Both", true, true}, SinkCase{"ScreenOnly", true, false},
                                           SinkCase{"RunLogOnly", false, true}, SinkCase{"Neither", false, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace dxfcut
