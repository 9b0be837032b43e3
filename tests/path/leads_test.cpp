// SPDX-License-Identifier: MIT
// Start points, leads and small holes on contours whose numbers are known by
// hand: where each start rule puts the start, the two kinds of lead on the
// waste side, a lead that meets another contour, and the plan the stage
// makes (its lead steps, the moves' reasons, a hole cut slower).
#include "path/leads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "dxf/reader.h"
#include "moves/walk.h"
#include "path/contour_path.h"
#include "path/contour_segments.h"
#include "path/start.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

using geom::Segment;
using geom::Vec;

// The modulo joins the last point back to the first, so four points make four pieces and the
// caller leaves the closing point out. Repeating the first point at the end adds a last piece of
// no length, which one case below has to drop again.
std::vector<Segment> Polygon(const std::vector<Vec>& points) {
  std::vector<Segment> pieces;
  for (std::size_t i = 0; i < points.size(); ++i) {
    pieces.push_back(geom::LineSegment(points[i], points[(i + 1) % points.size()]));
  }
  return pieces;
}

// Draws the circle counter-clockwise. The check is an EXPECT because gtest's ASSERT macros only
// compile in functions that return void; on failure the caller still gets whatever is in the
// vector.
std::vector<Segment> Circle(Vec centre, double radius) {
  std::vector<Segment> pieces;
  EXPECT_EQ(geom::CircleSegments(centre, radius, true, pieces), geom::Outcome::Done);
  return pieces;
}

