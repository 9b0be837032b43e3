// SPDX-License-Identifier: MIT
// One move of the program, as data. The walk over the cutting line (block
// expansion, entry moves, modal feed, degenerate arcs) makes these once; the
// G-code dialects, the picture and tests consume them.
#pragma once

#include <cstdint>

#include "model/compensation.h"
#include "model/drawing.h"
#include "model/plan.h"

namespace dxfcut {

enum class MoveKind : std::uint8_t { Rapid, Straight, ClockwiseArc, CounterClockwiseArc };

// Why the move is in the program.
enum class MoveReason : std::uint8_t {
  Entity,         // the entity's own path
  Entry,          // bridges the gap from the tool to where the entity starts
  ArcAsStraight,  // an arc whose ends meet on the output grid, written as a straight move
  Travel,         // between separate contours
  Tab,            // over a bridge left uncut on the contour: the tool off, or raised to the tab's height
  LeadIn,         // from the pierce point onto the contour (the controller's compensation: its lead-on)
  LeadOut,        // off the contour after its end (the controller's compensation: its overlap and exit)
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
  double power = -1.0;       // cuts: the S word its layer asks for (a laser's power); negative: none
  std::uint32_t layer = 0;
  EntityId entity = kNoEntity;     // the record it comes from (travel: the one it goes to)
  std::int32_t entityKind = kKindLine;  // that record's kind
  EntityId insert = kNoEntity;     // outermost INSERT being expanded; kNoEntity outside blocks
  std::uint32_t contour = kNoContour;  // the plan's contour it belongs to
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
  // A contour of the plan begins: after the travel to its start, before its
  // first cut; and ends after its last move. `index` is its place in the plan.
  virtual void ContourStart(const PlannedContour& /*contour*/, std::uint32_t /*index*/) {}
  virtual void ContourEnd(const PlannedContour& /*contour*/, std::uint32_t /*index*/) {}
  // The machine waits (a spindle coming up to speed, a pierce).
  virtual void Dwell(double /*seconds*/) {}
  // The tool goes to height z (profiles whose tool moves in Z): down into
  // the material at the plunge feed, up by rapid.
  virtual void ToolHeight(double /*z*/) {}
  // The plan's controller compensation: from the next move on the controller
  // offsets the tool by half of diameter to side (Off: no more). Sent before
  // a contour's lead-on move and after its last move.
  virtual void CutterCompensation(Compensation /*side*/, double /*diameter*/) {}
  virtual void Moved(const Move& move) = 0;
  virtual void ProgramEnd() {}
  // True once the sink takes no more (its output failed): the walk stops
  // before the next entity.
  virtual bool Stopped() const { return false; }
};

}  // namespace dxfcut
