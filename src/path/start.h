// SPDX-License-Identifier: MIT
// Where each closed contour starts: the pierce mark and the lead-in sit there.
#pragma once

#include <optional>
#include <vector>

#include "geom/segment.h"
#include "model/drawing.h"
#include "model/machine.h"
#include "model/plan.h"

namespace dxfcut {

// Distance (mm) along the closed run of pieces at which rule starts it:
// Corner, the vertex of the smallest angle inside the contour; LongEdge,
// the middle of its longest straight edge (collinear lines as one). 0 (its
// own start) for Nearest and where the rule finds nothing: a circle has no
// corner, and no straight edge.
double StartDistance(const std::vector<geom::Segment>& closed, StartRule rule);

// Where rule starts contour of plan, as PlaceStarts will: none where it
// keeps the contour's own start.
std::optional<geom::Vec> RuledStart(const Drawing& drawing, const CuttingPlan& plan, const PlannedContour& contour,
                                      StartRule rule);

// Each closed contour whose start the rule moves becomes one path entity
// (added to drawing) starting there; the others are kept as they are.
[[nodiscard]] CuttingPlan PlaceStarts(Drawing& drawing, CuttingPlan plan, StartRule rule);

}  // namespace dxfcut
