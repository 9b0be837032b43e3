// Writes a cutting line as a G-code program.
#pragma once

#include <cstdint>
#include <ostream>

#include "model/drawing.h"

namespace dxfcut {

// Feed of each layer; layers 8 and above have no entry.
inline constexpr int kFeedLayers = 8;
extern const std::int32_t FeedTable[kFeedLayers];

// Writes "G21" and the moves of the chain from start along pathNext to out,
// expanding INSERTs by their blocks, and records each move in the run log.
void WriteGCode(ConversionState& state, const Line* start, std::ostream& out);

}  // namespace dxfcut
