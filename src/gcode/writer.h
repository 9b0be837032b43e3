// Writes a cutting line as a G-code program.
#pragma once

#include <cstdint>
#include <ostream>

#include "model/drawing.h"

namespace dxfcut {

// Feed of each layer; layers 8 and above have no entry and are cut at the
// slowest feed of the table.
inline constexpr int kFeedLayers = 8;
extern const std::int32_t FeedTable[kFeedLayers];

// Writes "G21" and the moves of the chain from start along pathNext to out,
// expanding each INSERT by the whole of its block, and records each move in
// the run log. Stops before the next entity once out has failed. A missing
// or self-referring block is shown in a message box and skipped.
void WriteGCode(ConversionState& state, const Line* start, std::ostream& out);

}  // namespace dxfcut
