// Small main-program drawings built straight through the model, and a
// readable form of the cutting line a builder planned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/plan.h"

namespace dxfcut::test {

struct Ent {
  std::int32_t kind;
  double x0, y0, x1, y1;
};

inline void BuildMainList(Drawing& drawing, const std::vector<Ent>& entities) {
  for (const Ent& e : entities) {
    const Entity head{.x0 = e.x0, .y0 = e.y0, .x1 = e.x1, .y1 = e.y1};
    const EntityId id = e.kind == kKindArc        ? AddArc(drawing, head)
                        : e.kind == kKindPolyline ? AddPolyline(drawing, head)
                        : e.kind == kKindInsert   ? AddInsert(drawing, head)
                                                  : AddLine(drawing, head);
    drawing.main.push_back(id);
  }
}

inline int ListIndex(const Drawing& drawing, EntityId entity) {
  for (std::size_t i = 0; i < drawing.main.size(); ++i) {
    if (drawing.main[i] == entity) return static_cast<int>(i);
  }
  return -1;
}

// The plan's steps as list indices, "r" after a reversed entity: "2 0r 1".
// Also checks that no entity is placed twice, that the plan is one open
// contour of all its steps and that it ends where its last step does.
inline std::string ChainOf(const Drawing& drawing, const CuttingPlan& plan, std::string* problems) {
  std::string chain;
  std::vector<bool> seen(drawing.main.size(), false);
  for (const PlanStep& step : plan.steps) {
    const int index = ListIndex(drawing, step.entity);
    if (index < 0) {
      *problems += "step off the main program; ";
      continue;
    }
    if (seen[static_cast<std::size_t>(index)]) *problems += "entity placed twice; ";
    seen[static_cast<std::size_t>(index)] = true;
    if (!chain.empty()) chain += ' ';
    chain += std::to_string(index);
    if (step.reversed) chain += 'r';
  }
  if (plan.steps.empty()) {
    if (!plan.contours.empty()) *problems += "a contour without steps; ";
    return chain;
  }
  if (plan.contours.size() != 1 || plan.contours[0].firstStep != 0 ||
      plan.contours[0].endStep != plan.steps.size() || plan.contours[0].closed) {
    *problems += "not one open contour of every step; ";
  }
  const Entity& last = drawing[plan.steps.back().entity];
  const bool reversed = plan.steps.back().reversed;
  if (plan.endX != (reversed ? last.x0 : last.x1) || plan.endY != (reversed ? last.y0 : last.y1)) {
    *problems += "the plan does not end where its last step does; ";
  }
  return chain;
}

}  // namespace dxfcut::test
