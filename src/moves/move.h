// SPDX-License-Identifier: MIT
// One move of the program, as data. The walk over the cutting line (block
// expansion, entry moves, modal feed, degenerate arcs) makes these once; the
// G-code dialects, the picture and tests consume them.
#pragma once

#include <cstdint>

#include "model/drawing.h"

namespace dxfcut {

enum class MoveKind : std::uint8_t { Rapid, Straight, ClockwiseArc, CounterClockwiseArc };

// Why the move is in the program.
enum class MoveReason : std::uint8_t {
  Entity,         // the entity's own path
  Entry,          // bridges the gap from the tool to where the entity starts
  ArcAsStraight,  // an arc whose ends meet on the output grid, written as a straight move
  Travel,         // between separate contours
};

struct MovePoint {
  double x = 0.0;
  double y = 0.0;
};

struct Move {
  MoveKind kind = MoveKind::Straight;
  MoveReason reason = MoveReason::Entity;
  MovePoint from;          // where the tool stands before the move
  MovePoint to;            // target, on the program's grid
  MovePoint centreOffset;  // arcs: centre minus from (the I and J words)
  double feed = 0.0;       // feed in force for this move
  bool feedWritten = false;  // the move's line carries the F word
  std::uint32_t layer = 0;
  const Line* entity = nullptr;    // the record it comes from; null for travel
  const Insert* insert = nullptr;  // outermost INSERT being expanded; null outside blocks
};

inline bool IsArc(MoveKind kind) {
  return kind == MoveKind::ClockwiseArc || kind == MoveKind::CounterClockwiseArc;
}
inline bool IsCut(const Move& move) { return move.kind != MoveKind::Rapid; }

// Whoever turns moves into something: a G-code dialect, the picture, a test.
class MoveSink {
 public:
  virtual ~MoveSink() = default;
  virtual void ProgramStart() {}
  // An INSERT's block begins (the classic dialect repeats its header here).
  virtual void BlockStart(const Insert& /*insert*/) {}
  virtual void BlockEnd() {}
  // The tool changes between travelling and cutting (profiles with a tool).
  virtual void ToolChange(bool /*cutting*/) {}
  virtual void Moved(const Move& move) = 0;
  virtual void ProgramEnd() {}
  // True once the sink takes no more (its output failed): the walk stops
  // before the next entity.
  virtual bool Stopped() const { return false; }
};

}  // namespace dxfcut
