// SPDX-License-Identifier: MIT
// The cutting plan: what the path stage decided and learnt, as a value that
// the walk, the window and later stages (kerf, leads, tabs) read. The classic
// single cutting line is a plan of one open contour.
#pragma once

#include <cstdint>
#include <vector>

#include "model/compensation.h"
#include "model/drawing.h"
#include "model/findings.h"

namespace dxfcut {

// One piece of a contour: a main-program entity, cut from its start or, reversed, from its end.
struct PlanStep {
  EntityId entity = kNoEntity;
  bool reversed = false;
  bool tab = false;  // a bridge left standing: the tool goes off or rises over it
};

// Which side of a closed contour the material is on, by how deep it nests.
enum class ContourSide : std::uint8_t {
  Open,     // no side: an open contour, and the classic cutting line
  Outline,  // bounds material from outside (even depth)
  Hole,     // bounds material from inside (odd depth)
};

// The sense a closed contour is cut in.
enum class Sense : std::uint8_t { None, Clockwise, CounterClockwise };

inline constexpr std::uint32_t kNoContour = 0xFFFFFFFFu;

struct PlannedContour {
  std::uint32_t firstStep = 0;  // its steps: plan.steps[firstStep .. endStep)
  std::uint32_t endStep = 0;
  bool closed = false;
  int depth = 0;                       // closed contours around it: 0 outermost
  std::uint32_t parent = kNoContour;   // the innermost closed contour around it, by plan index
  ContourSide side = ContourSide::Open;
  Sense sense = Sense::None;
  std::uint32_t layerName = 0;  // of its first piece: the layer whose operation cuts it
  double startX = 0.0;          // where it starts
  double startY = 0.0;
  // Its lead-in and lead-out: path entities of its first and last step,
  // cut on the waste side into and out of the contour.
  EntityId leadIn = kNoEntity;
  EntityId leadOut = kNoEntity;
  double feedShare = 1.0;  // of its layer's feed: small holes are cut slower
  double overcut = 0.0;    // mm at the end of its path that cut its start again
};

struct CuttingPlan {
  std::vector<PlanStep> steps;             // every contour's steps, in cutting order
  std::vector<PlannedContour> contours;    // in cutting order
  // The tool travels, switched off, to the start of every contour after the
  // first; the classic line has one contour, reached like any first move.
  double endX = 0.0;  // where the last step ends: the tool after the plan
  double endY = 0.0;
  // By contour: what the controller compensates; empty: nothing (the tool's
  // centre on the path of every contour).
  std::vector<ContourCompensation> compensation;
  // What a stage left out with an error but still stands in the material
  // (a program written anyway): the kerf's path around it where there is
  // one, else the drawn pieces. The leads keep off it; nothing cuts it.
  std::vector<PlanStep> leftOut;

  bool empty() const { return steps.empty(); }
};

// The plan of one open contour along steps: the classic cutting line.
[[nodiscard]] CuttingPlan LinePlan(const Drawing& drawing, std::vector<PlanStep> steps);

// A plan with what planning found wrong on the way.
struct Planned {
  CuttingPlan plan;
  Findings findings = Findings::Clean;
};

}  // namespace dxfcut
