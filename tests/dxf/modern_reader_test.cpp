// SPDX-License-Identifier: MIT
// The reading of today's drawings (ReadOptions::modern) and the placing of
// their blocks, checked against coordinates worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "dxf/reader.h"
#include "model/keywords.h"
#include "moves/program_check.h"
#include "path/flatten.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

using geom::Segment;
using geom::Vec;
using test::DxfPairs;
using test::DxfText;

constexpr double kNear = 1e-9;                    // mm: exact up to the doubles' arithmetic
constexpr double kR45 = 7.0710678118654752;       // 10 cos 45°
constexpr double kPi = 3.141592653589793;

// One modern reading of a DXF text, with what both logs received.
struct Modern {
  // Kept with the result so that a test can hand the same recorder to later steps, as the counting
  // and placing tests do, and find their lines after those of the reading.
  test::RecordedReports recorded;
  Drawing state;
  Findings found = Findings::Clean;
  // Copied once when the helper finishes. What later steps report goes into recorded and does not
  // show up here.
  std::string log;  // LF line ends

  // Compares whole lines, so a message with anything added before or after it does not count as
  // found.
  bool HasScreenLine(const std::string& text) const {
    for (const std::string& line : recorded.ui.lines) {
      if (line == text) return true;
    }
    return false;
  }
  // A newline is put before the log and around the text, so only a full line matches, the very
  // first one included. With the log "A\nB\n", "A" is found as "\nA\n", while a mere part of a
  // line is not.
  bool HasLogLine(const std::string& text) const { return ("\n" + log).find("\n" + text + "\n") != std::string::npos; }
};

// Sets the one switch and leaves the rest at their defaults. Tests that need units or a feed check
// change the returned copy.
ReadOptions ModernOptions() {
  ReadOptions options;
  options.modern = true;
  return options;
}

// Reads only: INSERTs stay in the main program and blocks stay unplaced. The result is behind a
// unique_ptr, so the recorder that the reports were taken from keeps its address when the result
// is passed on.
std::unique_ptr<Modern> Read(const std::string& text, const ReadOptions& options = ModernOptions()) {
  auto read = std::make_unique<Modern>();
  std::istringstream input(text);
  read->found = ReadDrawing(read->state, input, read->recorded.reports(), options);
  read->log = test::Lf(read->recorded.log.text());
  return read;
}

// The reading, then the blocks placed as a conversion places them.
std::unique_ptr<Modern> ReadAndPlace(const std::string& text) {
  auto read = std::make_unique<Modern>();
  std::istringstream input(text);
  // The same reports serve the three steps below, so their messages land in one recorder in the
  // order of the calls.
  const Reports reports = read->recorded.reports();
  read->found = ReadDrawing(read->state, input, reports, ModernOptions());
  // The check runs while the INSERTs are still in the main program. Findings are joined with |=,
  // since a plain assignment would lose an error of an earlier step.
  read->found |= CheckDrawnProgram(read->state, kDefaultMaxMoves, reports).found;
  read->found |= FlattenInserts(read->state, 0.01, kDefaultMaxMoves, reports).findings;
  // Taken last, so that the messages of the check and of the placing are in it as well as those of
  // the reading.
  read->log = test::Lf(read->recorded.log.text());
  return read;
}

// A drawing in millimetres ($INSUNITS 4) holding the entity pairs.
std::string MmDrawing(const std::string& entities, const std::string& blocks = "") {
  // With unit code 4 the coordinates pass through unscaled, and the expected values can be written
  // as in the entities. The BLOCKS section is added only when there is something in it, so line
  // numbers expected in error messages hold for drawings without blocks.
  DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}});
  if (!blocks.empty()) text.Section("BLOCKS").Raw(blocks).EndSec();
  return text.Section("ENTITIES").Raw(entities).EndSec().Eof();
}

// A path entity's head and shape together; read through -> as a record of the list.
struct PathRecord {
  // The ends come from the entity record and the segments from the path's shape. They are stored
  // apart in the drawing, and the test of the kinds checks that the two agree.
  double x0, y0, x1, y1;
  std::uint32_t layerName;
  // What the path was drawn as. The record's own kind is kKindPath for each entry, so this is
  // where a CIRCLE can still be told from an ARC.
  std::int32_t sourceKind;
  bool closed;
  // A copy, so the record stays usable whatever happens to the drawing afterwards.
  std::vector<Segment> segments;
  // Returning a plain pointer ends the chain of arrows, so paths[0]->closed works on an element
  // that the vector holds by value.
  const PathRecord* operator->() const { return this; }
};

// Follows the main program alone. Entities inside a block are not listed until FlattenInserts has
// put copies of them there.
std::vector<PathRecord> Paths(const Drawing& drawing) {
  std::vector<PathRecord> paths;
  for (const EntityId id : drawing.main) {
    const Entity& record = drawing[id];
    // An INSERT that has not been placed yet is passed over, so the number of paths can be smaller
    // than the number of entries.
    if (record.kind != kKindPath) continue;
    const PathView shape = drawing.PathOf(record);
    paths.push_back({record.x0, record.y0, record.x1, record.y1, record.layerName, shape.sourceKind, shape.closed,
                     std::vector<Segment>(shape.segments.begin(), shape.segments.end())});
  }
  return paths;
}

// Every segment of the main program, in order.
std::vector<Segment> AllSegments(const Drawing& drawing) {
  // Where one path stops and the next begins is lost here. Tests that care about it compare the
  // number of paths as well.
  std::vector<Segment> all;
  for (const PathRecord& path : Paths(drawing)) all.insert(all.end(), path.segments.begin(), path.segments.end());
  return all;
}

Segment L(Vec a, Vec b) { return geom::LineSegment(a, b); }
// The direction decides which way round the centre the arc runs. From (10,0) to (0,10) about the
// origin this is the upper right quarter; Cw with the same three points is the other three
// quarters.
Segment Ccw(Vec a, Vec b, Vec centre) { return geom::ArcSegment(a, b, centre, true); }
Segment Cw(Vec a, Vec b, Vec centre) { return geom::ArcSegment(a, b, centre, false); }

// Each axis is judged by itself, so the distance may reach about 1.4 times kNear. A negative zero
// passes for zero, which mirrored and turned coordinates often need.
void ExpectPoint(Vec actual, Vec expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kNear) << what << " x";
  EXPECT_NEAR(actual.y, expected.y, kNear) << what << " y";
}

void ExpectSegments(const std::vector<Segment>& actual, const std::vector<Segment>& expected) {
  // Keeps the loop from reading past the shorter list. The assertion leaves this helper only; the
  // calling test goes on with its own checks.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE("segment " + std::to_string(i));
    EXPECT_EQ(actual[i].arc, expected[i].arc);
    ExpectPoint(actual[i].start, expected[i].start, "start");
    ExpectPoint(actual[i].end, expected[i].end, "end");
    // Centre and direction are compared for arcs alone, as they have no part in the shape of a
    // straight segment.
    if (expected[i].arc) {
      ExpectPoint(actual[i].centre, expected[i].centre, "centre");
      EXPECT_EQ(actual[i].ccw, expected[i].ccw);
    }
  }
}

// ---- plane geometry of the test's own, for curves that come out approximated