// Each expected value is a distance along the contour from its first point. The notched house has
// its first 59-degree corner at (20, 10), which is 20 + 10 = 30 along. Drawn clockwise, the first
// one met is (0, 10), after 10.
TEST(StartDistance, EachRuleOnContoursOfKnownShape) {
  // A house upside down: a notch at (10, 4) and two 59-degree corners at the top.
  const std::vector<Vec> notched = {{0, 0}, {20, 0}, {20, 10}, {10, 4}, {0, 10}};
  const std::vector<Vec> notchedCw = {{0, 0}, {0, 10}, {10, 4}, {20, 10}, {20, 0}};
  // 30 x 10, its bottom edge drawn as two lines.
  const std::vector<Vec> split = {{0, 0}, {12, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}};
  // The same rectangle begun at (12, 0), inside its bottom edge. That edge is now 18 at the start
  // and 12 at the end, so it is passed over although it is 30 long too. The top edge runs from 18
  // + 10 = 28 to 58, and its middle is at 43.
  const std::vector<Vec> splitFromMiddle = {{12, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}};
  const struct {
    const char* name;
    std::vector<Segment> closed;
    StartRule rule;
    double at;
  } cases[] = {
      {"corner: the first of the two sharpest", Polygon(notched), StartRule::Corner, 30.0},
      {"corner of a clockwise contour", Polygon(notchedCw), StartRule::Corner, 10.0},
      {"corner of a circle: none", Circle({0, 0}, 5), StartRule::Corner, 0.0},
      {"nearest keeps the start", Polygon(notched), StartRule::Nearest, 0.0},
      {"long edge: collinear lines are one edge", {}, StartRule::LongEdge, 15.0},
      {"long edge begun inside an edge: the first whole one of the longest", Polygon(splitFromMiddle),
       StartRule::LongEdge, 43.0},
      {"long edge of a circle: none", Circle({0, 0}, 5), StartRule::LongEdge, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> closed = c.closed;
    // An empty list marks the one case built here, because its ring needs its last piece taken
    // off. The 12 and 18 long lines then count as one edge of 30, with its middle at 15.
    if (closed.empty()) {
      closed = Polygon(split);
      closed.pop_back();  // (0, 0) twice made a piece of no length
    }
    EXPECT_NEAR(StartDistance(closed, c.rule), c.at, 1e-9);
  }
}

// The square is 40 round, and 15 along it is the middle of the right-hand edge, at (10, 5). That
// edge is cut into two halves, one opening the new round and one closing it, with the three whole
// edges between: five pieces.
TEST(StartedAt, SplitsThePieceItLandsInAndKeepsTheWholeRound) {
  const std::vector<Segment> square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const std::vector<Segment> started = StartedAt(square, 15.0);
  // An ASSERT, since the lines below index into the list and would read past its end if it were
  // shorter.
  ASSERT_EQ(started.size(), 5u);
  EXPECT_EQ(started.front().start.x, 10.0);
  EXPECT_EQ(started.front().start.y, 5.0);
  EXPECT_EQ(started.back().end.x, 10.0);
  EXPECT_EQ(started.back().end.y, 5.0);
  // The second piece begins at the corner (10, 10), so the first one is only the upper half of the
  // split edge.
  EXPECT_EQ(started[1].start.y, 10.0);
  // On a vertex: no piece of no length.
  EXPECT_EQ(StartedAt(square, 20.0).size(), 4u);
  // 20 along is exactly the corner (10, 10), so the round is only rotated to begin there and its
  // four edges stay whole.
  EXPECT_EQ(StartedAt(square, 20.0).front().start.x, 10.0);
  EXPECT_EQ(StartedAt(square, 20.0).front().start.y, 10.0);
}

// The arguments are the point on the contour, the direction of travel there, the direction towards
// the waste, and a size. For a line the size is its length. For an arc it is the radius: the
// centre lies that far into the waste, at (0, -3), and the lead-in starts one radius back against
// the travel, at (-3, -3). The way the arc turns follows from the side of the waste: clockwise
// when it is to the right of travel, counter-clockwise when to the left.
TEST(LeadAt, BothKindsOnTheWasteSideByHand) {
  // Along +x at the origin with the waste below.
  const Vec at{0, 0};
  const Vec tangent{1, 0};
  const Vec waste{0, -1};
  const struct {
    const char* name;
    Segment lead;
    bool arc;
    Vec start, end, centre;
    bool ccw;
  } cases[] = {
      {"line in, square from below", LeadInAt(at, tangent, waste, 3, LeadKind::Line), false, {0, -3}, {0, 0}, {}, true},
      {"line out, square down", LeadOutAt(at, tangent, waste, 3, LeadKind::Line), false, {0, 0}, {0, -3}, {}, true},
      {"arc in, a quarter turn clockwise onto +x", LeadInAt(at, tangent, waste, 3, LeadKind::Arc), true, {-3, -3},
       {0, 0}, {0, -3}, false},
      {"arc out, a quarter turn clockwise off +x", LeadOutAt(at, tangent, waste, 3, LeadKind::Arc), true, {0, 0},
       {3, -3}, {0, -3}, false},
      {"arc in with the waste above: counter-clockwise", LeadInAt(at, tangent, {0, 1}, 2, LeadKind::Arc), true,
       {-2, 2}, {0, 0}, {0, 2}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.lead.arc, c.arc);
    EXPECT_NEAR(c.lead.start.x, c.start.x, 1e-12);
    EXPECT_NEAR(c.lead.start.y, c.start.y, 1e-12);
    EXPECT_NEAR(c.lead.end.x, c.end.x, 1e-12);
    EXPECT_NEAR(c.lead.end.y, c.end.y, 1e-12);
    // The line cases carry an empty centre and an arbitrary turn in the table, so these are
    // compared for arcs alone.
    if (c.arc) {
      EXPECT_NEAR(c.lead.centre.x, c.centre.x, 1e-12);
      EXPECT_NEAR(c.lead.centre.y, c.centre.y, 1e-12);
      EXPECT_EQ(c.lead.ccw, c.ccw);
      EXPECT_NEAR(std::abs(geom::SweepAngle(c.lead)), M_PI / 2, 1e-12);
    }
  }
}

// A lead has to touch the contour at its join, so that one meeting is allowed and a meeting
// elsewhere makes the lead not clear. The slanted lead from (12, 5) shows it: it ends properly at
// (5, 0) but crosses the right-hand edge at about (10, 3.6).
TEST(LeadClear, MeetingsAwayFromTheJoinAreCrossings) {
  const std::vector<Segment> square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  std::vector<Segment> withNeighbour = square;
  // A rectangle just under the bottom edge, added to the same list, as LeadClear takes pieces
  // without knowing which contour they belong to. The straight lead at x = 5 passes through it,
  // and so does the arc of radius 3, which crosses y = -2 at x of about 2.2 and y = -1 at about
  // 2.8.
  for (const Segment& s : Polygon({{1.5, -2}, {5.5, -2}, {5.5, -1}, {1.5, -1}})) withNeighbour.push_back(s);
  const std::vector<Segment> smallSquare = Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  const struct {
    const char* name;
    Segment lead;
    Vec join;
    // A reference, though some cases bind it to a temporary Circle. Brace initialisation of an
    // aggregate extends the life of such a temporary to that of the table; giving this struct a
    // constructor would end that and leave the reference dangling.
    const std::vector<Segment>& pieces;
    bool clear;
  } cases[] = {
      {"square in from below", geom::LineSegment({5, -3}, {5, 0}), {5, 0}, square, true},
      {"through a hole beside it", geom::LineSegment({5, -3}, {5, 0}), {5, 0}, withNeighbour, false},
      {"across its own corner", geom::LineSegment({12, 5}, {5, 0}), {5, 0}, square, false},
      {"arc onto the edge, tangent", LeadInAt({5, 0}, {1, 0}, {0, -1}, 3, LeadKind::Arc), {5, 0}, square, true},
      {"arc onto the edge through the hole", LeadInAt({5, 0}, {1, 0}, {0, -1}, 3, LeadKind::Arc), {5, 0},
       withNeighbour, false},
      {"arc inside a round hole, tangent to it", LeadInAt({5, 0}, {0, 1}, {-1, 0}, 2, LeadKind::Arc), {5, 0},
       Circle({0, 0}, 5), true},
      {"arc larger than the round hole: it only touches (it lies on the material's side)",
       LeadInAt({5, 0}, {0, 1}, {-1, 0}, 6, LeadKind::Arc), {5, 0}, Circle({0, 0}, 5), true},
      {"arc across a small square hole's far side", LeadInAt({2, 0}, {1, 0}, {0, 1}, 3, LeadKind::Arc), {2, 0},
       smallSquare, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only meetings are judged, not the side the lead lies on. The arc of radius 6 has its centre
    // at (-1, 0) and surrounds the hole of radius 5, touching it just at the join, so it counts as
    // clear. Choosing the waste side is up to the caller.
    EXPECT_EQ(LeadClear(c.lead, c.join, c.pieces), c.clear);
  }
}

TEST(HoleSize, DiameterOfARoundHoleElseTheSmallerSideOfItsBox) {
  // Two straight sides of 20 with half circles of radius 3 bulging outwards, counter-clockwise.
  // The box runs from 37 to 63 and from 27 to 33, so it is 26 by 6 and the size is 6.
  std::vector<Segment> slot = {geom::LineSegment({40, 27}, {60, 27}), geom::ArcSegment({60, 27}, {60, 33}, {60, 30}, true),
                               geom::LineSegment({60, 33}, {40, 33}), geom::ArcSegment({40, 33}, {40, 27}, {40, 30}, true)};
  const struct {
    const char* name;
    std::vector<Segment> closed;
    double size;
  } cases[] = {
      {"circle", Circle({3, 4}, 2.5), 5.0},
      {"rectangle", Polygon({{0, 0}, {10, 0}, {10, 4}, {0, 4}}), 4.0},
      {"slot: its width, arcs counted to their extremes", slot, 6.0},
      // Three quarters of a circle of radius 2, from 30 to 300 degrees, and two
      // radii: its box reaches the circle at the top, left and bottom, and
      // sqrt(3) to the right: 2 + sqrt(3) wide, 4 high.
      {"a pie with a slice out, counter-clockwise",
       {geom::ArcSegment({std::sqrt(3.0), 1}, {1, -std::sqrt(3.0)}, {0, 0}, true), geom::LineSegment({1, -std::sqrt(3.0)}, {0, 0}),
        geom::LineSegment({0, 0}, {std::sqrt(3.0), 1})},
       2 + std::sqrt(3.0)},
      {"the same pie clockwise",
       {geom::LineSegment({std::sqrt(3.0), 1}, {0, 0}), geom::LineSegment({0, 0}, {1, -std::sqrt(3.0)}),
        geom::ArcSegment({1, -std::sqrt(3.0)}, {std::sqrt(3.0), 1}, {0, 0}, false)},
       2 + std::sqrt(3.0)},
      {"a quarter pie: only the quarter's extremes",
       {geom::ArcSegment({2, 0}, {0, 2}, {0, 0}, true), geom::LineSegment({0, 2}, {0, 0}), geom::LineSegment({0, 0}, {2, 0})},
       2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pies guard the arc extremes: an arc may widen the box only where it really passes. The
    // large arc skips 0 degrees, so the box ends at sqrt(3) on the right; counting the full circle
    // would give 4 instead of about 3.73.
    EXPECT_NEAR(HoleSize(c.closed), c.size, 1e-12);
  }
}

// The result is signed, positive for counter-clockwise, so it gives the sense of a contour as well
// as its size. For the slot, the 20 by 6 rectangle is 120 and the two half circles are 9 pi
// together; twice their sum is 240 + 18 pi.
TEST(TwiceArea, ArcsCountTheirWholeCircularSegment) {
  std::vector<Segment> slot = {geom::LineSegment({40, 27}, {60, 27}), geom::ArcSegment({60, 27}, {60, 33}, {60, 30}, true),
                               geom::LineSegment({60, 33}, {40, 33}), geom::ArcSegment({40, 33}, {40, 27}, {40, 30}, true)};
  std::vector<Segment> backwards;
  // The order of the pieces and each piece itself must both be turned. Doing only one of the two
  // would leave a ring whose pieces do not meet end to start.
  for (auto it = slot.rbegin(); it != slot.rend(); ++it) backwards.push_back(Reversed(*it));
  const struct {
    const char* name;
    std::vector<Segment> closed;
    double twiceArea;
  } cases[] = {
      {"circle of radius 2", Circle({5, 5}, 2), 8 * M_PI},
      {"the circle clockwise", [] {
         // Built in place because the Circle helper only draws counter-clockwise.
         std::vector<Segment> cw;
         EXPECT_EQ(geom::CircleSegments({5, 5}, 2, false, cw), geom::Outcome::Done);
         return cw;
       }(), -8 * M_PI},
      {"square of side 10", Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 200},
      {"slot 20 long, 6 wide", slot, 240 + 18 * M_PI},
      {"the slot clockwise", backwards, -(240 + 18 * M_PI)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(TwiceArea(c.closed), c.twiceArea, 1e-9);
  }
}

// A plate 40 x 40, a square hole 10 x 10 and a round hole 0.4 across, on layer 1.
struct Plate {
  Drawing drawing;
  // Its steps name entities by their id in the drawing beside it, so the two belong together and a
  // plan must not be used with another drawing.
  CuttingPlan plan;
};

// Goes the whole way from DXF text through the reader and OrderContours, so the tests below work
// on a plan made by the real stages rather than one put together by hand.
Plate PlatePlan() {
  test::DxfText text;
  // Each side is a LINE of its own, counter-clockwise from the lower left, so it is left to the
  // ordering to join four entities into one contour.
  const auto square = [&text](const char* x0, const char* y0, const char* x1, const char* y1) {
    text.Line("1", x0, y0, x1, y0).Line("1", x1, y0, x1, y1).Line("1", x1, y1, x0, y1).Line("1", x0, y1, x0, y0);
  };
  // An INSUNITS of 4 means millimetres, so the coordinates can be read as mm in the checks.
  text.Header({{9, "$INSUNITS"}, {70, "4"}}).Section("ENTITIES");
  square("0", "0", "40", "40");
  square("10", "10", "20", "20");
  text.Raw("0\nCIRCLE\n8\n1\n10\n30\n20\n30\n40\n0.2\n").EndSec().Eof();
  std::istringstream input(text.str());
  test::RecordedReports sinks;
  ReadOptions read;
  read.modern = true;
  Plate plate;
  EXPECT_FALSE(HasErrors(ReadDrawing(plate.drawing, input, sinks.reports(), read)));
  plate.plan = OrderContours(plate.drawing, ContourOptions{}, sinks.reports()).plan;
  return plate;
}

// Gives every layer the same rule. The table is sized from the layer names, so the drawing must
// have been read first. The defaults slow no hole.
LeadOptions Leads(const Drawing& drawing, LeadRule rule, double smallHole = 0.0, double share = 1.0) {
  LeadOptions options;
  options.byLayer.assign(drawing.layerNames.size(), rule);
  options.smallHole = smallHole;
  options.smallHoleShare = share;
  return options;
}

// Keeps a copy of each move WalkMoves reports, in order, so that reasons and feeds can be compared
// once the walk is over.
class ReasonSink : public MoveSink {
 public:
  void Moved(const Move& move) override { moves.push_back(move); }
  std::vector<Move> moves;
};

TEST(AddLeads, EachClosedContourGetsItsLeadStepsAndATinyHoleOneNote) {
  Plate plate = PlatePlan();
  ASSERT_EQ(plate.plan.contours.size(), 3u);
  test::RecordedReports sinks;
  const LeadRule rule{.leadIn = 2, .leadOut = 1, .overcut = 0.5, .kind = LeadKind::Line};
  // The lead entities are added to the drawing while the new steps come back in the returned plan.
  // Ids from led.plan are therefore looked up in plate.drawing. The last two figures ask for half
  // the feed in holes under 2 mm.
  const Planned led = AddLeads(plate.drawing, plate.plan, Leads(plate.drawing, rule, 2.0, 0.5), sinks.reports());
  EXPECT_FALSE(HasErrors(led.findings));
  ASSERT_EQ(led.plan.contours.size(), 3u);
  int tiny = 0;
  for (const PlannedContour& contour : led.plan.contours) {
    // The square hole ends at x = 20, so a hole starting beyond 25 can only be the round one.
    const bool round = contour.side == ContourSide::Hole && contour.startX > 25;
    SCOPED_TRACE(round ? "round hole" : contour.side == ContourSide::Hole ? "square hole" : "outline");
    // Under 2 mm across: the round hole is cut at half the feed; the lead-in
    // fits in it at no length tried (2, 1, 0.5 mm), the lead-out at a quarter (0.25 mm).
    EXPECT_EQ(contour.feedShare, round ? 0.5 : 1.0);
    EXPECT_EQ(contour.leadIn == kNoEntity, round);
    EXPECT_NE(contour.leadOut, kNoEntity);
    // The contour itself is a single step. With both leads that makes three, and with the lead-out
    // alone two.
    EXPECT_EQ(contour.endStep - contour.firstStep, round ? 2u : 3u);
    EXPECT_EQ(contour.overcut, 0.5) << "what the tabs keep off";
    if (round) {
      const Entity& out = plate.drawing[contour.leadOut];
      // The asked length of 1 mm is halved until it fits: 0.5 is still longer than the hole's 0.4
      // across, 0.25 is not.
      EXPECT_NEAR(std::hypot(out.x1 - out.x0, out.y1 - out.y0), 0.25, 1e-12);
      ++tiny;
      continue;
    }
    EXPECT_EQ(led.plan.steps[contour.firstStep].entity, contour.leadIn);
    // endStep is one past the contour's last step, hence the minus one.
    EXPECT_EQ(led.plan.steps[contour.endStep - 1].entity, contour.leadOut);
    // The contour starts where the lead-in starts: 2 mm off the edge, on the waste side.
    const Entity& in = plate.drawing[contour.leadIn];
    EXPECT_EQ(contour.startX, in.x0);
    EXPECT_EQ(contour.startY, in.y0);
    // Two tests tell the waste side from the material. A lead-in begun in the plate's material
    // would lie inside the outline but not in the square hole, and one of the two checks below
    // would fail for either contour.
    const bool inside = in.x0 > 0 && in.x0 < 40 && in.y0 > 0 && in.y0 < 40;
    const bool inHole = in.x0 > 10 && in.x0 < 20 && in.y0 > 10 && in.y0 < 20;
    EXPECT_EQ(inside, contour.side == ContourSide::Hole);
    EXPECT_EQ(inHole, contour.side == ContourSide::Hole);
    EXPECT_NEAR(std::hypot(in.x1 - in.x0, in.y1 - in.y0), 2.0, 1e-12);
  }
  // Makes sure the branch for the round hole was taken, and just once; its checks would otherwise
  // be skipped unnoticed.
  EXPECT_EQ(tiny, 1);
  EXPECT_EQ(test::Lf(sinks.log.text()),
            "Note: 1 contour is cut without a lead: there is no room for it beside the contour (the first at "
            "29.8/30.0)\n");
  // The missing lead is passed on as a problem too, but not as an error, so the plan can still be
  // used.
  ASSERT_EQ(sinks.problems.size(), 1u);
  EXPECT_FALSE(sinks.problems[0].error);

  // The walk names the leads' moves.
  ReasonSink sink;
  test::RecordedReports walkSinks;
  WalkOptions options;
  options.decimals = 3;
  options.layers.assign(plate.drawing.layerNames.size(), WalkLayer{.feed = 100});
  options.modalFeed = true;
  WalkMoves(plate.drawing, led.plan, sink, walkSinks.reports(), options);
  std::uint32_t square = kNoContour;
  std::uint32_t round = kNoContour;
  for (std::uint32_t c = 0; c < led.plan.contours.size(); ++c) {
    // Two of the three contours are holes, and having a lead-in or not is what tells them apart.
    if (led.plan.contours[c].side != ContourSide::Hole) continue;
    (led.plan.contours[c].leadIn != kNoEntity ? square : round) = c;
  }
  ASSERT_NE(square, kNoContour);
  ASSERT_NE(round, kNoContour);
  std::vector<MoveReason> reasons;
  std::vector<double> feeds;
  for (const Move& move : sink.moves) {
    // Moves that do not cut also belong to a contour, so they are filtered out before the reasons
    // are compared.
    if (move.contour == square && IsCut(move)) reasons.push_back(move.reason);
    if (move.contour == round && IsCut(move)) feeds.push_back(move.feed);
  }
  // Square onto the corner it starts at, the lead-in would run along the
  // edge before it: it is moved 2 mm along, which splits that edge in two.
  const std::vector<MoveReason> expected = {MoveReason::LeadIn, MoveReason::Entity, MoveReason::Entity,
                                            MoveReason::Entity, MoveReason::Entity, MoveReason::Entity,
                                            MoveReason::Entity, MoveReason::LeadOut};
  // Six entity moves lie between the leads: four edges, one of them split by the shifted start,
  // make five, and the 0.5 mm overcut past the start adds the sixth.
  EXPECT_EQ(reasons, expected);
  const Entity& in = plate.drawing[led.plan.contours[square].leadIn];
  EXPECT_NEAR(std::hypot(in.x1 - 10, in.y1 - 10), 2.0, 1e-12) << "joins 2 mm from the corner";
  // The round hole and its lead-out at half the layer's 100.
  ASSERT_FALSE(feeds.empty());
  // Comparing with a list of the same length checks every move at once. Two empty lists would be
  // equal as well, which is why emptiness is ruled out first.
  EXPECT_EQ(feeds, std::vector<double>(feeds.size(), 50.0));
}

// A plate 60 x 60 with a hole 40 x 40 started in the middle of its bottom
// edge, at (30, 10), and, when asked, an island just above that start.
Plate HoleWithIsland(bool island) {
  test::DxfText text;
  const auto square = [&text](double x0, double y0, double x1, double y1) {
    const auto n = [](double v) { return std::to_string(v); };
    text.Line("1", n(x0), n(y0), n(x1), n(y0))
        .Line("1", n(x1), n(y0), n(x1), n(y1))
        .Line("1", n(x1), n(y1), n(x0), n(y1))
        .Line("1", n(x0), n(y1), n(x0), n(y0));
  };
  text.Header({{9, "$INSUNITS"}, {70, "4"}}).Section("ENTITIES");
  square(0, 0, 60, 60);
  square(10, 10, 50, 50);
  // The island begins 1 mm above the hole's start and reaches from 27 to 33 across. A straight 4
  // mm lead-in down to (30, 10) would come from (30, 14), right inside it.
  if (island) square(27, 11, 33, 15);
  text.EndSec().Eof();
  std::istringstream input(text.str());
  test::RecordedReports sinks;
  ReadOptions read;
  read.modern = true;
  Plate plate;
  EXPECT_FALSE(HasErrors(ReadDrawing(plate.drawing, input, sinks.reports(), read)));
  plate.plan = OrderContours(plate.drawing, ContourOptions{}, sinks.reports()).plan;
  // The sides of the hole are equally long, so the first one drawn, the bottom edge, is taken and
  // its middle (30, 10) becomes the start.
  plate.plan = PlaceStarts(plate.drawing, std::move(plate.plan), StartRule::LongEdge);
  return plate;
}

TEST(AddLeads, AHoleLeadThatWouldCrossAnIslandIsMovedAlongTheHole) {
  for (const LeadKind kind : {LeadKind::Line, LeadKind::Arc}) {
    SCOPED_TRACE(kind == LeadKind::Line ? "line" : "arc");
    const LeadRule rule{.leadIn = 4, .leadOut = 0, .overcut = 0, .kind = kind};
    // Builds a fresh plate on each call, because AddLeads changes the drawing it is given and the
    // two runs must not affect each other.
    const auto holeLead = [&](bool island) {
      Plate plate = HoleWithIsland(island);
      test::RecordedReports sinks;
      const Planned led = AddLeads(plate.drawing, plate.plan, Leads(plate.drawing, rule), sinks.reports());
      // Moving a lead along its contour is not worth a note; only giving one up is, as the test
      // above shows.
      EXPECT_EQ(sinks.log.text(), "");
      for (const PlannedContour& contour : led.plan.contours) {
        // The island is an outline, so the plate has just one hole to find. The segment is
        // returned by value since the plate is gone when the lambda ends.
        if (contour.side == ContourSide::Hole && contour.leadIn != kNoEntity) {
          return plate.drawing.PathOf(plate.drawing[contour.leadIn]).segments.front();
        }
      }
      ADD_FAILURE() << "the hole has no lead-in";
      return Segment{};
    };
    // Alone, the hole's lead joins it at the start the rule gave it.
    const Segment alone = holeLead(false);
    EXPECT_NEAR(alone.end.x, 30.0, 1e-9);
    EXPECT_NEAR(alone.end.y, 10.0, 1e-9);
    // With the island there, that lead would run into it: it is moved along
    // the bottom edge, and no point of it lies in the island.
    const Segment moved = holeLead(true);
    EXPECT_NEAR(moved.end.y, 10.0, 1e-9);
    EXPECT_GT(std::abs(moved.end.x - 30.0), 1.0);
    // Samples 1001 points along the lead. For a lead of 4 mm that is one every 0.004 mm, far finer
    // than the island's 6 by 4.
    const auto pointsInIsland = [](const Segment& lead) {
      int count = 0;
      for (int k = 0; k <= 1000; ++k) {
        const Vec p = geom::PointOnSegment(lead, k / 1000.0);
        if (p.x >= 27 && p.x <= 33 && p.y >= 11 && p.y <= 15) ++count;
      }
      return count;
    };
    // A control: if the unmoved lead missed the island anyway, a count of zero for the moved one
    // would prove nothing.
    EXPECT_GT(pointsInIsland(alone), 0) << "the test shows nothing: the lead at the start misses the island";
    EXPECT_EQ(pointsInIsland(moved), 0);
  }
}

// An island the kerf left out (a program written anyway) still stands in
// the hole: the hole's lead keeps off it as off one that is cut.
TEST(AddLeads, AContourLeftOutStillTurnsALeadAside) {
  Plate plate = HoleWithIsland(true);
  CuttingPlan without;
  // Maps each contour's old index to its new one, as dropping the island shifts those behind it. A
  // dropped contour keeps kNoContour.
  std::vector<std::uint32_t> newIndex(plate.plan.contours.size(), kNoContour);
  for (std::size_t c = 0; c < plate.plan.contours.size(); ++c) {
    const PlannedContour& contour = plate.plan.contours[c];
    // The plate's outer edge is an outline too, but it has no parent; an outline with a parent
    // lies inside a hole.
    const bool island = contour.side == ContourSide::Outline && contour.parent != kNoContour;
    auto& to = island ? without.leftOut : without.steps;
    // Taken before the insert, so that for a kept contour it is the place of its first step in the
    // new list.
    const auto first = static_cast<std::uint32_t>(without.steps.size());
    to.insert(to.end(), plate.plan.steps.begin() + contour.firstStep, plate.plan.steps.begin() + contour.endStep);
    if (island) continue;
    newIndex[c] = static_cast<std::uint32_t>(without.contours.size());
    PlannedContour kept = contour;
    kept.firstStep = first;
    kept.endStep = static_cast<std::uint32_t>(without.steps.size());
    without.contours.push_back(kept);
  }
  // Needs a second pass: the hole comes before the outline that is its parent, so the parent's new
  // index is not yet known when the hole is copied.
  for (PlannedContour& contour : without.contours) {
    if (contour.parent != kNoContour) contour.parent = newIndex[contour.parent];
  }
  ASSERT_EQ(without.contours.size(), 2u);
  ASSERT_FALSE(without.leftOut.empty());
  test::RecordedReports sinks;
  const LeadRule rule{.leadIn = 4, .leadOut = 0, .overcut = 0, .kind = LeadKind::Line};
  const Planned led = AddLeads(plate.drawing, without, Leads(plate.drawing, rule), sinks.reports());
  EXPECT_EQ(sinks.log.text(), "");
  ASSERT_EQ(led.plan.contours.size(), 2u);
  const PlannedContour& hole = led.plan.contours[0];
  ASSERT_EQ(hole.side, ContourSide::Hole);
  ASSERT_NE(hole.leadIn, kNoEntity);
  const Segment lead = plate.drawing.PathOf(plate.drawing[hole.leadIn]).segments.front();
  // Square up from the bottom edge, clear of the island's 27..33 across.
  EXPECT_NEAR(lead.end.y, 10.0, 1e-9);
  // The lead runs straight up from the edge, so its x at the join holds for its whole length and
  // is enough to show it passes beside the island.
  EXPECT_TRUE(lead.end.x < 27.0 || lead.end.x > 33.0) << lead.end.x;
}

// A default LeadRule asks for no lead and no overcut. The steps must then name the very same
// entities, so none may be rebuilt or replaced along the way.
TEST(AddLeads, NothingAskedChangesNothing) {
  Plate plate = PlatePlan();
  test::RecordedReports sinks;
  const Planned led = AddLeads(plate.drawing, plate.plan, Leads(plate.drawing, LeadRule{}), sinks.reports());
  ASSERT_EQ(led.plan.steps.size(), plate.plan.steps.size());
  for (std::size_t i = 0; i < led.plan.steps.size(); ++i) EXPECT_EQ(led.plan.steps[i].entity, plate.plan.steps[i].entity);
  EXPECT_EQ(sinks.log.text(), "");
}

TEST(PlaceStarts, ContoursStartAtTheirCornerAndKeepTheirPlaceInTheOrder) {
  Plate plate = PlatePlan();
  const CuttingPlan before = plate.plan;
  const CuttingPlan placed = PlaceStarts(plate.drawing, plate.plan, StartRule::LongEdge);
  ASSERT_EQ(placed.contours.size(), before.contours.size());
  // Contours are compared index by index, so a change in their order would show as a different
  // side.
  for (std::size_t c = 0; c < placed.contours.size(); ++c) {
    const PlannedContour& contour = placed.contours[c];
    EXPECT_EQ(contour.side, before.contours[c].side);
    if (contour.startX > 25 && contour.side == ContourSide::Hole) continue;  // a circle has no straight edge
    // The middle of the first edge: 5 from a corner of the hole, 20 of the outline.
    const double middle = contour.side == ContourSide::Hole ? 15.0 : 20.0;
    // The middle of a side has exactly one coordinate halfway, such as (15, 10) for the hole or
    // (20, 0) for the outline. Both halfway would be the centre of the square and neither a wrong
    // start, hence the test that the two differ.
    const bool onX = contour.startX == middle;
    const bool onY = contour.startY == middle;
    EXPECT_TRUE(onX != onY) << contour.startX << "/" << contour.startY;
    // The square was drawn as four lines, but starting inside one of them splits it, so the whole
    // round is held by one path entity in a single step.
    ASSERT_EQ(contour.endStep - contour.firstStep, 1u);
    EXPECT_EQ(plate.drawing[placed.steps[contour.firstStep].entity].kind, kKindPath);
  }
}

}  // namespace
}  // namespace dxfcut
