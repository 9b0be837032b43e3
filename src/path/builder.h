// Orders the main-program entities into one cutting line.
#pragma once

#include "model/drawing.h"

namespace dxfcut {

// Links the main-program list into the chain pathStart -> pathNext ...,
// nearest endpoint first, starting from the origin. Lists every entity placed
// and returns true when an error was flagged (not found, ambiguous junction,
// discontinuity).
bool BuildCuttingLine(ConversionState& state);

// Writes the listing line of one placed entity, preceded by a discontinuity
// report when gap (mm) is two tenths or more. True when it reported one.
bool ListPathEntity(const Line& entity, double gap);

}  // namespace dxfcut
