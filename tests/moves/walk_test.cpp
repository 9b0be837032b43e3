// SPDX-License-Identifier: MIT
#include "moves/walk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dxf/reader.h"
#include "path/builder.h"
#include "path/contour_path.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

// What a consumer was handed, in order: moves, and the block and program
// events between them.
struct Event {
  std::string what;  // "move", "block", "end block", "start", "end"
  // Filled for "move" alone; the other events carry an empty one.
  Move move;
};

// Puts moves and events into one list, so that their order relative to each other can be checked.
// It does not override the contour callbacks, so those leave no trace here; ContourSink records
// them.
class RecordingSink : public MoveSink {
 public:
  void ProgramStart() override { events.push_back({"start", {}}); }
  void BlockStart(const Insert&) override { events.push_back({"block", {}}); }
  void BlockEnd() override { events.push_back({"end block", {}}); }
  void Moved(const Move& move) override { events.push_back({"move", move}); }
  void ProgramEnd() override { events.push_back({"end", {}}); }
  std::vector<Event> events;
};

// One expected event; for moves, the record's fields that matter.
struct Expected {
  const char* what;
  // The defaults let a row such as {"block"} consist of its name alone, and let a move leave out
  // inInsert when it lies outside a block.
  MoveKind kind = MoveKind::Straight;
  MoveReason reason = MoveReason::Entity;
  double x = 0, y = 0, i = 0, j = 0;
  double feed = 0;
  bool feedWritten = false;
  std::int32_t entityKind = 0;
  bool inInsert = false;
};

constexpr auto kRapid = MoveKind::Rapid;
constexpr auto kStraight = MoveKind::Straight;
constexpr auto kCcw = MoveKind::CounterClockwiseArc;
constexpr auto kEntity = MoveReason::Entity;

// Reads a file, builds its cutting line and walks it with the default options. The findings of the
// read are dropped, so an unreadable file shows up as missing events. The drawing is gone on
// return: the entity and insert ids in the events can be compared with kNoEntity but no longer
// looked up.
std::vector<Event> WalkDrawing(const std::string& path) {
  test::RecordedReports sinks;
  std::ifstream input(path, std::ios::binary);
  Drawing drawing;
  (void)ReadDrawing(drawing, input, sinks.reports());
  const Planned planned = BuildCuttingLine(drawing, sinks.reports());
  RecordingSink sink;
  WalkMoves(drawing, planned.plan, sink, sinks.reports());
  return sink.events;
}

void ExpectEvents(const std::vector<Event>& events, const std::vector<Expected>& expected) {
  // The loop indexes both lists by the same number, so a difference in length has to end the
  // function here. ASSERT_ macros do that with a plain return, which is why the function returns
  // void.
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t n = 0; n < events.size(); ++n) {
    SCOPED_TRACE("event " + std::to_string(n));
    const Event& got = events[n];
    const Expected& want = expected[n];
    EXPECT_EQ(got.what, want.what);
    if (got.what != "move") continue;
    const Move& move = got.move;
    EXPECT_EQ(move.kind, want.kind);
    EXPECT_EQ(move.reason, want.reason);
    // Coordinates and centre offsets may differ by a few units in the last place; the feed below
    // has to match exactly.
    EXPECT_DOUBLE_EQ(move.to.x, want.x);
    EXPECT_DOUBLE_EQ(move.to.y, want.y);
    EXPECT_DOUBLE_EQ(move.centreOffset.x, want.i);
    EXPECT_DOUBLE_EQ(move.centreOffset.y, want.j);
    EXPECT_EQ(move.feed, want.feed);
    EXPECT_EQ(move.feedWritten, want.feedWritten);
    // Moves that were not drawn as such, like an entry move, must name an entity too.
    ASSERT_NE(move.entity, kNoEntity);
    EXPECT_EQ(move.entityKind, want.entityKind);
    EXPECT_EQ(move.insert != kNoEntity, want.inInsert);
  }
}

