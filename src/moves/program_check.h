// What a save would do, found before anything is written: INSERTs whose
// block is missing, and how many move lines the program would have.
#pragma once

#include <cstdint>

#include "log/reports.h"
#include "model/drawing.h"
#include "model/findings.h"
#include "model/plan.h"

namespace dxfcut {

inline constexpr std::uint64_t kDefaultMaxMoves = 10'000'000;

// Move lines the program of the plan would write for its entities, INSERTs
// expanded, every copy of an array counted (entry moves that bridge gaps
// not counted); saturates at UINT64_MAX. A block met again inside itself
// counts nothing, as the walk skips it.
std::uint64_t CountMoveLines(const Drawing& drawing, const CuttingPlan& plan);
// The same for the main program as read, before any plan.
std::uint64_t CountDrawnMoveLines(const Drawing& drawing);

struct [[nodiscard]] ProgramCheck {
  Findings found = Findings::Clean;
  std::uint64_t moveLines = 0;  // as CountMoveLines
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
