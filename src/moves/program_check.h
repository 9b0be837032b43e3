// SPDX-License-Identifier: MIT
// What a save would do, found before anything is written: INSERTs whose
// block is missing, and how many move lines the program would have.
#pragma once

#include <cstdint>

#include "log/reports.h"
#include "model/drawing.h"
#include "model/findings.h"
#include "model/move_limit.h"
#include "model/plan.h"

namespace dxfcut {

// Move lines a program makes, as far as they were counted.
struct [[nodiscard]] Counted {
  enum class Stop : std::uint8_t {
    Complete,           // every line counted (saturating at UINT64_MAX)
    OverLimit,          // stopped past the limit: the program has at least `lines`
    TooManyPlacements,  // stopped: blocks in cycles placed more often than the limit
  };
  std::uint64_t lines = 0;
  Stop stop = Stop::Complete;
};

// Move lines the program of the plan would write for its entities, INSERTs
// expanded, every copy of an array counted (entry moves that bridge gaps
// not counted). A block met again inside itself counts nothing, as placing
// and writing skip it; a block in a cycle of blocks is counted in every
// context it is placed in, and that counting stops once past `limit`.
Counted CountMoveLines(const Drawing& drawing, const CuttingPlan& plan, std::uint64_t limit);
// The same for the main program as read, before any plan.
Counted CountDrawnMoveLines(const Drawing& drawing, std::uint64_t limit);

struct [[nodiscard]] ProgramCheck {
  Findings found = Findings::Clean;
  std::uint64_t moveLines = 0;  // as CountMoveLines, up to where it stopped
  // More than maxMoves: no save may write it, not even of a drawing with errors.
  bool overMoveLimit = false;
};

// Errors: an INSERT reachable from the plan that names no block of the
// drawing (each name reported once, in both logs), and a program of more
// than maxMoves move lines.
ProgramCheck CheckProgram(const Drawing& drawing, const CuttingPlan& plan, std::uint64_t maxMoves,
                          const Reports& reports);

// The same before any plan is made, over the main program as read.
ProgramCheck CheckDrawnProgram(const Drawing& drawing, std::uint64_t maxMoves, const Reports& reports);

}  // namespace dxfcut
