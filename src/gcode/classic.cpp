// SPDX-License-Identifier: MIT
#include "gcode/classic.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "gcode/line_text.h"
#include "gcode/number_text.h"
#include "gcode/words.h"
#include "model/whole_mm.h"
#include "log/text_out.h"

namespace dxfcut {

// Writes each move twice, as a program line and as a run-log line, in separate buffers because the
// two show coordinates differently. The feed word depends on the move's own flag, so nothing but
// the line count carries over from one move to the next.
ClassicGCode::ClassicGCode(std::ostream& out, const Reports& reports) : out_(out), reports_(reports) {}

void ClassicGCode::Moved(const Move& move) {
  LineText line;
  line.Put(GWord(move.kind));
  line.Fixed(" X", move.to.x, kDecimals);
  line.Fixed(" Y", move.to.y, kDecimals);
  if (IsArc(move.kind)) {
    line.Fixed(" I", move.centreOffset.x, kDecimals);
    line.Fixed(" J", move.centreOffset.y, kDecimals);
  }
  // The cast drops any fraction: a feed of 1250.7 would give 1250.
  if (move.feedWritten) {
    line.Put(" F");
    line.Integer(static_cast<std::int32_t>(move.feed));
  }
  line.EndLine();
  PutText(out_, line.text());
  ++lines_;

  LineText note;
  const bool vertex = move.reason == MoveReason::Entity && move.entityKind == kKindPolyline;
  // An arc is logged as an arc even when it belongs to a polyline.
  if (IsArc(move.kind) || vertex) {
    note.Put(IsArc(move.kind) ? "Arc to " : "Vertex at ");
    note.General(move.to.x);
    note.Put("/");
    note.General(move.to.y);
  } else {
    // The reader keeps non-finite and huge coordinates out; WholeMm saturates all the same.
    note.Put("Line to ");
    note.Whole(move.to.x);
    note.Put("/");
    note.Whole(move.to.y);
  }
  note.EndLine();
  reports_.Log(note.text());
}

}  // namespace dxfcut