TEST(WalkMoves, BracketDrawingMoveByMove) {
  // Centre offsets count from the start of the arc: the first one runs from 88.9/12.7 with offset
  // 0/12.7, so its centre is 88.9/25.4 and its radius 12.7. The feed is not written merely when it
  // changes. The arc after the line at 10 leaves it out, while each of the three polyline moves
  // writes its 15 again.
  const std::vector<Event> events = WalkDrawing(EXAMPLES_DIR "/bracket.dxf");
  ExpectEvents(events, {
      {"start"},
      {"move", kRapid, kEntity, 12.7, 12.7, 0, 0, 100, true, kKindLine},
      {"move", kStraight, kEntity, 88.9, 12.7, 0, 0, 10, true, kKindLine},
      {"move", kCcw, kEntity, 101.6, 25.4, 0, 12.7, 10, false, kKindArc},
      {"move", kStraight, kEntity, 101.6, 38.1, 0, 0, 15, true, kKindPolyline},
      {"move", kStraight, kEntity, 38.1, 38.1, 0, 0, 15, true, kKindPolyline},
      {"move", kStraight, kEntity, 38.1, 76.2, 0, 0, 15, true, kKindPolyline},
      {"block"},
      {"move", kStraight, kEntity, 38.1, 88.9, 0, 0, 25, true, kKindLine, true},
      {"move", kCcw, kEntity, 12.7, 88.9, -12.7, 0, 25, false, kKindArc, true},
      {"end block"},
      // The block left feed 25 in force: no F word after it.
      {"move", kStraight, kEntity, 12.7, 12.7, 0, 0, 25, false, kKindLine},
      {"end"},
  });
  // Each move starts where the one before ended; the first where the program
  // assumes the tool stands.
  MovePoint tool{0, 0};
  for (const Event& event : events) {
    if (event.what != "move") continue;
    EXPECT_DOUBLE_EQ(event.move.from.x, tool.x);
    EXPECT_DOUBLE_EQ(event.move.from.y, tool.y);
    tool = event.move.to;
  }
}

// A 0.05 mm gap bridged by an entry move, an arc of 0.01 degrees whose ends
// meet on the output grid, and an INSERT whose block starts where the tool is.
TEST(WalkMoves, EntryMoveArcWrittenStraightAndInsert) {
  // The entry move from 25.4 to 25.45 has feed 15, that of the line it leads to, not the 10 of the
  // line before. The arc becomes a straight move because in G-code an arc whose written start and
  // end are the same point means a full circle.
  const std::vector<Event> events = WalkDrawing(TEST_DATA_DIR "/moves/entry_sliver_insert.dxf");
  ExpectEvents(events, {
      {"start"},
      {"move", kStraight, kEntity, 25.4, 0, 0, 0, 10, true, kKindLine},
      {"move", kStraight, MoveReason::Entry, 25.45, 0, 0, 0, 15, true, kKindLine},
      {"move", kStraight, kEntity, 50.8, 0, 0, 0, 15, true, kKindLine},
      {"move", kStraight, MoveReason::ArcAsStraight, 50.8, 0, 0, 0, 25, true, kKindArc},
      {"block"},
      {"move", kStraight, kEntity, 50.8, 12.7, 0, 0, 10, true, kKindLine, true},
      {"end block"},
      {"end"},
  });
}

