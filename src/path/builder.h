// SPDX-License-Identifier: MIT
// Orders the main-program entities into one cutting line.
#pragma once

#include <cmath>
#include <cstddef>

#include "log/reports.h"
#include "model/drawing.h"
#include "model/findings.h"

namespace dxfcut {

// Links the main-program list into the chain pathStart -> pathNext ...,
// nearest endpoint first, starting from the origin. Lists every entity placed
// and finds errors: an entity not reached, an ambiguous junction, a
// discontinuity. Searches a spatial index of the endpoints, and gives exactly
// the choices, reports and logs of BuildCuttingLineByScan.
Findings BuildCuttingLine(ConversionState& state, const Reports& reports);

// The same cutting line found by rescanning the whole list at every place:
// quadratic, kept as the reference the faster search is checked against.
Findings BuildCuttingLineByScan(ConversionState& state, const Reports& reports);

// Writes the listing line of one placed entity, preceded by a discontinuity
// report when gap (mm) is two tenths or more, which is an error.
Findings ListPathEntity(const Line& entity, double gap, const Reports& reports);

// Memory the index of BuildCuttingLine takes for the current main list.
std::size_t CuttingLineIndexBytes(const ConversionState& state);

// Distance from the tool to a point as every search computes it:
// |toolX - x| + |toolY - y| in double precision.
inline double Manhattan(double toolX, double toolY, double x, double y) {
  return std::abs(toolX - x) + std::abs(toolY - y);
}

}  // namespace dxfcut