double Distance(Vec p, Vec q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Projects the point onto the chord and measures to the foot. For p = (5,3) and the chord
// (0,0)-(10,0), t is 50 / 100 = 0.5 and the distance is 3.
double DistanceToChord(Vec p, Vec a, Vec b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double squared = dx * dx + dy * dy;
  // A chord of no length would divide zero by zero; with t = 0 the distance is simply that to its
  // one point.
  double t = squared > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared : 0.0;
  // Holds the foot on the chord. For p = (12,0) beside (0,0)-(10,0), t is 1.2 and is cut to 1, so
  // the distance is 2 and not 0.
  t = std::fmax(0.0, std::fmin(1.0, t));
  return Distance(p, {a.x + t * dx, a.y + t * dy});
}

// Angles of an arc's ends and its sweep, all measured in its own direction.
struct ArcAngles {
  // In radians, as atan2 gives it, from -pi to pi.
  double start;
  double sweep;  // (0, 2 pi]
  double radius;
};

// Works for both directions by swapping the two angles for a clockwise arc, so that the sweep
// comes out positive and callers need the direction only for a sign.
ArcAngles AnglesOf(const Segment& s) {
  const double a0 = std::atan2(s.start.y - s.centre.y, s.start.x - s.centre.x);
  const double a1 = std::atan2(s.end.y - s.centre.y, s.end.x - s.centre.x);
  // The difference of the angles lies between -2 pi and 2 pi; adding 4 pi keeps fmod's argument
  // positive. Counter-clockwise from pi to -pi/2 gives -3/2 pi + 4 pi = 5/2 pi, which leaves a
  // quarter turn of pi/2.
  double sweep = std::fmod((s.ccw ? a1 - a0 : a0 - a1) + 4 * kPi, 2 * kPi);
  // Ends at the same angle stand for a full turn. A sweep of zero would make the arc a mere point
  // for PointAlong and DistanceToPiece.
  if (sweep == 0.0) sweep = 2 * kPi;
  return {a0, sweep, Distance(s.start, s.centre)};
}

// The point at the fraction f of the piece, 0 at its start and 1 at its end. For a
// counter-clockwise quarter of radius 10 from angle 0, f = 0.5 gives the angle pi/4 and the point
// (7.07, 7.07).
Vec PointAlong(const Segment& s, double f) {
  if (!s.arc) return {s.start.x + f * (s.end.x - s.start.x), s.start.y + f * (s.end.y - s.start.y)};
  const ArcAngles a = AnglesOf(s);
  // The sweep carries no sign, so the direction is applied here: added counter-clockwise,
  // subtracted clockwise.
  const double angle = a.start + (s.ccw ? f : -f) * a.sweep;
  return {s.centre.x + a.radius * std::cos(angle), s.centre.y + a.radius * std::sin(angle)};
}

// For an arc the answer depends on whether the point, seen from the centre, lies within the sweep.
// Within it the nearest point is straight along the radius; outside it one of the two ends is
// nearest.
double DistanceToPiece(Vec p, const Segment& s) {
  if (!s.arc) return DistanceToChord(p, s.start, s.end);
  const ArcAngles a = AnglesOf(s);
  const double angle = std::atan2(p.y - s.centre.y, p.x - s.centre.x);
  // The point's angle counted from the arc's start in the arc's own direction, from 0 up to just
  // under a full turn, so that one comparison with the sweep is enough.
  const double along = std::fmod((s.ccw ? angle - a.start : a.start - angle) + 4 * kPi, 2 * kPi);
  // The radial distance counts on both sides: a point inside the circle is as far off as one
  // equally far outside it.
  if (along <= a.sweep) return std::fabs(Distance(p, s.centre) - a.radius);
  return std::fmin(Distance(p, s.start), Distance(p, s.end));
}

double DistanceToPath(Vec p, const std::vector<Segment>& path) {
  // An empty path leaves this infinite, so a check that a point lies near the path fails instead
  // of passing unnoticed.
  double nearest = INFINITY;
  for (const Segment& s : path) nearest = std::fmin(nearest, DistanceToPiece(p, s));
  return nearest;
}

// The true curve, densely sampled: its chords stray less than 0.00001 mm from it.
double DistanceToSamples(Vec p, const std::vector<Vec>& curve) {
  double nearest = INFINITY;
  // Starts at 1 because each step takes the chord between a sample and the one before it. Fewer
  // than two samples leave the distance infinite.
  for (std::size_t i = 1; i < curve.size(); ++i)
    nearest = std::fmin(nearest, DistanceToChord(p, curve[i - 1], curve[i]));
  return nearest;
}

// How far the path strays from the sampled curve, sampling the path too.
double Deviation(const std::vector<Segment>& path, const std::vector<Vec>& curve) {
  // Looks one way only, from the path to the curve. A path that covers just a part of the curve
  // gives a small value too, so the test needs its points on the curve and its end points besides.
  double worst = 0.0;
  for (const Segment& s : path) {
    // Seventeen points for each piece, from k / 16 = 0 to 1, both ends included, so an arc that
    // bulges away between good ends is noticed.
    for (int k = 0; k <= 16; ++k) worst = std::fmax(worst, DistanceToSamples(PointAlong(s, k / 16.0), curve));
  }
  return worst;
}

// The widest step used here is 2 pi / 4000 = 0.00157 radians. On a half axis of 10 mm a chord then
// strays at most 10 * 0.00157² / 8, about 0.000003 mm. A larger curve or a smaller count would
// need this worked out again.
template <typename F>
std::vector<Vec> Sampled(F point, double t0, double t1, int count = 4000) {
  std::vector<Vec> samples;
  // The loop includes i = count, so both t0 and t1 are sampled, giving count + 1 points. Leaving
  // out the last would open a gap at the end of the curve.
  for (int i = 0; i <= count; ++i) samples.push_back(point(t0 + (t1 - t0) * i / count));
  return samples;
}

// Turns a row's name into the last part of the test's name, as in
// ModernReader/Units.OneUnitInMillimetres/Inch. gtest accepts letters, digits and underscores
// there and refuses a name that is used twice.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

// ---- units -------------------------------------------------------------------

struct UnitsCase {
  const char* name;
  std::optional<std::string> insunits;  // nothing: no HEADER at all
  // The unit the profile forces. Anything but Auto wins over the header: forced to inch, a drawing
  // with $INSUNITS 4 is read at 25.4 mm per unit.
  Units units;
  // Counts only when units is Auto and the drawing gives no usable unit: no header, code 0, or a
  // code that is not known, such as 99.
  Units defaultUnits;
  double mm;  // one drawing unit
  // Expected as a full line both on screen and in the log, including the reason given for the
  // choice.
  const char* summary;
};
// Named in test output by its name alone: the bytes of a case hold padding.
void PrintTo(const UnitsCase& c, std::ostream* os) { *os << c.name; }

// From here on the bare name Units means this class within the unnamed namespace and hides the
// option type of the same name. The table therefore reaches that type through the alias DU, made
// from the qualified name.
class Units : public testing::TestWithParam<UnitsCase> {};

// A LINE one unit long and a CIRCLE of radius one unit about (2, 0): both
// come out in millimetres, and the summary says which unit and why.
TEST_P(Units, OneUnitInMillimetres) {
  const UnitsCase& c = GetParam();
  DxfText text;
  // Without a value no HEADER section is written at all, which is a different case from a header
  // holding code 0.
  if (c.insunits) text.Header({{9, "$ACADVER"}, {1, "AC1015"}, {9, "$INSUNITS"}, {70, *c.insunits}});
  text.Section("ENTITIES")
      .Line("0", "0", "0", "1", "0")
      .Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "2"}, {20, "0"}, {40, "1"}})
      .EndSec()
      .Eof();
  ReadOptions options = ModernOptions();
  options.units = c.units;
  options.defaultUnits = c.defaultUnits;
  const auto read = Read(text, options);
  // Holds for each row, the unknown code 99 included: falling back to the default is told in the
  // summary and is no error.
  EXPECT_FALSE(HasErrors(read->found));
  const auto paths = Paths(read->state);
  ASSERT_EQ(paths.size(), 2u);
  ExpectSegments(paths[0]->segments, {L({0, 0}, {c.mm, 0})});
  // Radius 1 about (2,0) spans x from 1 to 3 units. In inches that is 25.4 to 76.2 mm about 50.8.
  // The circle comes as two halves, the first starting at angle 0.
  ExpectSegments(paths[1]->segments,
                 {Ccw({3 * c.mm, 0}, {c.mm, 0}, {2 * c.mm, 0}), Ccw({c.mm, 0}, {3 * c.mm, 0}, {2 * c.mm, 0})});
  // Compared to within a few units in the last place, so a rounded conversion factor, such as
  // 304.8 for the US survey foot, would be caught.
  EXPECT_DOUBLE_EQ(read->state.mmPerUnit, c.mm);
  EXPECT_TRUE(read->HasScreenLine(c.summary)) << testing::PrintToString(read->recorded.ui.lines);
  EXPECT_TRUE(read->HasLogLine(c.summary)) << read->log;
}

using DU = dxfcut::Units;
// Where the header gives a known unit, the row's default is a different one, so a reader that took
// the default would show it: $INSUNITS 4 with a default of inch must still give 1.0 and not 25.4.
// The two rows for a profile do the same with the forced unit.
INSTANTIATE_TEST_SUITE_P(
    ModernReader, Units,
    testing::Values(
        UnitsCase{"Code0TakesTheDefaultMm", "0", DU::Auto, DU::Mm, 1.0, "Units: mm (the drawing names none; --units inch if it is in inches)"},
        UnitsCase{"Code0TakesTheDefaultInch", "0", DU::Auto, DU::Inch, 25.4, "Units: inch (the drawing names none; --units mm if it is in millimetres)"},
        UnitsCase{"NoHeaderTakesTheDefaultMm", std::nullopt, DU::Auto, DU::Mm, 1.0,
                  "Units: mm (the drawing names none; --units inch if it is in inches)"},
        UnitsCase{"NoHeaderTakesTheDefaultInch", std::nullopt, DU::Auto, DU::Inch, 25.4,
                  "Units: inch (the drawing names none; --units mm if it is in millimetres)"},
        UnitsCase{"Inch", "1", DU::Auto, DU::Mm, 25.4, "Units: inch ($INSUNITS 1)"},
        UnitsCase{"Foot", "2", DU::Auto, DU::Mm, 304.8, "Units: foot ($INSUNITS 2)"},
        UnitsCase{"Mm", "4", DU::Auto, DU::Inch, 1.0, "Units: mm ($INSUNITS 4)"},
        UnitsCase{"MmAsAutoCadPadsIt", "     4", DU::Auto, DU::Inch, 1.0, "Units: mm ($INSUNITS 4)"},
        UnitsCase{"Cm", "5", DU::Auto, DU::Mm, 10.0, "Units: cm ($INSUNITS 5)"},
        UnitsCase{"M", "6", DU::Auto, DU::Mm, 1000.0, "Units: m ($INSUNITS 6)"},
        UnitsCase{"Mil", "9", DU::Auto, DU::Mm, 0.0254, "Units: mil ($INSUNITS 9)"},
        UnitsCase{"Yard", "10", DU::Auto, DU::Mm, 914.4, "Units: yard ($INSUNITS 10)"},
        UnitsCase{"Micron", "13", DU::Auto, DU::Mm, 0.001, "Units: micron ($INSUNITS 13)"},
        UnitsCase{"Dm", "14", DU::Auto, DU::Mm, 100.0, "Units: dm ($INSUNITS 14)"},
        // 1200/3937 m.
        UnitsCase{"UsSurveyFoot", "21", DU::Auto, DU::Mm, 304.8006096012192, "Units: US survey foot ($INSUNITS 21)"},
        UnitsCase{"UnknownCodeTakesTheDefault", "99", DU::Auto, DU::Inch, 25.4, "Units: inch ($INSUNITS 99 unknown; --units mm if it is in millimetres)"},
        UnitsCase{"ProfileForcesInchOverMm", "4", DU::Inch, DU::Mm, 25.4, "Units: inch (as the profile says)"},
        UnitsCase{"ProfileForcesMmOverInch", "1", DU::Mm, DU::Inch, 1.0, "Units: mm (as the profile says)"},
        UnitsCase{"ProfileForcesMmWithoutHeader", std::nullopt, DU::Mm, DU::Inch, 1.0,
                  "Units: mm (as the profile says)"}),
    CaseName<UnitsCase>);

// ---- entity kinds ----------------------------------------------------------

