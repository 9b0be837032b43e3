// SPDX-License-Identifier: MIT
// What one window or command-line run keeps between its commands: the
// drawing of the last Open and its cutting plan.
#pragma once

#include "model/drawing.h"
#include "model/plan.h"

namespace dxfcut {

struct ConversionState {
  Drawing drawing;
  CuttingPlan plan;
};

// Drops the drawing and its plan.
inline void ResetDrawing(ConversionState& state) {
  state.drawing = Drawing{};
  state.plan = CuttingPlan{};
}

}  // namespace dxfcut
