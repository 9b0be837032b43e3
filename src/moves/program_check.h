// SPDX-License-Identifier: MIT
// What a save would do, found before anything is written: INSERTs whose
// block is missing, and how many move lines the program would have.
#pragma once

#include <cstdint>

#include "log/reports.h"
#include "model/drawing.h"
#include "model/findings.h"

namespace dxfcut {

inline constexpr std::uint64_t kDefaultMaxMoves = 10'000'000;

// Move lines the program from start would write for its entities, INSERTs
// expanded, every copy of an array counted (entry moves that bridge gaps
// not counted); saturates at
// UINT64_MAX. A block met again inside itself counts nothing, as the walk
// skips it.
std::uint64_t CountMoveLines(const ConversionState& state, const Line* start, bool alongList = false);

struct [[nodiscard]] ProgramCheck {
  Findings found = Findings::Clean;
  std::uint64_t moveLines = 0;  // as CountMoveLines
  // More than maxMoves: no save may write it, not even of a drawing with errors.
  bool overMoveLimit = false;
};

// Errors: an INSERT reachable from the cutting line that names no block of
// the drawing (each name reported once, in both logs), and a program of more
// than maxMoves move lines.
ProgramCheck CheckProgram(const ConversionState& state, std::uint64_t maxMoves, const Reports& reports);

// The same from start along pathNext, or along next (alongList): before the
// cutting line is built, over the main program as read.
ProgramCheck CheckProgramFrom(const ConversionState& state, const Line* start, bool alongList, std::uint64_t maxMoves,
                          const Reports& reports);

}  // namespace dxfcut
