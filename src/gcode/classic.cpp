// SPDX-License-Identifier: MIT
#include "gcode/classic.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "gcode/number_text.h"
#include "gcode/words.h"
#include "model/whole_mm.h"
#include "log/text_out.h"

namespace dxfcut {

ClassicGCode::ClassicGCode(std::ostream& out, const Reports& reports) : out_(out), reports_(reports) {
  UseClassicNumbers(line_);
}

std::ostringstream& ClassicGCode::Compose() {
  line_.str(std::string());
  line_.clear();
  return line_;
}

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
  out_ << text << std::endl;
  ++lines_;

  std::ostringstream& note = Compose();
  const bool vertex = move.reason == MoveReason::Entity && move.entityKind == kKindPolyline;
  if (IsArc(move.kind)) {
    note << "Arc to " << move.to.x << '/' << move.to.y;
  } else if (vertex) {
    note << "Vertex at " << move.to.x << '/' << move.to.y;
  } else {
    // The reader keeps non-finite and huge coordinates out; WholeMm saturates all the same.
    note << "Line to " << WholeMm<std::int64_t>(move.to.x) << '/' << WholeMm<std::int64_t>(move.to.y);
  }
  reports_.LogLine(note.str());
}

}  // namespace dxfcut