struct KindCase {
  const char* name;
  // Raw group pairs of the entity, which may take several records, as a POLYLINE with its VERTEXes
  // and SEQEND does.
  std::string entities;
  std::int32_t sourceKind;
  bool closed;
  // Must not be empty, since the test takes the expected ends of the record from its first and
  // last element.
  std::vector<Segment> segments;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class Kinds : public testing::TestWithParam<KindCase> {};

TEST_P(Kinds, ReadAsLinesAndArcs) {
  const KindCase& c = GetParam();
  const auto read = Read(MmDrawing(c.entities));
  EXPECT_FALSE(HasErrors(read->found)) << read->log;
  const auto paths = Paths(read->state);
  // One path, however many records the drawing spends on it or segments it comes out as: a
  // POLYLINE and its vertices, or a circle in two halves.
  ASSERT_EQ(paths.size(), 1u) << read->log;
  EXPECT_EQ(paths[0]->sourceKind, c.sourceKind);
  EXPECT_EQ(paths[0]->closed, c.closed);
  ExpectSegments(paths[0]->segments, c.segments);
  // The record's ends are the path's.
  ExpectPoint({paths[0]->x0, paths[0]->y0}, c.segments.front().start, "x0/y0");
  // For a closed path this is the start point again, because the closing segment is listed like
  // the others.
  ExpectPoint({paths[0]->x1, paths[0]->y1}, c.segments.back().end, "x1/y1");
}

const std::string kBulge = "0.41421356237309503";  // a quarter turn: tan(90° / 4)
// The sign alone reverses the turn; the size of the angle stays a quarter.
const std::string kMinusBulge = "-0.41421356237309503";

// Over a chord of 10 a quarter turn has its centre 5 off the chord and a radius of 7.07, hence
// (5,5) for the positive bulge and (5,-5) for the negative one. The arc of 270 degrees is cut at
// 135, at (10 cos 135°, 10 sin 135°) = (-7.07, 7.07). Rows with an extrusion of -1 expect x
// negated, apart from the 3-D polyline, and arcs turning the other way.
INSTANTIATE_TEST_SUITE_P(
    ModernReader, Kinds,
    testing::Values(
        KindCase{"LineAsDrawn", DxfText().Line("0", "1", "2", "3", "4"), kKindLine, false, {L({1, 2}, {3, 4})}},
        KindCase{"LwpolylineOpenVertices",
                 DxfText().Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "0"}, {10, "0"}, {20, "0"}, {10, "10"},
                                  {20, "0"}, {10, "10"}, {20, "5"}}),
                 KindOf(Keyword::Lwpolyline),
                 false,
                 {L({0, 0}, {10, 0}), L({10, 0}, {10, 5})}},
        // A positive bulge turns counter-clockwise: the centre lies left of
        // the chord, the arc bulges right of it.
        KindCase{
            "LwpolylinePositiveBulgeTurnsCcw",
            DxfText().Pairs(
                {{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, kBulge}, {10, "10"}, {20, "0"}}),
            KindOf(Keyword::Lwpolyline),
            false,
            {Ccw({0, 0}, {10, 0}, {5, 5})}},
        KindCase{"LwpolylineNegativeBulgeTurnsCw",
                 DxfText().Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, kMinusBulge},
                                  {10, "10"}, {20, "0"}}),
                 KindOf(Keyword::Lwpolyline),
                 false,
                 {Cw({0, 0}, {10, 0}, {5, -5})}},
        KindCase{"LwpolylineClosedAddsTheClosingSegment",
                 DxfText().Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {90, "4"}, {70, "1"}, {10, "0"}, {20, "0"}, {10, "10"},
                                  {20, "0"}, {10, "10"}, {20, "10"}, {10, "0"}, {20, "10"}}),
                 KindOf(Keyword::Lwpolyline),
                 true,
                 {L({0, 0}, {10, 0}), L({10, 0}, {10, 10}), L({10, 10}, {0, 10}), L({0, 10}, {0, 0})}},
        // The last vertex's bulge belongs to the closing segment.
        KindCase{"LwpolylineClosingSegmentTakesTheLastBulge",
                 DxfText().Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "1"}, {10, "10"}, {20, "0"}, {10, "0"},
                                  {20, "0"}, {10, "0"}, {20, "10"}, {42, kMinusBulge}}),
                 KindOf(Keyword::Lwpolyline),
                 true,
                 {L({10, 0}, {0, 0}), L({0, 0}, {0, 10}), Cw({0, 10}, {10, 0}, {0, 0})}},
        KindCase{"LwpolylineRepeatedVertexCutsNothing",
                 DxfText().Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {10, "0"}, {20, "0"}, {10, "0"}, {20, "0"},
                                  {10, "5"}, {20, "0"}}),
                 KindOf(Keyword::Lwpolyline),
                 false,
                 {L({0, 0}, {5, 0})}},
        KindCase{
            "PolylineVerticesWithBulgeAndClosedFlag",
            DxfText()
                .Pairs({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "1"}})
                .Vertex("10", "0")
                .Vertex("0", "0")
                .Vertex("0", "10")
                .Pair(42, kMinusBulge)
                .Seqend(),
            kKindPolyline,
            true,
            {L({10, 0}, {0, 0}), L({0, 0}, {0, 10}), Cw({0, 10}, {10, 0}, {0, 0})}},
        KindCase{
            "PolylineOpenPositiveBulge",
            DxfText()
                .Pairs({{0, "POLYLINE"}, {8, "0"}, {66, "1"}})
                .Vertex("10", "0")
                .Pair(42, kBulge)
                .Vertex("0", "10")
                .Seqend(),
            kKindPolyline,
            false,
            {Ccw({10, 0}, {0, 10}, {0, 0})}},
        // A spline-fit POLYLINE: its frame points (VERTEX 70 = 16) are off the curve.
        KindCase{"PolylineSplineFrameVerticesLeftOut",
                 DxfText()
                     .Pairs({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "4"}})
                     .Vertex("5", "5")
                     .Pair(70, "16")
                     .Vertex("0", "0")
                     .Pair(70, "8")
                     .Vertex("10", "0")
                     .Pair(70, "8")
                     .Seqend(),
                 kKindPolyline,
                 false,
                 {L({0, 0}, {10, 0})}},
        // A 3-D polyline's vertices are world points: its extrusion mirrors nothing.
        KindCase{"Polyline3dIsInWorldCoordinates",
                 DxfText()
                     .Pairs({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "8"}, {230, "-1"}})
                     .Vertex("1", "0")
                     .Vertex("2", "0")
                     .Seqend(),
                 kKindPolyline,
                 false,
                 {L({1, 0}, {2, 0})}},
        KindCase{"Polyline2dExtrusionDownMirrors",
                 DxfText()
                     .Pairs({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "0"}, {230, "-1"}})
                     .Vertex("1", "0")
                     .Vertex("2", "0")
                     .Seqend(),
                 kKindPolyline,
                 false,
                 {L({-1, 0}, {-2, 0})}},
        // Two halves from angle 0, so that no arc has coinciding ends.
        KindCase{"CircleAsTwoHalves",
                 DxfText().Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "2"}}),
                 KindOf(Keyword::Circle),
                 true,
                 {Ccw({7, 5}, {3, 5}, {5, 5}), Ccw({3, 5}, {7, 5}, {5, 5})}},
        KindCase{"ArcQuarterTurn",
                 DxfText().Arc("0", "0", "0", "10", "0", "90"),
                 kKindArc,
                 false,
                 {Ccw({10, 0}, {0, 10}, {0, 0})}},
        KindCase{"ArcAcrossAngleZero",
                 DxfText().Arc("0", "0", "0", "10", "270", "45"),
                 kKindArc,
                 false,
                 {Ccw({0, -10}, {kR45, kR45}, {0, 0})}},
        KindCase{"ArcOverHalfATurnInTwoHalves",
                 DxfText().Arc("0", "0", "0", "10", "0", "270"),
                 kKindArc,
                 false,
                 {Ccw({10, 0}, {-kR45, kR45}, {0, 0}), Ccw({-kR45, kR45}, {0, -10}, {0, 0})}},
        // Seen from below: x negated, the turn reversed.
        KindCase{"ArcExtrusionDownMirrors",
                 DxfText().Arc("0", "5", "0", "1", "0", "90").Pairs({{210, "0"}, {220, "0"}, {230, "-1"}}),
                 kKindArc,
                 false,
                 {Cw({-6, 0}, {-5, 1}, {-5, 0})}},
        KindCase{"CircleExtrusionDownMirrors",
                 DxfText().Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "5"}, {20, "0"}, {40, "1"}, {230, "-1"}}),
                 KindOf(Keyword::Circle),
                 true,
                 {Cw({-6, 0}, {-4, 0}, {-5, 0}), Cw({-4, 0}, {-6, 0}, {-5, 0})}},
        KindCase{"LwpolylineExtrusionDownMirrors",
                 DxfText().Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {10, "10"}, {20, "0"}, {42, kBulge},
                                  {10, "0"}, {20, "10"}, {230, "-1"}}),
                 KindOf(Keyword::Lwpolyline),
                 false,
                 {Cw({-10, 0}, {0, 10}, {0, 0})}}),
    CaseName<KindCase>);

// ---- curves that come out approximated -------------------------------------------

struct CurveCase {
  const char* name;
  std::string entity;
  std::int32_t sourceKind;
  bool closed;
  // The path must begin here and finish at end to within kNear, not merely within the tolerance of
  // the curve, so that neighbouring paths still meet.
  Vec start;
  Vec end;
  // Guards against a missing stretch: each of these has to have a piece of the path close to it.
  std::vector<Vec> onCurve;  // hand-computed points of the true curve
  Vec off;                   // a point of the whole curve that this part leaves out
  // Gives the samples of the whole curve even where the entity is only a part of it. A path
  // running round the full ellipse would therefore pass the deviation check, and the point off is
  // what catches it.
  std::vector<Vec> (*curve)();
};
void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

// x^2/100 + y^2/25 = 1 and its turned and mirrored forms, as parameters t.
std::vector<Vec> EllipseXMajor() {
  // The major half axis of 10 along x and the ratio of 0.5 give the minor half axis of 5.
  return Sampled([](double t) { return Vec{10 * std::cos(t), 5 * std::sin(t)}; }, 0, 2 * kPi);
}
std::vector<Vec> EllipseTilted() {
  // The minor half axis in space is 0.5 * (0, 8, -6) = (0, 4, -3), and seen from above only its 4
  // along y is left.
  return Sampled([](double t) { return Vec{10 * std::cos(t), 4 * std::sin(t)}; }, 0, 2 * kPi);
}
std::vector<Vec> EllipseYMajor() {
  // With the major axis (0,10), a quarter turn counter-clockwise and half the length give the
  // minor axis (-5,0). So t = 0 is at (0,10) and t = pi/2 at (-5,0).
  return Sampled([](double t) { return Vec{-5 * std::sin(t), 10 * std::cos(t)}; }, 0, 2 * kPi);
}
// A quadratic Bezier through (0,0), (10,10), (20,0): x = 20 t, y = 20 t (1 - t).
std::vector<Vec> Parabola() {
  // The points listed in the table follow from this: t = 0.25 gives (5, 3.75), t = 0.5 gives (10,
  // 5).
  return Sampled([](double t) { return Vec{20 * t, 20 * t * (1 - t)}; }, 0, 1);
}
// Straight pieces need no dense sampling: the chords between these three points are the curve
// itself.
std::vector<Vec> Corner() { return {{0, 0}, {10, 0}, {10, 10}}; }
std::vector<Vec> QuarterCircle() {
  // The three control points (10,0), (10,10), (0,10) with the middle weight cos 45° describe this
  // arc exactly, so it can serve as the true curve.
  return Sampled([](double t) { return Vec{10 * std::cos(t), 10 * std::sin(t)}; }, 0, kPi / 2);
}
std::vector<Vec> AlongX() { return {{0, 0}, {10, 0}}; }

class Curves : public testing::TestWithParam<CurveCase> {};

// Curves have no fixed list of segments to compare with, so the result is pinned from several
// sides: exact ends, joints without gaps, points that must be near, one that must be far, and a
// largest deviation.
TEST_P(Curves, StayWithinTheToleranceOfTheTrueCurve) {
  const CurveCase& c = GetParam();
  const auto read = Read(MmDrawing(c.entity));
  EXPECT_FALSE(HasErrors(read->found)) << read->log;
  const auto paths = Paths(read->state);
  ASSERT_EQ(paths.size(), 1u) << read->log;
  const std::vector<Segment>& path = paths[0]->segments;
  // An empty path would make front and back below undefined, so the test stops here.
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(paths[0]->sourceKind, c.sourceKind);
  EXPECT_EQ(paths[0]->closed, c.closed);
  ExpectPoint(path.front().start, c.start, "start");
  ExpectPoint(path.back().end, c.end, "end");
  // Each piece has to start where the one before it ended. The distance checks alone would not
  // notice a small gap or a piece out of order.
  for (std::size_t i = 1; i < path.size(); ++i) ExpectPoint(path[i].start, path[i - 1].end, "joint");
  for (const Vec& p : c.onCurve) EXPECT_LE(DistanceToPath(p, path), 0.01) << p.x << " " << p.y;
  // A full millimetre, far above the tolerance, so that only a path which really runs through the
  // left out part comes this close.
  EXPECT_GT(DistanceToPath(c.off, path), 1.0);
  // The added 1e-5 allows for the samples: distances are taken to chords of the curve, which stray
  // from it by less than that.
  EXPECT_LE(Deviation(path, c.curve()), 0.01 + 1e-5);
}

