// SPDX-License-Identifier: MIT
#include "picture/recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dxfcut {
namespace {

// Stands in for the G-code formatter: one line per move after a header line.
class CountingSink : public MoveSink {
 public:
  // Adds to lines only where a line of G-code is written; the block calls leave the count alone.
  void ProgramStart() override { calls += "start "; ++lines; }
  void BlockStart(const Insert&) override { calls += "block "; }
  void BlockEnd() override { calls += "end-block "; }
  void ToolChange(bool cutting) override { calls += cutting ? "tool-on " : "tool-off "; ++lines; }
  void Moved(const Move&) override { ++lines; }
  void ProgramEnd() override { calls += "end"; }
  bool Stopped() const override { return stopped; }

  std::string calls;
  std::int64_t lines = 0;
  bool stopped = false;
};

Move At(double x, double y) {
  Move m;
  m.to = {x, y};
  return m;
}

TEST(PictureRecorder, NumbersEachMoveWithTheLineTheSinkJustWrote) {
  CountingSink gcode;
  // The lambda reads the count when it is called, so the recorder must pass a move on to the sink
  // before it asks for the line. The sink is held by address and has to outlive the recorder.
  PictureRecorder recorder([&gcode] { return gcode.lines; }, &gcode);
  MoveSink& sink = recorder;
  const Insert insert;
  sink.ProgramStart();
  sink.Moved(At(1, 0));
  sink.ToolChange(true);
  sink.Moved(At(2, 0));
  sink.BlockStart(insert);
  sink.Moved(At(3, 0));
  sink.BlockEnd();
  sink.ProgramEnd();
  EXPECT_EQ(gcode.calls, "start tool-on block end-block end");
  const std::vector<NumberedMove>& moves = recorder.moves();
  ASSERT_EQ(moves.size(), 3u);
  const std::int64_t lines[] = {2, 4, 5};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(moves[i].gcodeLine, lines[i]) << i;
    EXPECT_EQ(moves[i].move.to.x, static_cast<double>(i + 1)) << i;
  }
  // Comes last because moves above refers to the recorder's own list, which this call may empty.
  EXPECT_EQ(recorder.TakeMoves().size(), 3u);
}

TEST(PictureRecorder, StopsWhenTheSinkItFeedsStops) {
  CountingSink gcode;
  PictureRecorder recorder([] { return std::int64_t{7}; }, &gcode);
  EXPECT_FALSE(recorder.Stopped());
  gcode.stopped = true;
  EXPECT_TRUE(recorder.Stopped());

  // With no sink behind it, the recorder still numbers and keeps moves, and it does not report a
  // stop.
  PictureRecorder alone([] { return std::int64_t{7}; });
  alone.Moved(At(1, 1));
  EXPECT_FALSE(alone.Stopped());
  ASSERT_EQ(alone.moves().size(), 1u);
  EXPECT_EQ(alone.moves()[0].gcodeLine, 7);
}

}  // namespace
}  // namespace dxfcut
