// SPDX-License-Identifier: MIT
#include "sketch.h"

#include <cmath>
#include <numbers>

#include "gcode/writer.h"
#include "log/text_out.h"
#include "support/fixture.h"

namespace dxfcut::test {

Line* Sketch::Add(Line* record, std::uint32_t layer, bool reversed) {
  record->layer = layer;
  record->reversed = reversed;
  return AppendEntity(state, record);
}

Line* Sketch::AddLine(double x0, double y0, double x1, double y1, std::uint32_t layer,
                      bool reversed) {
  Line* line = NewLine(state);
  line->x0 = x0;
  line->y0 = y0;
  line->x1 = x1;
  line->y1 = y1;
  return Add(line, layer, reversed);
}

Arc* Sketch::AddArc(double cx, double cy, double radius, double startAngle, double endAngle,
                      std::uint32_t layer, bool reversed) {
  constexpr double kRad = std::numbers::pi / 180.0;
  Arc* arc = NewArc(state);
  arc->cx = cx;
  arc->cy = cy;
  arc->radius = radius;
  arc->startAngle = startAngle;
  arc->endAngle = endAngle;
  arc->x0 = cx + radius * std::cos(startAngle * kRad);
  arc->y0 = cy + radius * std::sin(startAngle * kRad);
  arc->x1 = cx + radius * std::cos(endAngle * kRad);
  arc->y1 = cy + radius * std::sin(endAngle * kRad);
  Add(arc, layer, reversed);
  return arc;
}

Polyline* Sketch::AddPolyline(const std::vector<std::pair<double, double>>& vertices,
                                    std::uint32_t layer, bool reversed) {
  Polyline* polyline = NewPolyline(state);
  Add(polyline, layer, reversed);
  state.currentPolyline = polyline;
  for (const auto& [x, y] : vertices) {
    Line* vertex = AppendEntity(state, NewLine(state));
    vertex->x0 = x;
    vertex->y0 = y;
    vertex->layer = layer;
  }
  state.currentPolyline = nullptr;
  if (!vertices.empty()) {
    polyline->x0 = vertices.front().first;
    polyline->y0 = vertices.front().second;
    polyline->x1 = vertices.back().first;
    polyline->y1 = vertices.back().second;
  }
  return polyline;
}

Insert* Sketch::AddInsert(std::optional<std::string> blockName, std::uint32_t layer) {
  Insert* insert = NewInsert(state);
  insert->blockName = std::move(blockName);
  Add(insert, layer, false);
  return insert;
}

Line* Sketch::AddOther(std::int32_t kind, double x1, double y1, std::uint32_t layer) {
  Line* record = NewLine(state);
  record->kind = kind;
  record->x1 = x1;
  record->y1 = y1;
  return Add(record, layer, false);
}

Block* Sketch::BeginBlock(std::optional<std::string> name) {
  state.inEntitiesSection = false;
  state.inBlocksSection = true;
  Block* block = NewBlock(state);
  if (name) NameBlockOnce(block, *name);
  return block;
}

void Sketch::EndBlock() {
  state.inBlock = false;
  state.inBlocksSection = false;
  state.inEntitiesSection = true;
}

void Sketch::Chain() {
  state.pathStart = state.mainFirst;
  for (Line* record = state.mainFirst; record != nullptr; record = record->next) {
    record->pathNext = record->next;
  }
}

Written WriteSketch(Sketch& sketch) {
  sketch.Chain();
  RecordingUi ui;
  CapturedRunLog log;
  TextStringOut out;
  WriteGCode(sketch.state, sketch.state.pathStart, out, {log.stream(), ui});
  return {Lf(out.str()), Lf(log.text()), ui.boxes};
}

}  // namespace dxfcut::test