// As text, since it goes into the drawing as the end parameter of an ELLIPSE, which is counted in
// radians.
const std::string kHalfPi = "1.5707963267948966";

// At the parameter 45° the ellipse is at (10 cos 45°, 5 sin 45°) = (7.07, 3.54), written as kR45
// and 2.5 √2. A spline needs as many knots as control points plus degree plus 1: 3 + 2 + 1 = 6 for
// degree 2 and 3 + 1 + 1 = 5 for degree 1, which are the numbers given in group 72.
INSTANTIATE_TEST_SUITE_P(ModernReader, Curves,
                         testing::Values(CurveCase{"EllipseWhole",
                                                   DxfText().Pairs({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"},
                                                                    {11, "10"}, {21, "0"}, {40, "0.5"}, {41, "0"},
                                                                    {42, "6.283185307179586"}}),
                                                   KindOf(Keyword::Ellipse),
                                                   true,
                                                   {10, 0}, {10, 0},
                                                   {{0, 5}, {-10, 0}, {0, -5}, {kR45, 2.5 * std::numbers::sqrt2}},
                                                   {0, 0},
                                                   EllipseXMajor},
                                         // From t = 0 to a quarter turn: the upper right quarter only.
                                         CurveCase{"EllipseQuarter",
                                                   DxfText().Pairs({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"},
                                                                    {11, "10"}, {21, "0"}, {40, "0.5"}, {41, "0"},
                                                                    {42, kHalfPi}}),
                                                   KindOf(Keyword::Ellipse),
                                                   false,
                                                   {10, 0}, {0, 5},
                                                   {{kR45, 2.5 * std::numbers::sqrt2}}, {-10, 0},
                                                   EllipseXMajor},
                                         // The minor axis is the major one turned a quarter counter-clockwise.
                                         CurveCase{"EllipseMajorAxisAlongY",
                                                   DxfText().Pairs({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"},
                                                                    {11, "0"}, {21, "10"}, {40, "0.5"}, {41, "0"},
                                                                    {42, kHalfPi}}),
                                                   KindOf(Keyword::Ellipse),
                                                   false,
                                                   {0, 10}, {-5, 0},
                                                   {{-2.5 * std::numbers::sqrt2, kR45}}, {5, 0},
                                                   EllipseYMajor},
                                         // Seen from below the parameter turns clockwise: the lower quarter.
                                         CurveCase{"EllipseExtrusionDown",
                                                   DxfText().Pairs({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"},
                                                                    {11, "10"}, {21, "0"}, {40, "0.5"}, {41, "0"},
                                                                    {42, kHalfPi}, {210, "0"}, {220, "0"},
                                                                    {230, "-1"}}),
                                                   KindOf(Keyword::Ellipse),
                                                   false,
                                                   {10, 0}, {0, -5},
                                                   {{kR45, -2.5 * std::numbers::sqrt2}}, {0, 5},
                                                   EllipseXMajor},
                                         // Extrusion (0, 0.6, 0.8): the minor axis is 0.5 (0, 8, -6), its outline
        // on the XY plane x = 10 cos t, y = 4 sin t.
        CurveCase{"EllipseTiltedIsItsOutlineFromAbove",
                  DxfText().Pairs({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {31, "0"},
                                   {40, "0.5"}, {41, "0"}, {42, kHalfPi}, {210, "0"}, {220, "0.6"}, {230, "0.8"}}),
                  KindOf(Keyword::Ellipse),
                  false,
                  {10, 0},
                  {0, 4},
                  {{kR45, 2 * std::numbers::sqrt2}},
                  {-10, 0},
                  EllipseTilted},
        CurveCase{"SplineDegree2",
                                                   DxfText().Pairs({{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "2"},
                                                                    {72, "6"}, {73, "3"}, {40, "0"}, {40, "0"},
                                                                    {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"},
                                                                    {10, "0"}, {20, "0"}, {10, "10"}, {20, "10"},
                                                                    {10, "20"}, {20, "0"}}),
                                                   KindOf(Keyword::Spline),
                                                   false,
                                                   {0, 0}, {20, 0},
                                                   {{10, 5}, {5, 3.75}, {15, 3.75}}, {10, 10},
                                                   Parabola},
                                         // Degree 1: the control polygon itself.
                                         CurveCase{"SplineDegree1",
                                                   DxfText().Pairs({{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "1"},
                                                                    {72, "5"}, {73, "3"}, {40, "0"}, {40, "0"},
                                                                    {40, "1"}, {40, "2"}, {40, "2"}, {10, "0"},
                                                                    {20, "0"}, {10, "10"}, {20, "0"}, {10, "10"},
                                                                    {20, "10"}}),
                                                   KindOf(Keyword::Spline),
                                                   false,
                                                   {0, 0}, {10, 10},
                                                   {{10, 0}, {5, 0}, {10, 5}}, {5, 5},
                                                   Corner},
        // Weights 1, cos 45°, 1 on the corners of a square: exactly a quarter circle.
        CurveCase{"SplineRationalQuarterCircle",
                  DxfText().Pairs({{0, "SPLINE"}, {8, "0"}, {70, "12"}, {71, "2"}, {72, "6"}, {73, "3"}, {40, "0"},
                                   {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "10"}, {20, "0"},
                                   {41, "1"}, {10, "10"}, {20, "10"}, {41, "0.70710678118654752"}, {10, "0"},
                                   {20, "10"}, {41, "1"}}),
                  KindOf(Keyword::Spline),
                  false,
                  {10, 0},
                  {0, 10},
                  {{kR45, kR45}, {8.660254037844386, 5}, {5, 8.660254037844386}},
                  {10, 10},
                  QuarterCircle},
        // Only fit points, all on one straight line: so is the curve through them.
        CurveCase{"SplineFitPointsOnALine",
                  DxfText().Pairs({{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "3"}, {74, "3"}, {11, "0"}, {21, "0"},
                                   {11, "4"}, {21, "0"}, {11, "10"}, {21, "0"}}),
                  KindOf(Keyword::Spline),
                  false,
                  {0, 0},
                  {10, 0},
                  {{4, 0}, {7, 0}},
                  {5, 5},
                  AlongX}),
                         CaseName<CurveCase>);

// ---- entities left out, counted or refused -------------------------------------

struct LeftOutCase {
  const char* name;
  std::string entities;
  // True for what is reported with an error. Left out items such as paper space or zero length
  // lines keep this false, though they do appear in lines.
  bool errors;
  std::vector<std::string> lines;  // on screen and in the log, in this order, before "End of file"
  // The messages handed over as problems, in order. Counts such as those of paper space or text
  // entities are told in lines only and make no problem.
  std::vector<std::string> problems;
  // How many paths are still read. A row that does not give it expects that nothing is left to
  // cut.
  std::size_t paths = 0;
};
void PrintTo(const LeftOutCase& c, std::ostream* os) { *os << c.name; }

class LeftOut : public testing::TestWithParam<LeftOutCase> {};

// A note, not an error: the picture marks where it was.
TEST(ModernReader, ZeroLengthNoteIsPlaced) {
  const auto read = Read(MmDrawing(DxfText().Line("0", "3", "4", "3", "4")));
  // Has to stop the test when it fails, since front on an empty list is undefined.
  ASSERT_EQ(read->recorded.problems.size(), 1u);
  const Problem& note = read->recorded.problems.front();
  EXPECT_EQ(note.kind, ProblemKind::LeftOut);
  // A note of this kind must not count as an error, or a drawing with one stray point could not be
  // converted cleanly.
  EXPECT_FALSE(note.error);
  EXPECT_TRUE(note.placed);
  // Exact comparison is fine here: the drawing is in millimetres and 3 and 4 are held exactly by a
  // double.
  EXPECT_EQ(note.x, 3.0);
  EXPECT_EQ(note.y, 4.0);
}

TEST_P(LeftOut, ReportedAsTheReaderSays) {
  const LeftOutCase& c = GetParam();
  const auto read = Read(MmDrawing(c.entities));
  EXPECT_EQ(HasErrors(read->found), c.errors);
  EXPECT_EQ(Paths(read->state).size(), c.paths);
  // The whole list has to match, so a summary line that appears without cause fails the row.
  EXPECT_EQ(read->recorded.ui.lines, c.lines);
  // The log opens with an empty line. For the row with one entity in paper space the full text is
  // an empty line, the units, "Left out: 1 in paper space", "End of file.  1 Primary drawing
  // entities found" and another empty line.
  std::string expectedLog = "\n";
  for (const std::string& line : c.lines) expectedLog += line + "\n";
  expectedLog += "End of file.  " + std::to_string(c.paths) + " Primary drawing entities found\n\n";
  EXPECT_EQ(read->log, expectedLog);
  std::vector<std::string> problems;
  // Only the messages are compared; the place and kind of a problem are checked by the test of the
  // zero length note.
  for (const Problem& problem : read->recorded.problems) problems.push_back(problem.message);
  EXPECT_EQ(problems, c.problems);
}

const std::string kUnits = "Units: mm ($INSUNITS 4)";

// Lines of the drawing MmDrawing writes: HEADER 1-10, "0 SECTION 2
// ENTITIES" 11-14, so the first entity's group 0 is line 15, its keyword 16.
INSTANTIATE_TEST_SUITE_P(
    ModernReader, LeftOut,
    testing::Values(
        LeftOutCase{"PaperSpaceLeftOut",
                    DxfText()
                        .Pairs({{0, "LINE"}, {67, "1"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "0"}})
                        .Line("0", "0", "0", "1", "0"),
                    false,
                    {kUnits, "Left out: 1 in paper space"},
                    {},
                    1},
        LeftOutCase{"ZeroLengthLineLeftOutWithANote",
                    DxfText().Line("0", "1", "1", "1", "1"),
                    false,
                    {kUnits, "Left out: 1 of zero length"},
                    {"LINE of zero length left out"}},
        LeftOutCase{"CircleOfRadiusZero",
                    DxfText().Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "0"}}),
                    false,
                    {kUnits, "Left out: 1 of zero length"},
                    {"CIRCLE of zero length left out"}},
        LeftOutCase{"LwpolylineWithOneVertexIsOfZeroLength",
                    DxfText().Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {90, "1"}, {10, "3"}, {20, "4"}}),
                    false,
                    {kUnits, "Left out: 1 of zero length"},
                    {"LWPOLYLINE of zero length left out"}},
        LeftOutCase{
            "PaperSpaceAndZeroLengthOnOneLine",
            DxfText().Pairs({{0, "CIRCLE"}, {67, "1"}, {10, "0"}, {20, "0"}, {40, "5"}}).Line("0", "2", "2", "2", "2"),
            false,
            {kUnits, "Left out: 1 in paper space, 1 of zero length"},
            {"LINE of zero length left out"}},
        LeftOutCase{"SplineOnOnePointIsOfZeroLength",
                    DxfText().Pairs({{0, "SPLINE"}, {8, "0"}, {71, "1"}, {10, "2"}, {20, "2"}, {10, "2"}, {20, "2"}}),
                    false,
                    {kUnits, "Left out: 1 of zero length"},
                    {"SPLINE of zero length left out"}},
        // Kinds without a cutting path, counted by name, names in alphabetical order.
        LeftOutCase{"TextAndHatchNotCut",
                    DxfText()
                        .Pairs({{0, "TEXT"}, {8, "0"}, {1, "hello"}})
                        .Pairs({{0, "HATCH"}, {8, "0"}})
                        .Pairs({{0, "MTEXT"}, {8, "0"}})
                        .Pairs({{0, "HATCH"}, {8, "0"}}),
                    false,
                    {kUnits, "Not cut: 2 HATCH, 1 MTEXT, 1 TEXT"},
                    {}},
        LeftOutCase{"PolylineMeshNotCut",
                    DxfText()
                        .Pairs({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "16"}, {71, "2"}, {72, "2"}})
                        .Vertex("0", "0")
                        .Vertex("1", "0")
                        .Vertex("0", "1")
                        .Vertex("1", "1")
                        .Seqend(),
                    false,
                    {kUnits, "Not cut: 1 POLYLINE mesh"},
                    {}},
        LeftOutCase{"UnknownKindIsAnErrorOnce",
                    DxfText().Pairs({{0, "WIDGET"}, {8, "0"}}).Pairs({{0, "WIDGET"}, {8, "0"}}),
                    true,
                    {"WIDGET not  implemented", kUnits},
                    {"WIDGET not  implemented"}},
        LeftOutCase{"SplineWithTooFewKnotsIsAnError",
                    DxfText().Pairs({{0, "SPLINE"}, {8, "0"}, {71, "2"}, {40, "0"}, {40, "1"}, {10, "0"}, {20, "0"},
                                     {10, "5"}, {20, "5"}, {10, "10"}, {20, "0"}}),
                    true,
                    {"**ERROR** Line 16: the SPLINE cannot be cut (bad definition); it is left out", kUnits},
                    {"**ERROR** Line 16: the SPLINE cannot be cut (bad definition); it is left out"}},
        // 2147483647 mm is the last whole millimetre of 32 bits.
        LeftOutCase{"PointAtTheLimitIsKept",
                    DxfText().Line("0", "0", "0", "2147483647", "-2147483647"),
                    false,
                    {kUnits},
                    {},
                    1},
        LeftOutCase{"PointBeyondTheLimitIsOutOfRange",
                    DxfText().Line("0", "0", "0", "1", "0").Line("0", "0", "0", "2147483648", "0"),
                    true,
                    {"**ERROR** Line 28: the LINE is out of range; it is left out", kUnits},
                    {"**ERROR** Line 28: the LINE is out of range; it is left out"},
                    1},
        LeftOutCase{"ArcEndBeyondTheLimit",
                    DxfText().Arc("0", "2147483000", "0", "1000", "0", "90"),
                    true,
                    {"**ERROR** Line 16: the ARC is out of range; it is left out", kUnits},
                    {"**ERROR** Line 16: the ARC is out of range; it is left out"}},
        LeftOutCase{"LwpolylineVertexBeyondTheLimit",
                    DxfText().Pairs(
                        {{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "0"}, {20, "-3000000000"}}),
                    true,
                    {"**ERROR** Line 16: the LWPOLYLINE is out of range; it is left out", kUnits},
                    {"**ERROR** Line 16: the LWPOLYLINE is out of range; it is left out"}}),
    CaseName<LeftOutCase>);

