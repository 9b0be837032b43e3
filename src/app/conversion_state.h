// SPDX-License-Identifier: MIT
// What one window or command-line run keeps between its commands: the
// drawing of the last Open and its cutting plan.
#pragma once

#include <vector>

#include "geom/segment.h"
#include "model/drawing.h"
#include "model/plan.h"

namespace dxfcut {

struct ConversionState {
  Drawing drawing;
  CuttingPlan plan;
  // The pieces of every contour that the kerf's offset moved the cut off,
  // as planned before it: the picture's drawn line. Empty without a kerf.
  std::vector<std::vector<geom::Segment>> drawnContours;
};

// Drops the drawing and its plan.
inline void ResetDrawing(ConversionState& state) {
  state.drawing = Drawing{};
  state.plan = CuttingPlan{};
  state.drawnContours.clear();
}

}  // namespace dxfcut
