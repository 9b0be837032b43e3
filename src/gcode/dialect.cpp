#include "gcode/dialect.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "gcode/number_text.h"
#include "log/text_out.h"

namespace dxfcut {

namespace {

const char* GWord(MoveKind kind) {
  switch (kind) {
    case MoveKind::Rapid:
      return "G0";
    case MoveKind::Straight:
      return "G1";
    case MoveKind::ClockwiseArc:
      return "G2";
    case MoveKind::CounterClockwiseArc:
      return "G3";
  }
  return "G1";
}

// Whole millimetres for the run log, saturating so the conversion stays defined.
long long WholeMm(double v) {
  const double whole = std::floor(v + 0.5);
  if (std::isnan(whole)) return 0;
  if (whole >= 9.2e18) return std::numeric_limits<long long>::max();
  if (whole <= -9.2e18) return std::numeric_limits<long long>::min();
  return static_cast<long long>(whole);
}

}  // namespace

ProfileGCode::ProfileGCode(std::ostream& out, std::ostream& log, DialectOptions options)
    : out_(out), log_(log), options_(std::move(options)) {}

std::string ProfileGCode::Number(double v) const { return FixedNumber(v, options_.decimals); }

void ProfileGCode::Line(const std::string& text) {
  out_ << text << '\n';
  ++lines_;
}

void ProfileGCode::ProgramStart() {
  Line("G21");
  for (const std::string& line : options_.header) Line(line);
  if (options_.tool == ToolLines::ZHeights) Line("G0 Z" + Number(options_.safeZ));
}

void ProfileGCode::ToolChange(bool cutting) {
  if (options_.tool == ToolLines::None) return;
  if (cutting) {
    for (const std::string& line : options_.toolOn) Line(line);
    if (options_.tool == ToolLines::ZHeights) {
      Line("G1 Z" + Number(options_.cutZ) + " F" + FixedNumber(options_.plungeFeed, 3));
      feedAfterPlunge_ = true;
    }
    return;
  }
  // Out of the material before the tool stops.
  if (options_.tool == ToolLines::ZHeights) Line("G0 Z" + Number(options_.safeZ));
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
    log_ << "Arc to " << GeneralNumber(move.to.x) << '/' << GeneralNumber(move.to.y) << '\n';
  } else if (move.reason == MoveReason::Entity && move.entity != nullptr && move.entity->kind == kKindPolyline) {
    log_ << "Vertex at " << GeneralNumber(move.to.x) << '/' << GeneralNumber(move.to.y) << '\n';
  } else {
    log_ << "Line to " << WholeMm(move.to.x) << '/' << WholeMm(move.to.y) << '\n';
  }
}

void ProfileGCode::ProgramEnd() {
  for (const std::string& line : options_.footer) Line(line);
  if (!options_.programEnd.empty()) Line(options_.programEnd);
}

}  // namespace dxfcut
