// SPDX-License-Identifier: MIT
#include "moves/walk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dxf/reader.h"
#include "path/builder.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

// What a consumer was handed, in order: moves, and the block and program
// events between them.
struct Event {
  std::string what;  // "move", "block", "end block", "start", "end"
  Move move;
};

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

std::vector<Event> WalkDrawing(const std::string& path, ConversionState& state) {
  test::RecordedReports sinks;
  std::ifstream input(path, std::ios::binary);
  (void)ReadDrawing(state, input, sinks.reports());
  (void)BuildCuttingLine(state, sinks.reports());
  RecordingSink sink;
  WalkMoves(state, state.pathStart, sink, sinks.reports());
  return sink.events;
}

void ExpectEvents(const std::vector<Event>& events, const std::vector<Expected>& expected) {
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
    EXPECT_DOUBLE_EQ(move.to.x, want.x);
    EXPECT_DOUBLE_EQ(move.to.y, want.y);
    EXPECT_DOUBLE_EQ(move.centreOffset.x, want.i);
    EXPECT_DOUBLE_EQ(move.centreOffset.y, want.j);
    EXPECT_EQ(move.feed, want.feed);
    EXPECT_EQ(move.feedWritten, want.feedWritten);
    ASSERT_NE(move.entity, nullptr);
    EXPECT_EQ(move.entity->kind, want.entityKind);
    EXPECT_EQ(move.insert != nullptr, want.inInsert);
  }
}

TEST(WalkMoves, BracketDrawingMoveByMove) {
  ConversionState state;
  const std::vector<Event> events = WalkDrawing(EXAMPLES_DIR "/bracket.dxf", state);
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
  ConversionState state;
  const std::vector<Event> events = WalkDrawing(TEST_DATA_DIR "/moves/entry_sliver_insert.dxf", state);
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

TEST(WalkMoves, StoppedSinkGetsNoFurtherEntity) {
  ConversionState state;
  {
    test::RecordedReports sinks;
    std::ifstream input(EXAMPLES_DIR "/bracket.dxf", std::ios::binary);
    (void)ReadDrawing(state, input, sinks.reports());
    (void)BuildCuttingLine(state, sinks.reports());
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
  WalkMoves(state, state.pathStart, sink, sinks.reports());
  EXPECT_EQ(sink.moves, 2);
  EXPECT_EQ(sink.events.back().what, "end");
}

}  // namespace
}  // namespace dxfcut