// A POLYLINE whose SEQEND is missing ends where the next entity, the
// section or the file begins: nothing is lost, and no later VERTEX joins it.
struct SeqendCase {
  const char* name;
  // The complete drawing, since the rows differ in how the section and the file end.
  std::string text;
  std::vector<Segment> segments;  // every path's, in order
  // Full log lines. An empty list also states that the reading must be free of errors.
  std::vector<std::string> errors;
};
void PrintTo(const SeqendCase& c, std::ostream* os) { *os << c.name; }

class WithoutSeqend : public testing::TestWithParam<SeqendCase> {};

TEST_P(WithoutSeqend, PolylineEndsAtWhatFollows) {
  const SeqendCase& c = GetParam();
  const auto read = Read(c.text);
  // Works in both directions: a row without errors fails if one is reported, and the cut off file
  // fails if none is.
  EXPECT_EQ(HasErrors(read->found), !c.errors.empty());
  ExpectSegments(AllSegments(read->state), c.segments);
  for (const std::string& error : c.errors) EXPECT_TRUE(read->HasLogLine(error)) << read->log;
}

// The POLYLINE announces vertices with group 66 and then never closes them with a SEQEND. Callers
// add what follows, and that is what has to end it.
std::string OpenPolyline() {
  return DxfText().Pairs({{0, "POLYLINE"}, {8, "0"}, {66, "1"}}).Vertex("0", "0").Vertex("10", "0");
}

// In the second row a VERTEX at (50,50) comes after the LINE. Joined to the polyline it would add
// a segment from (10,0) to (50,50), and the list would hold three segments where two are expected.
// A file that stops without EOF still keeps its polyline and gets an error naming its last line.
INSTANTIATE_TEST_SUITE_P(
    ModernReader, WithoutSeqend,
    testing::Values(SeqendCase{"AtEndsec", MmDrawing(OpenPolyline()), {L({0, 0}, {10, 0})}, {}},
                    SeqendCase{"AtTheNextEntity",
                               MmDrawing(OpenPolyline() +
                                         DxfText().Line("0", "20", "0", "30", "0").Vertex("50", "50").str()),
                               {L({0, 0}, {10, 0}), L({20, 0}, {30, 0})},
                               {}},
                    SeqendCase{"AtEof",
                               DxfText().Section("ENTITIES").Raw(OpenPolyline()).Eof(),
                               {L({0, 0}, {10, 0})},
                               {}},
                    // Lines 1-4 SECTION ENTITIES, 5-10 POLYLINE, 11-16 and 17-22 the VERTEXes.
                    SeqendCase{"AtTheEndOfACutOffFile",
                               DxfText().Section("ENTITIES").Raw(OpenPolyline()),
                               {L({0, 0}, {10, 0})},
                               {"**ERROR** File ends at line 22 without an EOF record: it may be cut off"}}),
    CaseName<SeqendCase>);

// Inches that are in range as numbers but not once they are millimetres:
// 84 552 000 in = 2 147 620 800 mm.
TEST(ModernReader, RangeIsJudgedInMillimetres) {
  // The limit of 2147483647 mm is a little over 84 546 600 inches, so this number is beyond it in
  // inches and far within it in millimetres.
  const std::string entities = DxfText().Line("0", "0", "0", "84552000", "0");
  const auto inches =
      Read(DxfText().Header({{9, "$INSUNITS"}, {70, "1"}}).Section("ENTITIES").Raw(entities).EndSec().Eof());
  EXPECT_TRUE(HasErrors(inches->found));
  // The LINE has to be gone altogether, not cut short at the limit.
  EXPECT_TRUE(Paths(inches->state).empty());
  EXPECT_TRUE(inches->HasLogLine("**ERROR** Line 16: the LINE is out of range; it is left out")) << inches->log;
  // The same entity text again, read as millimetres, shows that it is the unit and not the number
  // that put it out of range.
  const auto mm = Read(MmDrawing(entities));
  EXPECT_FALSE(HasErrors(mm->found));
  EXPECT_EQ(Paths(mm->state).size(), 1u);
}

// ---- blocks and their placements ---------------------------------------------

// Block B: a LINE (0,0)-(10,0) and an ARC about the origin from (5,0) to (0,5).
std::string BlockB(const std::string& baseX = "0", const std::string& baseY = "0") {
  // Most placing tests use this block. The LINE shows shift, turn and scale, and the ARC shows
  // besides whether a mirrored copy turns the other way. The base point is the spot of the block
  // that lands on the insertion point.
  return DxfText()
      .Pairs({{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, baseX}, {20, baseY}, {3, "B"}})
      .Line("0", "0", "0", "10", "0")
      .Arc("0", "0", "0", "5", "0", "90")
      .EndBlk();
}

