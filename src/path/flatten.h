// Blocks placed where their INSERTs put them, for profiles that read today's
// drawings: every INSERT of the main program becomes the copies of its
// block's entities in world coordinates, so that ordering sees only paths.
#pragma once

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
Findings FlattenInserts(Drawing& drawing, double tolerance, const Reports& reports);

}  // namespace dxfcut
