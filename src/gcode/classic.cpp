#include "gcode/classic.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "gcode/number_text.h"
#include "log/text_out.h"

namespace dxfcut {

namespace {

// Whole millimetres for the run log. The reader keeps non-finite and huge
// coordinates out; saturating keeps the conversion defined all the same.
std::int64_t WholeMm(double v) {
  using Limits = std::numeric_limits<std::int64_t>;
  const double whole = std::floor(v + 0.5);
  if (std::isnan(whole)) return 0;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (whole >= kTwoTo63) return Limits::max();
  if (whole < -kTwoTo63) return Limits::min();
  return static_cast<std::int64_t>(whole);
}

int GNumber(MoveKind kind) {
  switch (kind) {
    case MoveKind::Rapid:
      return 0;
    case MoveKind::Straight:
      return 1;
    case MoveKind::ClockwiseArc:
      return 2;
    case MoveKind::CounterClockwiseArc:
      return 3;
  }
  return 1;
}

}  // namespace

ClassicGCode::ClassicGCode(std::ostream& out, std::ostream& log) : out_(out), log_(log) {}

void ClassicGCode::Moved(const Move& move) {
  std::string& text = words_;
  text.assign(1, 'G');
  text += static_cast<char>('0' + GNumber(move.kind));
  const auto word = [&text](const char* letter, double v) {
    text += letter;
    AppendFixedNumber(text, v, kDecimals);
  };
  word(" X", move.to.x);
  word(" Y", move.to.y);
  if (IsArc(move.kind)) {
    word(" I", move.centreOffset.x);
    word(" J", move.centreOffset.y);
  }
  if (move.feedWritten) {
    text += " F";
    text += std::to_string(static_cast<std::int32_t>(move.feed));
  }
  text += '\n';
  out_ << text;
  ++lines_;

  std::string& note = words_;
  const bool vertex = move.reason == MoveReason::Entity && move.entity != nullptr && move.entity->kind == kKindPolyline;
  if (IsArc(move.kind) || vertex) {
    note.assign(IsArc(move.kind) ? "Arc to " : "Vertex at ");
    AppendGeneralNumber(note, move.to.x);
    note += '/';
    AppendGeneralNumber(note, move.to.y);
  } else {
    note.assign("Line to ");
    note += std::to_string(WholeMm(move.to.x));
    note += '/';
    note += std::to_string(WholeMm(move.to.y));
  }
  note += '\n';
  log_ << note;
}

}  // namespace dxfcut
