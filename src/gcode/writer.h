// Writes a cutting line as a G-code program in the classic dialect.
#pragma once

#include <ostream>

#include "log/reports.h"
#include "model/drawing.h"

namespace dxfcut {

// Writes "G21" and the moves of the chain from start along pathNext to out,
// expanding each INSERT by the whole of its block, and records each move in
// the run log. Stops before the next entity once out has failed. A missing
// or self-referring block is shown in a message box and skipped.
void WriteGCode(ConversionState& state, const Line* start, std::ostream& out, const Reports& reports);

}  // namespace dxfcut
