// SPDX-License-Identifier: MIT
// Move lists built by hand, as the walk over a cutting line would give them,
// for the picture's tests and benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/problem.h"
#include "moves/move.h"
#include "picture/picture.h"

namespace dxfcut::test {

// Each move starts where the previous one ended, the first at the origin;
// line numbers count from 2, after the program's "G21".
class MoveList {
 public:
  MoveList& Rapid(double x, double y) { return Add(MoveKind::Rapid, MoveReason::Travel, x, y, {}, 0.0); }
  MoveList& Straight(double x, double y, double feed, MoveReason reason = MoveReason::Entity) {
    return Add(MoveKind::Straight, reason, x, y, {}, feed);
  }
  // i, j: centre minus the start, as the G-code words.
  MoveList& Arc(bool ccw, double x, double y, double i, double j, double feed) {
    return Add(ccw ? MoveKind::CounterClockwiseArc : MoveKind::ClockwiseArc, MoveReason::Entity, x, y,
               {i, j}, feed);
  }

  std::vector<NumberedMove> moves;

 private:
  MoveList& Add(MoveKind kind, MoveReason reason, double x, double y, MovePoint offset, double feed) {
    NumberedMove m;
    m.move.kind = kind;
    m.move.reason = reason;
    m.move.from = at_;
    m.move.to = {x, y};
    m.move.centreOffset = offset;
    m.move.feed = feed;
    m.gcodeLine = ++line_;
    moves.push_back(m);
    at_ = {x, y};
    return *this;
  }

  MovePoint at_;
  std::int64_t line_ = 1;
};

inline Problem Placed(ProblemKind kind, std::string message, double x, double y, bool error = true) {
  Problem p;
  p.kind = kind;
  p.message = std::move(message);
  p.placed = true;
  p.x = x;
  p.y = y;
  p.error = error;
  return p;
}

inline Problem PlacedTwice(ProblemKind kind, std::string message, double x, double y, double x2,
                           double y2) {
  Problem p = Placed(kind, std::move(message), x, y);
  p.placedTwice = true;
  p.x2 = x2;
  p.y2 = y2;
  return p;
}

inline Problem Unplaced(ProblemKind kind, std::string message) {
  Problem p;
  p.kind = kind;
  p.message = std::move(message);
  return p;
}

// A part: a 100 x 60 frame with one rounded corner cut at two feeds, a
// travel to a hole, an entry move onto the hole, the hole as one clockwise
// whole circle, an arc written straight, and problems of every place kind.
//
//   line 2  G0 to 10/10           line 8  G0 to 130/40
//   line 3  G1 to 110/10 F100     line 9  G1 to 130.3/40 F25 (entry)
//   line 4  G1 to 110/50          line 10 G2 to 130.3/40 I10 J0 (whole circle)
//   line 5  G3 to 90/70 I-20 J0 F50  line 11 G1 to 130.3/40 (arc written straight)
//   line 6  G1 to 10/70
//   line 7  G1 to 10/10 F100
struct PartScene {
  std::vector<NumberedMove> moves;
  std::vector<Problem> problems;
};

inline PartScene Part() {
  PartScene scene;
  MoveList list;
  list.Rapid(10, 10)
      .Straight(110, 10, 100)
      .Straight(110, 50, 100)
      .Arc(true, 90, 70, -20, 0, 50)
      .Straight(10, 70, 50)
      .Straight(10, 10, 100)
      .Rapid(130, 40)
      .Straight(130.3, 40, 25, MoveReason::Entry)
      .Arc(false, 130.3, 40, 10, 0, 25)
      .Straight(130.3, 40, 25, MoveReason::ArcAsStraight);
  scene.moves = list.moves;
  scene.problems = {
      PlacedTwice(ProblemKind::Discontinuity, "**ERROR** Discontinuity 0.3mm", 130, 40, 130.3, 40),
      Placed(ProblemKind::AmbiguousJunction, "**ERROR** Ambiguous vertex", 110, 10),
      Placed(ProblemKind::NotReached, "**ERROR** Unable to complete cutting line", 60, 40),
      Placed(ProblemKind::BlockNotFound, "**ERROR** Block <P&1> \"x\" 'y' not found", 20, 60),
      Unplaced(ProblemKind::LeftOut, "Entity left out: zero length"),
      // Windows-1252: 0xD8 is O with a stroke, 0x96 an en dash, 0x80 the euro
      // sign; 0x81 is undefined and 0x01 a control byte.
      Unplaced(ProblemKind::NotCut, "TEXT \xD8" "5 \x96 \x80\x81\x01x not cut"),
      Placed(ProblemKind::Junction, "Junction of 3 ends", 10, 10, false),
  };
  return scene;
}

}  // namespace dxfcut::test
