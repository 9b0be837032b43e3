// SPDX-License-Identifier: MIT
#include "gcode/classic.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "gcode/number_text.h"
#include "gcode/words.h"
#include "model/whole_mm.h"
#include "log/text_out.h"

namespace dxfcut {

ClassicGCode::ClassicGCode(std::ostream& out, const Reports& reports) : out_(out), reports_(reports) {}

void ClassicGCode::Moved(const Move& move) {
  std::string& text = words_;
  text.assign(GWord(move.kind));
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
  PutText(out_, text);
  ++lines_;

  std::string& note = words_;
  const bool vertex = move.reason == MoveReason::Entity && move.entityKind == kKindPolyline;
  if (IsArc(move.kind) || vertex) {
    note.assign(IsArc(move.kind) ? "Arc to " : "Vertex at ");
    AppendGeneralNumber(note, move.to.x);
    note += '/';
    AppendGeneralNumber(note, move.to.y);
  } else {
    // The reader keeps non-finite and huge coordinates out; WholeMm saturates all the same.
    note.assign("Line to ");
    note += std::to_string(WholeMm<std::int64_t>(move.to.x));
    note += '/';
    note += std::to_string(WholeMm<std::int64_t>(move.to.y));
  }
  note += '\n';
  reports_.Log(note);
}

}  // namespace dxfcut