struct PlaceCase {
  const char* name;
  std::string blocks;
  // The main program: INSERTs, with whatever records belong to them.
  std::string inserts;
  std::vector<Segment> segments;  // of every path of the main program, in order
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class Placing : public testing::TestWithParam<PlaceCase> {};

TEST_P(Placing, BlockCopiesLieWhereTheInsertPutsThem) {
  const PlaceCase& c = GetParam();
  const auto read = ReadAndPlace(MmDrawing(c.inserts, c.blocks));
  EXPECT_FALSE(HasErrors(read->found)) << read->log;
  // After placing, no INSERT may be left among the entries; Paths would skip one silently, so it
  // is looked for here.
  for (const EntityId id : read->state.main) {
    EXPECT_EQ(read->state[id].kind, kKindPath);
  }
  // Copies are expected in the order of the INSERTs and, within a copy, in the order of the
  // block's entities.
  ExpectSegments(AllSegments(read->state), c.segments);
}

// Only what a test cares about is passed. Groups left out count as no shift, scale 1, no turn and
// a single copy, so InsertOf("NAMED", {}) lays the block down just as it was drawn.
std::string InsertOf(std::string_view block, DxfPairs placement) {
  return DxfText().Pairs({{0, "INSERT"}, {8, "0"}, {2, std::string(block)}}).Pairs(placement);
}

// A point goes to insertion + turn(scale * (p - base)). With the base (10,0), a turn of 90° and
// the insertion (100,0), the point (0,0) becomes (-10,0), then (0,-10), then (100,-10). In the
// nested row (10,0) goes to (10,10) inside OUTER and to (120,20) in the drawing. The grid's
// columns start at 0, 20 and 40 although the block is scaled by 0.5.
INSTANTIATE_TEST_SUITE_P(
    ModernReader, Placing,
    testing::Values(
        PlaceCase{"InsertionPoint",
                  BlockB(),
                  InsertOf("B", {{10, "100"}, {20, "50"}}),
                  {L({100, 50}, {110, 50}), Ccw({105, 50}, {100, 55}, {100, 50})}},
        // The base point goes to the insertion point.
        PlaceCase{"BasePoint",
                  BlockB("10", "0"),
                  InsertOf("B", {{10, "0"}, {20, "0"}}),
                  {L({-10, 0}, {0, 0}), Ccw({-5, 0}, {-10, 5}, {-10, 0})}},
        PlaceCase{"UniformScale",
                  BlockB(),
                  InsertOf("B", {{10, "0"}, {20, "0"}, {41, "2"}, {42, "2"}}),
                  {L({0, 0}, {20, 0}), Ccw({10, 0}, {0, 10}, {0, 0})}},
        PlaceCase{"NegativeXScaleMirrorsAndTurnsArcsCw",
                  BlockB(),
                  InsertOf("B", {{10, "0"}, {20, "0"}, {41, "-1"}}),
                  {L({0, 0}, {-10, 0}), Cw({-5, 0}, {0, 5}, {0, 0})}},
        PlaceCase{"NegativeYScaleMirrorsAndTurnsArcsCw",
                  BlockB(),
                  InsertOf("B", {{10, "0"}, {20, "0"}, {42, "-1"}}),
                  {L({0, 0}, {10, 0}), Cw({5, 0}, {0, -5}, {0, 0})}},
        PlaceCase{"BothScalesNegativeIsAHalfTurn",
                  BlockB(),
                  InsertOf("B", {{10, "0"}, {20, "0"}, {41, "-1"}, {42, "-1"}}),
                  {L({0, 0}, {-10, 0}), Ccw({-5, 0}, {0, -5}, {0, 0})}},
        PlaceCase{"Rotation90",
                  BlockB(),
                  InsertOf("B", {{10, "0"}, {20, "0"}, {50, "90"}}),
                  {L({0, 0}, {0, 10}), Ccw({0, 5}, {-5, 0}, {0, 0})}},
        // p -> (100, 0) + R90 (p - (10, 0)).
        PlaceCase{"Rotation90AboutTheBasePoint",
                  BlockB("10", "0"),
                  InsertOf("B", {{10, "100"}, {20, "0"}, {50, "90"}}),
                  {L({100, -10}, {100, 0}), Ccw({100, -5}, {95, -10}, {100, -10})}},
        // The insertion point is an object point too: (100, 0) seen from below is (-100, 0).
        PlaceCase{"InsertExtrusionDownMirrors",
                  BlockB(),
                  InsertOf("B", {{10, "100"}, {20, "0"}, {210, "0"}, {220, "0"}, {230, "-1"}}),
                  {L({-100, 0}, {-110, 0}), Cw({-105, 0}, {-100, 5}, {-100, 0})}},
        // Row by row, columns within a row; spacings are not scaled.
        PlaceCase{
            "ColumnsAndRows",
            DxfText().Pairs({{0, "BLOCK"}, {2, "L"}, {10, "0"}, {20, "0"}}).Line("0", "0", "0", "10", "0").EndBlk(),
            InsertOf("L",
                     {{10, "0"}, {20, "0"}, {41, "0.5"}, {42, "0.5"}, {70, "3"}, {71, "2"}, {44, "20"}, {45, "30"}}),
            {L({0, 0}, {5, 0}), L({20, 0}, {25, 0}), L({40, 0}, {45, 0}), L({0, 30}, {5, 30}), L({20, 30}, {25, 30}),
             L({40, 30}, {45, 30})}},
        // The grid turns with the block.
        PlaceCase{
            "ColumnsTurnWithTheBlock",
            DxfText().Pairs({{0, "BLOCK"}, {2, "L"}, {10, "0"}, {20, "0"}}).Line("0", "0", "0", "10", "0").EndBlk(),
            InsertOf("L", {{10, "0"}, {20, "0"}, {50, "90"}, {70, "2"}, {44, "20"}}),
            {L({0, 0}, {0, 10}), L({-0.0, 20}, {0, 30})}},
        PlaceCase{
            "ColumnsWithoutSpacingAreOneCopy",
            DxfText().Pairs({{0, "BLOCK"}, {2, "L"}, {10, "0"}, {20, "0"}}).Line("0", "0", "0", "10", "0").EndBlk(),
            InsertOf("L", {{10, "0"}, {20, "0"}, {70, "3"}}),
            {L({0, 0}, {10, 0})}},
        // OUTER holds B at (10, 0) turned 90°, and is placed at (100, 0) twice as large:
        // p -> (100, 0) + 2 ((10, 0) + R90 p).
        PlaceCase{"NestedBlocksCompose",
                  BlockB() + DxfText()
                                 .Pairs({{0, "BLOCK"}, {2, "OUTER"}, {10, "0"}, {20, "0"}})
                                 .Raw(InsertOf("B", {{10, "10"}, {20, "0"}, {50, "90"}}))
                                 .EndBlk()
                                 .str(),
                  InsertOf("OUTER", {{10, "100"}, {20, "0"}, {41, "2"}, {42, "2"}}),
                  {L({120, 0}, {120, 20}), Ccw({120, 10}, {110, 0}, {120, 0})}},
        // The ATTRIBs after an INSERT and their SEQEND belong to it.
        PlaceCase{"AttributesFollowTheInsert", BlockB(),
                  InsertOf("B", {{66, "1"}, {10, "100"}, {20, "50"}}) +
                      DxfText()
                          .Pairs({{0, "ATTRIB"}, {8, "0"}, {10, "0"}, {20, "0"}, {1, "42"}, {2, "TAG"}})
                          .Seqend()
                          .str(),
                  {L({100, 50}, {110, 50}), Ccw({105, 50}, {100, 55}, {100, 50})}},
        // Named by group 2; group 3 stands in where 2 is missing. The handle (5) names nothing.
        PlaceCase{"BlockNamedByGroup2NotByHandle",
                  DxfText()
                      .Pairs({{0, "BLOCK"}, {5, "1F"}, {2, "NAMED"}, {10, "0"}, {20, "0"}})
                      .Line("0", "0", "0", "1", "0")
                      .EndBlk()
                      .Pairs({{0, "BLOCK"}, {5, "20"}, {3, "ONLY3"}, {10, "0"}, {20, "0"}})
                      .Line("0", "0", "0", "2", "0")
                      .EndBlk(),
                  InsertOf("NAMED", {}) + InsertOf("ONLY3", {}),
                  {L({0, 0}, {1, 0}), L({0, 0}, {2, 0})}}),
    CaseName<PlaceCase>);

// An entity on layer 0 inside a block takes the INSERT's layer; one on a
// layer of its own keeps it.
TEST(ModernReader, LayerZeroInABlockTakesTheInsertsLayer) {
  // Two lines of different length on two layers, in a fixed order, so that paths[0] is the one
  // from layer 0 and paths[1] the one from KEEP.
  const std::string blocks = DxfText()
                                 .Pairs({{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}})
                                 .Line("0", "0", "0", "1", "0")
                                 .Line("KEEP", "0", "0", "2", "0")
                                 .EndBlk();
  const auto read = ReadAndPlace(MmDrawing(DxfText().Pairs({{0, "INSERT"}, {8, "CUT"}, {2, "B"}}), blocks));
  EXPECT_FALSE(HasErrors(read->found));
  const auto paths = Paths(read->state);
  ASSERT_EQ(paths.size(), 2u);
  // A path holds an index into the drawing's table of names, not the name itself.
  EXPECT_EQ(read->state.layerNames[paths[0]->layerName], "CUT");
  EXPECT_EQ(read->state.layerNames[paths[1]->layerName], "KEEP");
}

// Runs of entities on one layer, broken by another, by a name written with
// blanks around it and by one that is no number: each keeps its own layer.
TEST(ModernReader, EveryEntityKeepsItsLayerAcrossRunsOfLayers) {
  // Goes back to an earlier layer several times, so a reader that remembers the last layer has to
  // notice each change, both to a new name and to one seen before.
  const char* written[] = {"2", "2", "7", "2", "  7  ", "CUT", "7", "CUT", "2"};
  DxfText entities;
  for (const char* layer : written) entities.Line(layer, "0", "0", "1", "0");
  const auto read = Read(MmDrawing(entities));
  EXPECT_FALSE(HasErrors(read->found));
  // The number of a layer is 0 where its name is no number, as for CUT. Such layers can be told
  // apart by their names alone.
  const std::vector<std::uint32_t> numbers = {2, 2, 7, 2, 7, 0, 7, 0, 2};
  const std::vector<std::string> names = {"2", "2", "7", "2", "7", "CUT", "7", "CUT", "2"};
  // Stops before the loop, which indexes three lists by the same counter.
  ASSERT_EQ(read->state.main.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    SCOPED_TRACE(written[i]);
    const Entity& entity = read->state[read->state.main[i]];
    EXPECT_EQ(entity.layer, numbers[i]);
    EXPECT_EQ(read->state.layerNames[entity.layerName], names[i]);
  }
  // The blanks around "  7  " must not make a further name: it shares the entry of "7", which
  // leaves "2", "7" and "CUT" beside "0".
  EXPECT_EQ(read->state.layerNames.size(), 4u);  // "0" and the three used
}

// Only layers that are cut need a feed: layer 0 inside a block is the
// INSERT's, so the INSERT's layer is the one that must have it.
struct FeedCase {
  const char* name;
  // The layer of the one LINE inside the block.
  std::string blockLayer;
  // The layer of the INSERT, which a LINE on layer 0 takes over when it is placed.
  std::string insertLayer;
  std::vector<std::string> errors;
  // The layer the line is on after placing, whether or not an error was reported for it.
  std::string placedOn;
};
void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

class FeedLayers : public testing::TestWithParam<FeedCase> {};

TEST_P(FeedLayers, ChecksTheLayerThatIsCut) {
  const FeedCase& c = GetParam();
  const std::string blocks = DxfText()
                                 .Pairs({{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}})
                                 .Line(c.blockLayer, "0", "0", "1", "0")
                                 .EndBlk();
  ReadOptions options = ModernOptions();
  // The single layer with a feed. That DRAFT and 0 have none is what the rows build on.
  options.layerHasFeed = [](std::string_view name) { return name == "CUT"; };
  test::RecordedReports recorded;
  Drawing state;
  std::istringstream input(MmDrawing(DxfText().Pairs({{0, "INSERT"}, {8, c.insertLayer}, {2, "B"}}), blocks));
  Findings found = ReadDrawing(state, input, recorded.reports(), options);
  // Placing is needed for the last check only, which looks at the layer of the copy. Its findings
  // are joined to those of the reading, so an error from either step counts.
  found |= FlattenInserts(state, 0.01, kDefaultMaxMoves, recorded.reports()).findings;
  EXPECT_EQ(HasErrors(found), !c.errors.empty());
  std::vector<std::string> errors;
  for (const std::string& line : recorded.ui.lines) {
    // Leaves out the units line and other notices, so the comparison is about errors alone.
    if (line.starts_with("**ERROR**")) errors.push_back(line);
  }
  EXPECT_EQ(errors, c.errors);
  const auto paths = Paths(state);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(state.layerNames[paths[0]->layerName], c.placedOn);
}

// In the first row layer 0 has no feed, yet nothing is reported, because the line inside the block
// is cut on CUT. In the last row the line keeps its own layer CUT, which has a feed, and the
// expected error is for DRAFT, the layer of the INSERT.
INSTANTIATE_TEST_SUITE_P(
    ModernReader, FeedLayers,
    testing::Values(FeedCase{"LayerZeroPlacedOnAFeedLayer", "0", "CUT", {}, "CUT"},
                    FeedCase{"LayerZeroPlacedOnLayerZero", "0", "0", {"**ERROR** Layer 0 has no feed rate"}, "0"},
                    FeedCase{"OwnLayerWithoutFeed", "DRAFT", "CUT", {"**ERROR** Layer DRAFT has no feed rate"},
                             "DRAFT"},
                    FeedCase{"OwnFeedLayerPlacedOnALayerWithout", "CUT", "DRAFT",
                             {"**ERROR** Layer DRAFT has no feed rate"}, "CUT"}),
    CaseName<FeedCase>);

// Paper space layouts are blocks too; none of them is cut.
TEST(ModernReader, PaperSpaceBlockIsNoBlock) {
  // The leading star and the name mark this block as a layout. It holds a LINE of its own, which
  // must not turn up among the paths.
  const std::string blocks = DxfText()
                                 .Pairs({{0, "BLOCK"}, {2, "*Paper_Space0"}, {10, "0"}, {20, "0"}})
                                 .Line("0", "0", "0", "1", "0")
                                 .EndBlk();
  const auto read = Read(MmDrawing(DxfText().Line("0", "0", "0", "5", "0"), blocks));
  EXPECT_FALSE(HasErrors(read->found));
  // The block is dropped while reading, not just left unplaced, so an INSERT could not refer to
  // it.
  EXPECT_TRUE(read->state.blocks.empty());
  EXPECT_EQ(Paths(read->state).size(), 1u);
}

struct BlockErrorCase {
  const char* name;
  std::string blocks;
  // Many rows add a second, sound INSERT of B, to show that one bad placement does not take the
  // others with it.
  std::string inserts;
  std::string error;  // on screen, in the log and among the problems
  std::size_t paths;  // what is still placed
};
void PrintTo(const BlockErrorCase& c, std::ostream* os) { *os << c.name; }

class BlockErrors : public testing::TestWithParam<BlockErrorCase> {};

TEST_P(BlockErrors, ReportedAndLeftOut) {
  const BlockErrorCase& c = GetParam();
  const auto read = ReadAndPlace(MmDrawing(c.inserts, c.blocks));
  EXPECT_TRUE(HasErrors(read->found));
  // Two paths for each copy of B that is still placed, its LINE and its ARC.
  EXPECT_EQ(Paths(read->state).size(), c.paths);
  EXPECT_TRUE(read->HasScreenLine(c.error)) << testing::PrintToString(read->recorded.ui.lines);
  EXPECT_TRUE(read->HasLogLine(c.error)) << read->log;
  std::size_t reported = 0;
  // Counted among the problems and not the screen lines, where finding the text once would not
  // show a repetition.
  for (const Problem& problem : read->recorded.problems) reported += problem.message == c.error ? 1 : 0;
  EXPECT_EQ(reported, 1u);  // once, however many copies
  // Every coordinate still listed is one a program can hold.
  for (const Segment& s : AllSegments(read->state)) EXPECT_TRUE(std::fabs(s.end.x) <= 2147483647.0);
}

// In the nested rows the error names OUTER, the block the main program places, not B inside it.
// The shift of 2000000000 is within range but doubled by OUTER's scale it is 4000000000, beyond
// 2147483647. An array of 1001 by 1000 makes 1 001 000 copies where 1 000 000 are allowed. 1e400
// is too large for a double. The block inside itself still gives its own LINE once.
INSTANTIATE_TEST_SUITE_P(
    ModernReader, BlockErrors,
    testing::Values(
        BlockErrorCase{"MissingBlock", BlockB(), InsertOf("NOPE", {}) + InsertOf("B", {}),
                       "**ERROR** Block not found: NOPE", 2},
        BlockErrorCase{"BlockInsideItself",
                       DxfText()
                           .Pairs({{0, "BLOCK"}, {2, "SELF"}, {10, "0"}, {20, "0"}})
                           .Line("0", "0", "0", "1", "0")
                           .Raw(InsertOf("SELF", {{10, "5"}}))
                           .EndBlk(),
                       InsertOf("SELF", {}), "**ERROR** Block refers to itself: SELF", 1},
        BlockErrorCase{"ScaleThrowsTheBlockOutOfRange", BlockB(),
                       InsertOf("B", {{41, "1e12"}, {42, "1e12"}}) + InsertOf("B", {{10, "50"}}),
                       "**ERROR** Block B is placed out of range; it is left out", 2},
        BlockErrorCase{"InsertionPointOutOfRange", BlockB(), InsertOf("B", {{10, "1e10"}, {20, "0"}}),
                       "**ERROR** Block B is placed out of range; it is left out", 0},
        // Every copy of the array is out: still one report.
        BlockErrorCase{"ArrayOutOfRangeReportedOnce", BlockB(), InsertOf("B", {{10, "1e10"}, {70, "3"}, {44, "10"}}),
                       "**ERROR** Block B is placed out of range; it is left out", 0},
        // Within range on its own, beyond it through the block that holds it.
        BlockErrorCase{"NestedPlacementOutOfRange",
                       BlockB() + DxfText()
                                      .Pairs({{0, "BLOCK"}, {2, "OUTER"}, {10, "0"}, {20, "0"}})
                                      .Raw(InsertOf("B", {{10, "2000000000"}}))
                                      .EndBlk()
                                      .str(),
                       InsertOf("OUTER", {{41, "2"}, {42, "2"}}),
                       "**ERROR** Block OUTER is placed out of range; it is left out", 0},
        // A scale that is no finite number places nothing a program could hold either.
        BlockErrorCase{"InfiniteScaleOutOfRange", BlockB(), InsertOf("B", {{41, "1e400"}}) + InsertOf("B", {}),
                       "**ERROR** Block B is placed out of range; it is left out", 2},
        BlockErrorCase{"InfiniteInsertionPointOutOfRange", BlockB(), InsertOf("B", {{20, "-1e400"}}),
                       "**ERROR** Block B is placed out of range; it is left out", 0},
        // 1001 x 1000 copies: one more row of them than the cap allows.
        BlockErrorCase{"ArrayOverTheCapOfCopies", BlockB(),
                       InsertOf("B", {{70, "1001"}, {71, "1000"}, {44, "10"}, {45, "10"}}) + InsertOf("B", {}),
                       "**ERROR** Block B has more than 1000000 copies; it is left out", 2},
        BlockErrorCase{"NestedArrayOverTheCapOfCopies",
                       BlockB() + DxfText()
                                      .Pairs({{0, "BLOCK"}, {2, "OUTER"}, {10, "0"}, {20, "0"}})
                                      .Raw(InsertOf("B", {{70, "2000"}, {71, "1000"}, {44, "1"}, {45, "1"}}))
                                      .EndBlk()
                                      .str(),
                       InsertOf("OUTER", {}), "**ERROR** Block OUTER has more than 1000000 copies; it is left out", 0}),
    CaseName<BlockErrorCase>);

// What the check before placing counts is what placing makes: every copy
// of an array, through nested blocks, so that a small drawing cannot place
// more than the move limit allows.
struct CountCase {
  const char* name;
  std::string blocks;
  std::string inserts;
  // Wide enough for 1 000 000 copies of OUTER with 1 000 000 copies of B in each, at 2 lines
  // apiece: 2 000 000 000 000, which 32 bits cannot hold.
  std::uint64_t lines;
  bool place;  // small enough to place and count again
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CopiesCounted : public testing::TestWithParam<CountCase> {};

TEST_P(CopiesCounted, BeforePlacingAsAfter) {
  const CountCase& c = GetParam();
  const auto read = Read(MmDrawing(c.inserts, c.blocks));
  EXPECT_FALSE(HasErrors(read->found));
  // Works on the drawing with its INSERTs still unplaced, so the number has to come from
  // multiplying and not from making the copies.
  EXPECT_EQ(CountDrawnMoveLines(read->state, kDefaultMaxMoves).lines, c.lines);
  // A limit just one below the count: the check must refuse on an excess of a single line, and a
  // count that is one too low would let the program through.
  const ProgramCheck check =
      CheckDrawnProgram(read->state, c.lines - 1, read->recorded.reports());
  EXPECT_TRUE(check.overMoveLimit);
  // The message has to give the full count, not the number at which the limit was first passed.
  EXPECT_EQ(read->recorded.ui.lines.back(), "**ERROR** The program would have " + std::to_string(c.lines) +
                                                " move lines, more than the limit of " + std::to_string(c.lines - 1));
  // The rows with millions of copies and more end here, as placing them would take far too much
  // memory.
  if (!c.place) return;
  EXPECT_FALSE(HasErrors(FlattenInserts(read->state, 0.01, kDefaultMaxMoves, read->recorded.reports()).findings));
  // Each segment stands for one move line, which ties the count made beforehand to what is really
  // there.
  EXPECT_EQ(AllSegments(read->state).size(), c.lines);
  // Counting once more, now over plain paths without any INSERT, has to agree with the count taken
  // through the blocks.
  EXPECT_EQ(CountDrawnMoveLines(read->state, kDefaultMaxMoves).lines, c.lines);
}

// Wraps INSERTs in a block so that counts multiply. With two copies of B, OUTER has 4 lines;
// placed in three rows that is 12, and one more B makes 14. With one B and an array of four it has
// 10 lines; two copies make 20, and two plain copies of B bring 24.
std::string OuterOf(const std::string& inner) {
  return DxfText().Pairs({{0, "BLOCK"}, {2, "OUTER"}, {10, "0"}, {20, "0"}}).Raw(inner).EndBlk();
}

// Block B cuts 2 lines: its LINE and its quarter ARC.
INSTANTIATE_TEST_SUITE_P(
    ModernReader, CopiesCounted,
    testing::Values(CountCase{"OneCopy", BlockB(), InsertOf("B", {}), 2, true},
                    CountCase{"ColumnsAndRows", BlockB(), InsertOf("B", {{70, "3"}, {71, "2"}, {44, "20"}, {45, "20"}}),
                              12, true},
                    CountCase{"ColumnsWithoutSpacingAreOne", BlockB(), InsertOf("B", {{70, "3"}}), 2, true},
                    CountCase{"NestedArraysMultiply", BlockB() + OuterOf(InsertOf("B", {{70, "2"}, {44, "20"}})),
                              InsertOf("OUTER", {{71, "3"}, {45, "50"}}) + InsertOf("B", {}), 14, true},
                    // The same block met again, counted once and then taken as known.
                    CountCase{"KnownBlockCountedPerInsert",
                              BlockB() + OuterOf(InsertOf("B", {}) + InsertOf("B", {{70, "4"}, {44, "20"}})),
                              InsertOf("B", {{70, "2"}, {44, "20"}}) + InsertOf("OUTER", {{70, "2"}, {44, "200"}}), 24,
                              true},
                    CountCase{"MillionCopies", BlockB(),
                              InsertOf("B", {{70, "1000"}, {71, "1000"}, {44, "20"}, {45, "20"}}), 2000000, false},
                    CountCase{"NestedMillionsOverflowNothing",
                              BlockB() + OuterOf(InsertOf("B", {{70, "1000"}, {71, "1000"}, {44, "20"}, {45, "20"}})),
                              InsertOf("OUTER", {{70, "1000"}, {71, "1000"}, {44, "1e5"}, {45, "1e5"}}),
                              2000000000000, false}),
    CaseName<CountCase>);

// Placing counts what it makes, the growth of curves under unequal scales
// too: the pieces placed are the running total, and one limit below it
// stops placing with an error.
TEST(PlacingCounts, WhatItMakes) {
  // The value is the scale in y while x stays at 1: the first run keeps circles round, and the
  // second stretches them.
  for (const char* scaleY : {"1", "3"}) {
    SCOPED_TRACE(scaleY);
    const std::string inserts = InsertOf("B", {{42, scaleY}, {70, "3"}, {44, "20"}});
    // Read afresh for each of the three placings, because FlattenInserts replaces the INSERTs in
    // the drawing it is given and leaves nothing to place a second time.
    const auto placed = Read(MmDrawing(inserts, BlockB()));
    const Placed all = FlattenInserts(placed->state, 0.01, kDefaultMaxMoves, placed->recorded.reports());
    EXPECT_FALSE(all.overMoveLimit);
    // Taken from the result and not written down as a number, as the pieces a stretched arc needs
    // depend on how the curve is approximated.
    const std::size_t made = AllSegments(placed->state).size();
    EXPECT_EQ(all.moveLines, made);
    // Unscaled, three copies of a LINE and an ARC; stretched, the ARC is an ellipse of several.
    if (std::string(scaleY) == "1") {
      // Three columns with one LINE and one ARC each.
      EXPECT_EQ(made, 6u);
    } else {
      EXPECT_GT(made, 6u);
    }

    // The largest limit there is leaves room for every curve.
    const auto unbounded = Read(MmDrawing(inserts, BlockB()));
    // At this limit any sum of the limit and another number would wrap round to a small one and
    // could stop the placing early, so the result must be the same as with the ordinary limit.
    const Placed anyNumber = FlattenInserts(unbounded->state, 0.01, std::numeric_limits<std::uint64_t>::max(),
                                            unbounded->recorded.reports());
    EXPECT_EQ(anyNumber.moveLines, made);
    EXPECT_EQ(AllSegments(unbounded->state).size(), made);

    // One line less than needed. The placing has to notice it while curves are still growing,
    // since their pieces are not known before they are made.
    const auto stopped = Read(MmDrawing(inserts, BlockB()));
    const Placed over = FlattenInserts(stopped->state, 0.01, made - 1, stopped->recorded.reports());
    EXPECT_TRUE(over.overMoveLimit);
    EXPECT_TRUE(HasErrors(over.findings));
    ASSERT_FALSE(stopped->recorded.ui.lines.empty());
    // Only the beginning and the limit at the end are checked; the number between them is left
    // open.
    EXPECT_TRUE(stopped->recorded.ui.lines.back().starts_with("**ERROR** The program would have "))
        << stopped->recorded.ui.lines.back();
    EXPECT_TRUE(stopped->recorded.ui.lines.back().ends_with(" move lines, more than the limit of " +
                                                            std::to_string(made - 1)));
  }
}

// ---- names in other scripts ------------------------------------------------------

struct TextCase {
  const char* name;
  // Header variables as pairs, a name in group 9 followed by its value. They decide how the bytes
  // of the names are read.
  std::vector<std::pair<int, std::string>> header;
  std::string layer;     // as the file holds it
  std::string expected;  // UTF-8, as the records and logs hold it
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class Names : public testing::TestWithParam<TextCase> {};

// The layer and block name reach the records and the logs as UTF-8.
TEST_P(Names, ReachRecordsAndLogsAsUtf8) {
  const TextCase& c = GetParam();
  // The same spelling serves as the name of the block, as the layer of the LINE and as the
  // reference in the INSERT, so each row checks the three uses together.
  const std::string blocks =
      DxfText().Pairs({{0, "BLOCK"}, {2, c.layer}, {10, "0"}, {20, "0"}}).Line("0", "0", "0", "1", "0").EndBlk();
  const std::string entities =
      DxfText().Line(c.layer, "0", "0", "1", "0").Pairs({{0, "INSERT"}, {8, "0"}, {2, c.layer}});
  // Missing only through the name's spelling: a second INSERT names it in another form.
  const std::string missing = DxfText().Pairs({{0, "INSERT"}, {8, "0"}, {2, c.layer + "x"}});
  // The INSERTs below are on layer 0, the one layer given a feed. Only the LINE's layer is
  // therefore reported, and this is how its name gets into the logs.
  ReadOptions options = ModernOptions();
  options.layerHasFeed = [](std::string_view name) { return name == "0"; };
  DxfText header;
  for (const auto& [code, value] : c.header) header.Pair(code, value);
  // Built by hand because the header belongs to the case; it names no unit, unlike the drawings
  // from MmDrawing.
  const std::string text = DxfText()
                               .Section("HEADER")
                               .Raw(header.str())
                               .EndSec()
                               .Section("BLOCKS")
                               .Raw(blocks)
                               .EndSec()
                               .Section("ENTITIES")
                               .Raw(entities + missing)
                               .EndSec()
                               .Eof();
  test::RecordedReports recorded;
  Drawing state;
  std::istringstream input(text);
  // The results of both calls are dropped on purpose: each row has a layer without a feed and a
  // missing block, so errors are certain and the messages are what counts.
  const Reports reports = recorded.reports();
  (void)ReadDrawing(state, input, reports, options);
  (void)CheckDrawnProgram(state, kDefaultMaxMoves, reports);
  // The next line takes the last block, which is undefined when there is none.
  ASSERT_FALSE(state.blocks.empty());
  EXPECT_EQ(state.blocks.back().name, c.expected);
  // Layer 0 and the one under test. A third entry would mean that one spelling was taken for two
  // layers.
  ASSERT_EQ(state.layerNames.size(), 2u);
  EXPECT_EQ(state.layerNames[1], c.expected);
  ASSERT_GE(state.main.size(), 2u);
  // Entry 0 is the LINE, entry 1 the INSERT that finds its block. It is still an INSERT because
  // nothing has been placed in this test.
  const Entity& insert = state[state.main[1]];
  // Stops before the entity is read as an INSERT if it turns out to be something else.
  ASSERT_EQ(insert.kind, kKindInsert);
  EXPECT_EQ(state.InsertOf(insert).blockName, c.expected);
  const std::string log = test::Lf(recorded.log.text());
  EXPECT_NE(log.find("**ERROR** Layer " + c.expected + " has no feed rate\n"), std::string::npos) << log;
  // In the rows ending with an escape the x follows the four hexadecimal digits directly and has
  // to stay a letter of its own.
  EXPECT_NE(log.find("**ERROR** Block not found: " + c.expected + "x\n"), std::string::npos) << log;
  // The layer error is the first line on screen, ahead of the units, and in the same UTF-8 as in
  // the log.
  EXPECT_EQ(recorded.ui.lines.front(), "**ERROR** Layer " + c.expected + " has no feed rate");
}

// Given as bytes, two for ä and three for €, so the expected name does not depend on the encoding
// the compiler assumes for the source.
const std::string kUmlautUtf8 = "Schnitt-\xC3\xA4\xE2\x82\xAC";  // "Schnitt-ä€"

// The rows lead to the same name from different headers and spellings. A drawing before AC1021
// that names no code page is read as Windows-1252, and escapes are resolved in UTF-8 drawings too.
// The last row mixes a byte of the code page with an escape, so converting one must not spoil the
// other.
INSTANTIATE_TEST_SUITE_P(
    ModernReader, Names,
    testing::Values(
        // AC1021 and later: UTF-8 already, byte for byte.
        TextCase{"Utf8FromAc1021", {{9, "$ACADVER"}, {1, "AC1021"}}, kUmlautUtf8, kUmlautUtf8},
        // Before AC1021 the code page: 0xE4 is ä and 0x80 is € in Windows-1252.
        TextCase{"Windows1252BeforeAc1021",
                 {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}},
                 "Schnitt-\xE4\x80",
                 kUmlautUtf8},
        TextCase{"Windows1252WithoutCodePage", {{9, "$ACADVER"}, {1, "AC1015"}}, "Schnitt-\xE4\x80", kUmlautUtf8},
        TextCase{"EscapesInUtf8Drawing", {{9, "$ACADVER"}, {1, "AC1027"}}, "Schnitt-\\U+00E4\\U+20AC", kUmlautUtf8},
        // An escape stands for one character whatever the code page.
        TextCase{"EscapesInWindows1252Drawing",
                 {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}},
                 "Schnitt-\\U+00E4\\U+20AC",
                 kUmlautUtf8},
        TextCase{"EscapeBesideWindows1252Byte",
                 {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}},
                 "Schnitt-\xE4\\U+20AC",
                 kUmlautUtf8}),
    CaseName<TextCase>);

