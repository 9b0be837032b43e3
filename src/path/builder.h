// Orders the main-program entities into one cutting line.
#pragma once

#include <cmath>
#include <cstddef>

#include "log/reports.h"
#include "model/drawing.h"
#include "model/plan.h"
#include "model/findings.h"

namespace dxfcut {

// The main program as one cutting line, a plan of one open contour: nearest
// endpoint first, starting from the origin. Lists every entity placed and
// finds errors: an entity not reached (the plan then ends there), an
// ambiguous junction, a discontinuity. Searches a spatial index of the
// endpoints, and gives exactly the choices, reports and logs of
// BuildCuttingLineByScan.
[[nodiscard]] Planned BuildCuttingLine(const Drawing& drawing, const Reports& reports);

// The same cutting line found by rescanning the whole list at every place:
// quadratic, kept as the reference the faster search is checked against.
[[nodiscard]] Planned BuildCuttingLineByScan(const Drawing& drawing, const Reports& reports);

// Writes the listing line of one placed entity, preceded by a discontinuity
// report when gap (mm) is two tenths or more, which is an error.
Findings ListPathEntity(const Drawing& drawing, EntityId entity, bool reversed, double gap, const Reports& reports);

// Memory the index of BuildCuttingLine takes for the drawing's main program.
std::size_t CuttingLineIndexBytes(const Drawing& drawing);

// Distance from the tool to a point as every search computes it:
// |toolX - x| + |toolY - y| in double precision.
inline double Manhattan(double toolX, double toolY, double x, double y) {
  return std::abs(toolX - x) + std::abs(toolY - y);
}

}  // namespace dxfcut
