// What one window or command-line run keeps between its commands: the
// drawing of the last Open, its cutting plan, and where a Save writes.
#pragma once

#include <string>

#include "model/drawing.h"
#include "model/plan.h"

namespace dxfcut {

struct ConversionState {
  Drawing drawing;
  CuttingPlan plan;
  bool converted = false;  // the plan is of the drawing on screen: Save may write it
  std::string outputName;
};

// Drops the drawing and its plan; keeps converted and outputName.
inline void ResetDrawing(ConversionState& state) {
  state.drawing = Drawing{};
  state.plan = CuttingPlan{};
}

}  // namespace dxfcut
