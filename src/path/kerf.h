// SPDX-License-Identifier: MIT
// The cut moved off the drawn line by half its width: every closed contour
// of the plan offset away from the material, so that the part comes out at
// its drawn size.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/segment.h"
#include "log/reports.h"
#include "model/compensation.h"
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

// The pieces, in cutting order, of each closed contour that CutToKerf moves
// (a layer with a kerf): what the picture shows as the drawn line.
[[nodiscard]] std::vector<std::vector<geom::Segment>> DrawnContours(const Drawing& drawing, const CuttingPlan& plan,
                                                                    std::span<const double> kerfByLayer);

// The drawn path kept, each closed contour of a layer with a kerf compensated
// by the controller instead (the plan's compensation, by contour): on the
// side away from the material, the kerf as the tool's diameter. What the
// offset could not cut is an error and left out, as for CutToKerf; open
// contours are cut on the line, with the same note.
[[nodiscard]] Planned CompensateByController(const Drawing& drawing, CuttingPlan plan,
                                             std::span<const double> kerfByLayer, const Reports& reports);

// The lead-on, overlap and exit of one closed contour (drawn: its pieces in
// cutting order) compensated to side by a tool of diameter kerf: a straight
// move onto its start from the waste side, square to it where the tool fits;
// after it closes, more of its first piece, over what the lead-on's corner
// left; then off into the waste. None when the tool has no room for the
// lead-on (a hole under about one and a half times its diameter). The leads
// stage's lead-ins are to take its place.
[[nodiscard]] std::optional<ContourCompensation> ControllerLeadOn(std::span<const geom::Segment> drawn,
                                                                  Compensation side, double kerf);

}  // namespace dxfcut