// A record's values are kept whole whatever their length: layer names and
// coordinates of every length from one character to past sixteen, as a
// short copy could cut or mix them.
TEST(ModernReader, KeepsValuesOfEveryLength) {
  // Layer and coordinate change length from row to row, so a value left over from the previous
  // entity would show up as a wrong name or number in the next.
  const struct {
    std::string layer;
    std::string x;  // as written
    // Compared exactly, so the text has to be rounded to the same double that the compiler makes
    // of this literal.
    double expected;
  } cases[] = {
      {"A", "1", 1.0},
      {"AB", "12", 12.0},
      {"ABC", "1.5", 1.5},
      {"ABCD", "12.5", 12.5},
      {"ABCDEFG", "1234.56", 1234.56},
      {"ABCDEFGH", "12345.67", 12345.67},
      {"ABCDEFGHI", "123456.78", 123456.78},
      {"ABCDEFGHIJKLMNO", "  1.25000000000", 1.25},
      {"ABCDEFGHIJKLMNOP", "2.500000000000000", 2.5},
      {"ABCDEFGHIJKLMNOPQ", "3.7500000000000000", 3.75},
      {"layer of forty characters, none repeated", "4.12500000000000000000000000000000000000", 4.125},
  };
  std::string entities;
  // Written out directly so that each value reaches the reader with just the length and blanks
  // given above. The fixed end (-1,-1) differs from each start, so no line is of zero length and
  // none is left out.
  for (const auto& c : cases) entities += "0\nLINE\n8\n" + c.layer + "\n10\n" + c.x + "\n20\n0\n11\n-1\n21\n-1\n";
  const auto read = Read(MmDrawing(entities));
  // Asks for no findings of any kind, which is stricter than the absence of errors. The comparison
  // of the numbers below relies on each entity having been read.
  ASSERT_EQ(read->found, Findings::Clean) << read->log;
  const std::vector<PathRecord> paths = Paths(read->state);
  ASSERT_EQ(paths.size(), std::size(cases));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(cases[i].layer);
    EXPECT_EQ(read->state.layerNames[paths[i].layerName], cases[i].layer);
    EXPECT_EQ(paths[i].x0, cases[i].expected);
    EXPECT_EQ(paths[i].y0, 0.0);
    // The same in each entity, so a long x0 that spilled into a neighbouring value would be seen
    // here or in y0.
    EXPECT_EQ(paths[i].x1, -1.0);
  }
}

}  // namespace
}  // namespace dxfcut
