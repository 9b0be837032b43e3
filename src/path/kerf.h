// SPDX-License-Identifier: MIT
// The cut moved off the drawn line by half its width: every closed contour
// of the plan offset away from the material, so that the part comes out at
// its drawn size.
#pragma once

#include <span>

#include "log/reports.h"
#include "model/drawing.h"
#include "model/plan.h"

namespace dxfcut {

// Each closed contour becomes one path entity (added to drawing) at half the
// kerf of its layer (kerfByLayer, mm, by Drawing::layerNames index) from it:
// an outline outward, a hole inward. Contours of a layer of kerf 0 stay as
// drawn; open contours too, with one note for all of them. A contour that the
// offset takes to nothing or turns inside out is an error naming its place
// and the kerf, and is left out of the plan.
[[nodiscard]] Planned CutToKerf(Drawing& drawing, CuttingPlan plan, std::span<const double> kerfByLayer,
                                const Reports& reports);

}  // namespace dxfcut
