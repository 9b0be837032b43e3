// SPDX-License-Identifier: MIT
// The cut moved off the drawn line by half its width: every closed contour
// of the plan offset away from the material, so that the part comes out at
// its drawn size.
#pragma once

#include "log/reports.h"
#include "model/drawing.h"
#include "model/plan.h"

namespace dxfcut {

// Each closed contour becomes one path entity (added to drawing) at kerf / 2
// (mm) from it: an outline outward, a hole inward. Open contours stay on the
// line, with one note for all of them. A contour that the offset takes to
// nothing or turns inside out is an error naming its place and the kerf,
// and is left out of the plan.
[[nodiscard]] Planned CutToKerf(Drawing& drawing, CuttingPlan plan, double kerf, const Reports& reports);

}  // namespace dxfcut
