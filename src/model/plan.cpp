/*
 * Wraps a ready list of steps into a plan of one open contour that spans them all, with its start
 * taken from the first step and its end from the last.
 */
#include "model/plan.h"

#include <utility>

namespace dxfcut {

CuttingPlan LinePlan(const Drawing& drawing, std::vector<PlanStep> steps) {
  CuttingPlan plan;
  plan.steps = std::move(steps);
  // front() and back() below need at least one step.
  if (plan.steps.empty()) return plan;
  const PlanStep& first = plan.steps.front();
  const Entity& opening = drawing[first.entity];
  plan.contours.push_back({.firstStep = 0,
                           .endStep = static_cast<std::uint32_t>(plan.steps.size()),
                           .layerName = opening.layerName,
                           .startX = first.reversed ? opening.x1 : opening.x0,
                           .startY = first.reversed ? opening.y1 : opening.y0});
  // A reversed last step ends at its entity's x0/y0.
  const PlanStep& last = plan.steps.back();
  const Entity& closing = drawing[last.entity];
  plan.endX = last.reversed ? closing.x0 : closing.x1;
  plan.endY = last.reversed ? closing.y0 : closing.y1;
  return plan;
}

}  // namespace dxfcut
