// Builds small drawings for the writer's tests straight through the model,
// planned as the builder would leave them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/drawing.h"
#include "model/plan.h"
#include "support/recording_ui.h"

namespace dxfcut::test {

class Sketch {
 public:
  // reversed: the cutting line runs the entity from its end (main program only).
  EntityId AddLine(double x0, double y0, double x1, double y1, std::uint32_t layer, bool reversed = false);
  // The ends are the points at the two angles (degrees) of the circle.
  EntityId AddArc(double cx, double cy, double radius, double startAngle, double endAngle, std::uint32_t layer,
                  bool reversed = false);
  EntityId AddPolyline(const std::vector<std::pair<double, double>>& vertices, std::uint32_t layer,
                       bool reversed = false);
  EntityId AddInsert(std::optional<std::string> blockName, std::uint32_t layer);
  // A record of a kind the writer does not write.
  EntityId AddOther(std::int32_t kind, double x1, double y1, std::uint32_t layer);

  // Records added between these two go to a new block instead of the main
  // program.
  std::uint32_t BeginBlock(std::optional<std::string> name);
  void EndBlock();

  // Plans the main program, in drawing order, as one cutting line.
  void Chain();

  Entity& operator[](EntityId id) { return drawing[id]; }

  Drawing drawing;
  CuttingPlan plan;

 private:
  EntityId Add(EntityId record, std::uint32_t layer, bool reversed);

  std::optional<std::uint32_t> block_;
  std::vector<bool> reversed_;  // by place in the main program
};

// What one call of the writer produced; gcode and log with LF line ends.
struct Written {
  std::string gcode;
  std::string log;
  std::vector<Box> boxes;
};

// Chains the sketch and writes its plan.
Written WriteSketch(Sketch& sketch);

}  // namespace dxfcut::test
