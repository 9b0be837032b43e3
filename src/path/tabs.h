// SPDX-License-Identifier: MIT
// Tabs: short bridges left on a part's outline so that it stays in the sheet
// until the end, instead of tipping into the tool's path once cut free.
#pragma once

#include <span>

#include "log/reports.h"
#include "model/drawing.h"
#include "model/plan.h"

namespace dxfcut {

// The tabs of one layer's outlines: how many, and how long each is.
struct TabRule {
  int count = 0;
  double width = 0.0;  // mm, along the outline
};

// Every closed outline of the plan (holes and open contours never) whose
// layer asks for tabs (rulesByLayer, by Drawing::layerNames index) becomes
// steps of new entities (added to drawing) in its own cutting order, each tab
// a line step marked tab. The tabs are spread evenly along the length, the
// k-th of n centred at (k + 1/2) / n of it, each moved along to the nearest
// straight stretch that holds it whole; where no stretch is left for a tab
// it is left out, with one note for the outline.
[[nodiscard]] Planned PlaceTabs(Drawing& drawing, CuttingPlan plan, std::span<const TabRule> rulesByLayer,
                                const Reports& reports);

}  // namespace dxfcut
