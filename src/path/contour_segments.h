// SPDX-License-Identifier: MIT
// A planned contour as the lines and arcs it is cut along, for the stages
// after planning (kerf, start points, leads) that reshape it.
#pragma once

#include <cstddef>
#include <vector>

#include "geom/segment.h"
#include "model/drawing.h"
#include "model/plan.h"

namespace dxfcut {

// The pieces of one step, in the direction it is cut, appended to out.
void AppendStepSegments(const Drawing& drawing, const PlanStep& step, std::vector<geom::Segment>& out);

// The pieces of contour, first to last.
std::vector<geom::Segment> ContourSegments(const Drawing& drawing, const CuttingPlan& plan,
                                           const PlannedContour& contour);

// Twice the signed area of a closed run of pieces: positive counter-clockwise.
double TwiceArea(const std::vector<geom::Segment>& pieces);

geom::Segment Reversed(geom::Segment segment);

// Unit direction of travel where the segment starts and where it ends.
geom::Vec StartTangent(const geom::Segment& segment);
geom::Vec EndTangent(const geom::Segment& segment);

// The segment cut in two at fraction f (0 < f < 1) of its length.
struct SplitPieces {
  geom::Segment first;
  geom::Segment second;
};
SplitPieces SplitSegment(const geom::Segment& segment, double f);

// The closed run of pieces started at distance `at` (mm) along it, from its start.
std::vector<geom::Segment> StartedAt(const std::vector<geom::Segment>& closed, double at);

// The first `length` mm of pieces (all of them when they are shorter).
std::vector<geom::Segment> FirstLength(const std::vector<geom::Segment>& pieces, double length);

// A new path entity along pieces, on the layer of `like`, and its step.
PlanStep AddPathStep(Drawing& drawing, const Entity& like, std::vector<geom::Segment> pieces, bool closed);

}  // namespace dxfcut
