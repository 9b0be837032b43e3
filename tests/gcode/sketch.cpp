/*
 * Builds a drawing record by record for the tests and runs the writer over it. Each adder makes
 * its record through the model's own function, then hands it to Add, which files it in the open
 * block or, with its direction, in the main program. Chain pairs main-program entities and
 * directions into one plan, so it must run after the last entity is added; WriteSketch does that
 * itself before it captures the G-code, run log and message boxes.
 */
#include "sketch.h"

#include <cmath>
#include <numbers>

#include "gcode/writer.h"
#include "log/text_out.h"
#include "support/fixture.h"

namespace dxfcut::test {

EntityId Sketch::Add(EntityId record, std::uint32_t layer, bool reversed) {
  drawing[record].layer = layer;
  if (block_) {
    drawing.blocks[*block_].entities.push_back(record);
  } else {
    // These two lists grow together, because Chain reads the direction of main[i] from
    // reversed_[i]. Inside a block the flag is dropped.
    drawing.main.push_back(record);
    reversed_.push_back(reversed);
  }
  return record;
}

EntityId Sketch::AddLine(double x0, double y0, double x1, double y1, std::uint32_t layer, bool reversed) {
  return Add(dxfcut::AddLine(drawing, {.x0 = x0, .y0 = y0, .x1 = x1, .y1 = y1}), layer, reversed);
}

EntityId Sketch::AddArc(double cx, double cy, double radius, double startAngle, double endAngle, std::uint32_t layer,
                        bool reversed) {
  constexpr double kRad = std::numbers::pi / 180.0;
  // Centre (5, 5), radius 10 and angles 0 to 90 give the ends (15, 5) and (5, 15).
  const Entity head{.x0 = cx + radius * std::cos(startAngle * kRad),
                    .y0 = cy + radius * std::sin(startAngle * kRad),
                    .x1 = cx + radius * std::cos(endAngle * kRad),
                    .y1 = cy + radius * std::sin(endAngle * kRad)};
  const Arc arc{.startAngle = startAngle, .endAngle = endAngle, .radius = radius, .cx = cx, .cy = cy};
  return Add(dxfcut::AddArc(drawing, head, arc), layer, reversed);
}

EntityId Sketch::AddPolyline(const std::vector<std::pair<double, double>>& vertices, std::uint32_t layer,
                             bool reversed) {
  Entity head;
  if (!vertices.empty()) {
    head = {.x0 = vertices.front().first,
            .y0 = vertices.front().second,
            .x1 = vertices.back().first,
            .y1 = vertices.back().second};
  }
  const EntityId polyline = Add(dxfcut::AddPolyline(drawing, head), layer, reversed);
  for (const auto& [x, y] : vertices) {
    // Vertices bypass Add: they belong to the polyline's list only. Filed in the main program they
    // would be planned as entities of their own.
    const EntityId vertex = dxfcut::AddLine(drawing, {.x0 = x, .y0 = y, .layer = layer});
    drawing.PolylineOf(drawing[polyline]).vertices.push_back(vertex);
  }
  return polyline;
}

EntityId Sketch::AddInsert(std::optional<std::string> blockName, std::uint32_t layer) {
  Insert insert;
  insert.blockName = std::move(blockName);
  return Add(dxfcut::AddInsert(drawing, {}, std::move(insert)), layer, false);
}

EntityId Sketch::AddOther(std::int32_t kind, double x1, double y1, std::uint32_t layer) {
  const EntityId record = dxfcut::AddLine(drawing, {.x1 = x1, .y1 = y1});
  drawing[record].kind = kind;
  return Add(record, layer, false);
}

std::uint32_t Sketch::BeginBlock(std::optional<std::string> name) {
  block_ = AddBlock(drawing);
  if (name) NameBlockOnce(drawing, *block_, *name);
  return *block_;
}

void Sketch::EndBlock() { block_.reset(); }

void Sketch::Chain() {
  std::vector<PlanStep> steps;
  for (std::size_t i = 0; i < drawing.main.size(); ++i) steps.push_back({drawing.main[i], reversed_[i]});
  plan = LinePlan(drawing, std::move(steps));
}

Written WriteSketch(Sketch& sketch) {
  sketch.Chain();
  RecordingUi ui;
  CapturedRunLog log;
  TextStringOut out;
  WriteGCode(sketch.drawing, sketch.plan, out, {log.stream(), ui});
  return {Lf(out.str()), Lf(log.text()), ui.boxes};
}

}  // namespace dxfcut::test