// Moves name their records by index: a block's moves the INSERT that placed
// them, every move the one contour of the classic line.
TEST(WalkMoves, MovesNameEntityInsertAndContourByIndex) {
  test::RecordedReports sinks;
  std::ifstream input(TEST_DATA_DIR "/moves/entry_sliver_insert.dxf", std::ios::binary);
  Drawing drawing;
  (void)ReadDrawing(drawing, input, sinks.reports());
  const CuttingPlan plan = BuildCuttingLine(drawing, sinks.reports()).plan;
  ASSERT_EQ(plan.contours.size(), 1u);
  EntityId insert = kNoEntity;
  // Picks the last INSERT of the main list. The comparison in the loop below relies on there being
  // one: moves placed by another INSERT would not match this id.
  for (const EntityId id : drawing.main)
    if (drawing[id].kind == kKindInsert) insert = id;
  ASSERT_NE(insert, kNoEntity);
  RecordingSink sink;
  WalkMoves(drawing, plan, sink, sinks.reports());
  // A flag is enough as long as blocks are not nested; the end of an inner block would clear it
  // too early.
  bool inBlock = false;
  std::size_t blockMoves = 0;
  for (const Event& event : sink.events) {
    if (event.what == "block") inBlock = true;
    if (event.what == "end block") inBlock = false;
    if (event.what != "move") continue;
    EXPECT_EQ(event.move.contour, 0u);
    EXPECT_EQ(event.move.entityKind, drawing[event.move.entity].kind);
    EXPECT_EQ(event.move.insert, inBlock ? insert : kNoEntity);
    if (inBlock) ++blockMoves;
  }
  // Shows that the loop did meet a move inside the block, without which the comparison with the
  // INSERT would have proved nothing.
  EXPECT_EQ(blockMoves, 1u);
}

// A sink asks for the end of the walk through Stopped. The bracket's first two moves are the rapid
// to its first line and the cut along it, so the limit of two is reached just as an entity is
// finished. ProgramEnd still arrives after the stop, which lets a consumer close its output.
TEST(WalkMoves, StoppedSinkGetsNoFurtherEntity) {
  Drawing drawing;
  CuttingPlan plan;
  {
    // These reports belong to reading and planning and end with the scope; the drawing and the
    // plan are declared outside because the walk needs both.
    test::RecordedReports sinks;
    std::ifstream input(EXAMPLES_DIR "/bracket.dxf", std::ios::binary);
    (void)ReadDrawing(drawing, input, sinks.reports());
    plan = BuildCuttingLine(drawing, sinks.reports()).plan;
  }
  class StopAfterTwo : public RecordingSink {
   public:
    bool Stopped() const override { return moves >= 2; }
    void Moved(const Move& move) override {
      ++moves;
      RecordingSink::Moved(move);
    }
    int moves = 0;
  } sink;
  test::RecordedReports sinks;
  WalkMoves(drawing, plan, sink, sinks.reports());
  EXPECT_EQ(sink.moves, 2);
  EXPECT_EQ(sink.events.back().what, "end");
}

// The start and end of each contour, with its side, around its moves; the
// travel to a contour is not inside it.
class ContourSink : public MoveSink {
 public:
  // Records the index together with the side of the contour passed along, so a number paired with
  // the wrong contour would show.
  void ContourStart(const PlannedContour& contour, std::uint32_t index) override {
    events.push_back("start " + std::to_string(index) + Side(contour.side));
  }
  void ContourEnd(const PlannedContour& contour, std::uint32_t index) override {
    events.push_back("end " + std::to_string(index) + Side(contour.side));
  }
  void Moved(const Move& move) override {
    const bool travel = move.kind == MoveKind::Rapid;
    std::string text = (travel ? "travel " : "cut ") + std::to_string(move.contour);
    // Joins neighbouring moves of the same sort and contour into one entry: the four sides of a
    // square leave a single "cut", but a cut after a travel starts a new entry.
    if (events.empty() || events.back() != text) events.push_back(text);
  }
  // Static, so that the test can word its expectations from the plan with the same function. The
  // leading space separates the side from the number it is appended to.
  static std::string Side(ContourSide side) {
    return side == ContourSide::Hole ? " hole" : side == ContourSide::Outline ? " outline" : " open";
  }
  std::vector<std::string> events;
};

