// The one walk over a cutting line that decides every move of the program:
// block expansion, entry moves, modal feed and degenerate arcs. Its consumers
// only format what it hands them.
#pragma once

#include "log/reports.h"
#include "model/drawing.h"
#include "moves/move.h"

namespace dxfcut {

// Walks the chain from start along pathNext, expanding each INSERT by the
// whole of its block, and hands every move to sink; updates state.toolX and
// toolY with each target. Stops before the next entity once sink has
// stopped. A missing or self-referring block is skipped and shown in a box,
// once per name.
void WalkMoves(ConversionState& state, const Line* start, MoveSink& sink, const Reports& reports);

// The output grid: r(v) = floor(v * 100 + 0.5) * 0.01, halves up.
double RoundToGrid(double v);

}  // namespace dxfcut
