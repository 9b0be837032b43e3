// SPDX-License-Identifier: MIT
#include "gcode/dialect.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "gcode/number_text.h"
#include "gcode/words.h"
#include "log/text_out.h"
#include "model/whole_mm.h"

namespace dxfcut {

ProfileGCode::ProfileGCode(std::ostream& out, const Reports& reports, DialectOptions options)
    : out_(out), reports_(reports), options_(std::move(options)) {}

std::string ProfileGCode::Number(double v) const { return FixedNumber(v, options_.decimals); }

void ProfileGCode::Line(const std::string& text) {
  out_ << text << '\n';
  ++lines_;
}

void ProfileGCode::ProgramStart() {
  Line("G21");
  for (const std::string& line : options_.header) Line(line);
  if (options_.tool == ToolMode::ZHeights) Line("G0 Z" + Number(options_.safeZ));
}

void ProfileGCode::ToolChange(bool cutting) {
  if (options_.tool == ToolMode::None) return;
  if (cutting) {
    for (const std::string& line : options_.toolOn) Line(line);
    if (options_.tool == ToolMode::ZHeights) {
      Line("G1 Z" + Number(options_.cutZ) + " F" + FixedNumber(options_.plungeFeed, 3));
      feedAfterPlunge_ = true;
    }
    return;
  }
  // Out of the material before the tool stops.
  if (options_.tool == ToolMode::ZHeights) Line("G0 Z" + Number(options_.safeZ));
  for (const std::string& line : options_.toolOff) Line(line);
}

void ProfileGCode::Moved(const Move& move) {
  std::string& text = words_;
  text = GWord(move.kind);
  const auto word = [this, &text](const char* letter, double v) {
    text += letter;
    AppendFixedNumber(text, v, options_.decimals);
  };
  word(" X", move.to.x);
  word(" Y", move.to.y);
  if (IsArc(move.kind)) {
    word(" I", move.centreOffset.x);
    word(" J", move.centreOffset.y);
  }
  const bool cut = IsCut(move);
  if (cut && (move.feedWritten || feedAfterPlunge_)) {
    text += " F";
    AppendFixedNumber(text, move.feed, 3);
    feedAfterPlunge_ = false;
  }
  Line(text);

  if (IsArc(move.kind)) {
    reports_.LogLine("Arc to ", GeneralNumber(move.to.x), '/', GeneralNumber(move.to.y));
  } else if (move.reason == MoveReason::Entity && move.entityKind == kKindPolyline) {
    reports_.LogLine("Vertex at ", GeneralNumber(move.to.x), '/', GeneralNumber(move.to.y));
  } else {
    reports_.LogLine("Line to ", WholeMm<std::int64_t>(move.to.x), '/', WholeMm<std::int64_t>(move.to.y));
  }
}

void ProfileGCode::ProgramEnd() {
  for (const std::string& line : options_.footer) Line(line);
  if (!options_.programEnd.empty()) Line(options_.programEnd);
}

}  // namespace dxfcut
