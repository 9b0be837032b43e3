// SPDX-License-Identifier: MIT
// Blocks placed where their INSERTs put them, for profiles that read today's
// drawings: every INSERT of the main program becomes the copies of its
// block's entities in world coordinates, so that ordering sees only paths.
#pragma once

#include <cstdint>

#include "log/reports.h"
#include "model/drawing.h"
#include "model/findings.h"

namespace dxfcut {

// Base point, scale (a negative one mirrors), rotation, column/row arrays and
// the extrusion of each INSERT, composed through nested blocks. Entities on
// layer "0" inside a block take the layer of the INSERT. A block inserted
// inside itself is an error, reported once per name; one placed beyond the
// coordinate range or arrayed into more than geom::kMaxPlacements copies is
// an error, reported once per outermost INSERT; a missing block is left to
// CheckProgram.
// The INSERTs leave drawing.main; the copies join its end, in the INSERTs' order.
// Every segment made is counted with those of the main program as a running
// total: once it passes maxMoves (curves grow under unequal scales, blocks
// in cycles are placed again in every context), or copies are placed more
// than maxMoves times, placing stops with an error and overMoveLimit.
struct [[nodiscard]] Placed {
  Findings findings = Findings::Clean;
  bool overMoveLimit = false;
  std::uint64_t moveLines = 0;  // the program's, as far as they were counted
};
Placed FlattenInserts(Drawing& drawing, double tolerance, std::uint64_t maxMoves, const Reports& reports);

}  // namespace dxfcut
