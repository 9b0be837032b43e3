// SPDX-License-Identifier: MIT
// Builds small drawings for the writer's tests straight through the model,
// chained as the builder would leave them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/drawing.h"
#include "support/recording_ui.h"

namespace dxfcut::test {

class Sketch {
 public:
  Sketch() { state.inEntitiesSection = true; }

  Line* AddLine(double x0, double y0, double x1, double y1, std::uint32_t layer,
                bool reversed = false);
  // The ends are the points at the two angles (degrees) of the circle.
  Arc* AddArc(double cx, double cy, double radius, double startAngle, double endAngle,
                std::uint32_t layer, bool reversed = false);
  Polyline* AddPolyline(const std::vector<std::pair<double, double>>& vertices,
                              std::uint32_t layer, bool reversed = false);
  Insert* AddInsert(std::optional<std::string> blockName, std::uint32_t layer);
  // A record of a kind the writer does not write.
  Line* AddOther(std::int32_t kind, double x1, double y1, std::uint32_t layer);

  // Records added between these two go to a new block instead of the main
  // program.
  Block* BeginBlock(std::optional<std::string> name);
  void EndBlock();

  // Links the main program, in list order, into the cutting line.
  void Chain();

  ConversionState state;

 private:
  Line* Add(Line* record, std::uint32_t layer, bool reversed);
};

// What one call of the writer produced; gcode and log with LF line ends.
struct Written {
  std::string gcode;
  std::string log;
  std::vector<Box> boxes;
};

// Chains the sketch and writes it from pathStart.
Written WriteSketch(Sketch& sketch);

}  // namespace dxfcut::test