TEST(WalkMoves, ContoursStartAfterTheirTravelAndEndAfterTheirLastMove) {
  // A 40 mm square around a 10 mm one, and a slot drawn open beside them (mm).
  test::DxfText text;
  text.Header({{9, "$INSUNITS"}, {70, "4"}})
      .Section("ENTITIES")
      .Line("1", "0", "0", "40", "0").Line("1", "40", "0", "40", "40")
      .Line("1", "40", "40", "0", "40").Line("1", "0", "40", "0", "0")
      .Line("1", "10", "10", "20", "10").Line("1", "20", "10", "20", "20")
      .Line("1", "20", "20", "10", "20").Line("1", "10", "20", "10", "10")
      .Line("1", "60", "0", "60", "30")
      .EndSec()
      .Eof();
  std::istringstream input(text.str());
  test::RecordedReports sinks;
  ReadOptions options;
  options.modern = true;
  Drawing drawing;
  ASSERT_FALSE(HasErrors(ReadDrawing(drawing, input, sinks.reports(), options)));
  const Planned planned = OrderContours(drawing, {}, sinks.reports());
  const CuttingPlan& plan = planned.plan;
  ASSERT_EQ(plan.contours.size(), 3u);
  // The hole first, inside the outline; the slot last or first by travel.
  std::vector<std::string> sides;
  for (const PlannedContour& contour : plan.contours) sides.push_back(ContourSink::Side(contour.side));
  // With the hole directly before its outline, three contours allow two orders: hole, outline,
  // slot, or slot, hole, outline. The hole is therefore at 0 or 1, and hole + 1 stays within the
  // three.
  const std::size_t hole = sides[0] == " hole" ? 0 : 1;
  ASSERT_EQ(sides[hole], " hole");
  EXPECT_EQ(sides[hole + 1], " outline");
  // A parent is given as an index into the plan's contours. The small square lies in one other
  // contour, hence depth 1; the outline lies in none.
  EXPECT_EQ(plan.contours[hole].parent, hole + 1);
  EXPECT_EQ(plan.contours[hole].depth, 1);
  EXPECT_EQ(plan.contours[hole + 1].parent, kNoContour);
  EXPECT_EQ(plan.contours[hole].sense, Sense::CounterClockwise);  // as drawn
  EXPECT_EQ(plan.contours[hole + 1].endStep - plan.contours[hole + 1].firstStep, 4u);

  ContourSink sink;
  WalkMoves(drawing, plan, sink, sinks.reports());
  std::vector<std::string> expected;
  // A travel carries the number of the contour it leads to, so that number appears once before the
  // contour's own start event.
  for (std::uint32_t c = 0; c < 3; ++c) {
    const std::string n = std::to_string(c);
    expected.push_back("travel " + n);
    expected.push_back("start " + n + sides[c]);
    expected.push_back("cut " + n);
    expected.push_back("end " + n + sides[c]);
  }
  EXPECT_EQ(sink.events, expected);
}

// Depths go down from 0 in steps of perPass, and the last entry is cutZ itself: -6.3 by 2 gives
// -2, -4, -6 and a short last pass to -6.3. For -6.0000000001 the third pass takes in the tiny
// rest instead of leaving it to a fourth.
TEST(PassDepths, DownToTheCutTheLastExactlyAtIt) {
  const struct {
    double cutZ;
    double perPass;
    std::vector<double> depths;
  } cases[] = {
      {-6.3, 2, {-2, -4, -6, -6.3}},
      {-6, 2, {-2, -4, -6}},
      {-6.0000000001, 2, {-2, -4, -6.0000000001}},  // no pass for a rounding error
      {-1, 0, {-1}},                                 // 0: one pass
      {-1, 5, {-1}},
      {1.5, 1, {1.5}},  // a height above the work: one pass
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cutZ) + " by " + std::to_string(c.perPass));
    // Compares the doubles exactly, so the last depth has to be the given cutZ to the bit.
    EXPECT_EQ(PassDepths(c.cutZ, c.perPass), c.depths);
  }
}

}  // namespace
}  // namespace dxfcut
