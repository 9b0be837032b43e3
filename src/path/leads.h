// SPDX-License-Identifier: MIT
// Into and out of the material from the waste side: a lead-in from where the
// tool pierces onto each closed contour, an overcut past its start, a
// lead-out off it; and small holes cut slower.
#pragma once

#include <optional>
#include <vector>

#include "geom/segment.h"
#include "log/reports.h"
#include "model/drawing.h"
#include "model/machine.h"
#include "model/plan.h"

namespace dxfcut {

// The leads of one layer's contours, mm. An arc lead is a quarter circle of
// radius lead, a line lead a straight line of that length.
struct LeadRule {
  double leadIn = 0.0;
  double leadOut = 0.0;
  double overcut = 0.0;
  LeadKind kind = LeadKind::Arc;
  double kerf = 0.0;  // the offset cut on the contour: a hole's drawn size is this much larger
  bool smallHoles = true;  // its small holes are cut slower (not on a layer that only marks)
  std::optional<double> smallHole = std::nullopt;       // mm; none: LeadOptions::smallHole
  std::optional<double> smallHoleShare = std::nullopt;  // none: LeadOptions::smallHoleShare
};

struct LeadOptions {
  std::vector<LeadRule> byLayer;  // by Drawing::layerNames index; a layer past its end: none
  double smallHole = 0.0;         // mm: closed holes smaller are cut at smallHoleShare of the feed
  double smallHoleShare = 1.0;
};

// The size a small hole is measured by: the diameter of a round hole, the
// smaller side of the box of any other.
double HoleSize(const std::vector<geom::Segment>& closed);

// One lead: a line, or a quarter arc, joining the contour at `at` where it
// runs along `tangent`, on the side of `waste` (a unit normal).
geom::Segment LeadInAt(geom::Vec at, geom::Vec tangent, geom::Vec waste, double length, LeadKind kind);
geom::Segment LeadOutAt(geom::Vec at, geom::Vec tangent, geom::Vec waste, double length, LeadKind kind);

// True when lead meets none of pieces but where it joins its contour, at `join`.
bool LeadClear(const geom::Segment& lead, geom::Vec join, const std::vector<geom::Segment>& pieces);

// Closed contours get their leads and overcut: the contour becomes its
// lead-in, itself from where that joins it on past its start by the
// overcut, and its lead-out, each one path entity (added to drawing). A lead
// that would cross its own contour or another is moved along the contour,
// then shortened; a contour with no room for one is cut without it, all
// such counted in one note. Open contours are kept as they are.
[[nodiscard]] Planned AddLeads(Drawing& drawing, CuttingPlan plan, const LeadOptions& options,
                               const Reports& reports);

}  // namespace dxfcut
