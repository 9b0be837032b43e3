// SPDX-License-Identifier: MIT
#include "gcode/dialect.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "gcode/line_text.h"
#include "gcode/number_text.h"
#include "gcode/words.h"
#include "log/text_out.h"
#include "model/whole_mm.h"

namespace dxfcut {

// Writes a program shaped by the profile's options: header, tool changes, heights, moves and
// footer. Because G-code words stay in force, the height, the last power and a pending feed are
// remembered between calls, and words are left out or repeated accordingly. Calls must therefore
// come in program order, with ProgramStart first to set the starting height. Line and Moved both
// add to the line count.
ProfileGCode::ProfileGCode(std::ostream& out, const Reports& reports, DialectOptions options)
    : out_(out), reports_(reports), options_(std::move(options)) {}

std::string ProfileGCode::Number(double v) const { return FixedNumber(v, options_.decimals); }

void ProfileGCode::Line(const std::string& text) {
  PutText(out_, text);
  PutText(out_, "\n");
  ++lines_;
}

void ProfileGCode::ProgramStart() {
  Line("G21");
  for (const std::string& line : options_.header) Line(line);
  if (options_.tool == ToolMode::ZHeights) Line("G0 Z" + Number(options_.safeZ));
  // ToolHeight compares against this, so it must match the height just written.
  z_ = options_.safeZ;
}

void ProfileGCode::ToolChange(bool cutting) {
  if (options_.tool == ToolMode::None) return;
  if (cutting) {
    for (const std::string& line : options_.toolOn) Line(line);
    // The tool's own lines may set S: a layer's power is written again.
    powerWritten_ = -1.0;
    return;
  }
  // The walk has taken the tool out of the material before it stops.
  for (const std::string& line : options_.toolOff) Line(line);
}

// Three decimals whatever the profile's grid, so that 0.125 s keeps its milliseconds.
void ProfileGCode::Dwell(double seconds) { Line("G4 P" + FixedNumber(seconds, 3)); }

void ProfileGCode::ToolHeight(double z) {
  if (options_.tool != ToolMode::ZHeights) return;
  // Only a strictly lower height is a plunge at feed: from 5, going to -1 gives G1, and back to 5
  // gives G0.
  if (z < z_) {
    Line("G1 Z" + Number(z) + " F" + FixedNumber(options_.plungeFeed, 3));
    // The plunge's F replaced the cutting feed, which the next cut must state again even if the
    // walk reports no change.
    feedAfterPlunge_ = true;
  } else {
    Line("G0 Z" + Number(z));
  }
  z_ = z;
}

// LinuxCNC's dynamic compensation: D is the diameter itself, no tool table entry.
void ProfileGCode::CutterCompensation(Compensation side, double diameter) {
  if (side == Compensation::Off) {
    Line("G40");
    return;
  }
  Line(std::string(side == Compensation::Left ? "G41.1 D" : "G42.1 D") + Number(diameter));
}

void ProfileGCode::Moved(const Move& move) {
  LineText line;
  line.Put(GWord(move.kind));
  line.Fixed(" X", move.to.x, options_.decimals);
  line.Fixed(" Y", move.to.y, options_.decimals);
  if (IsArc(move.kind)) {
    line.Fixed(" I", move.centreOffset.x, options_.decimals);
    line.Fixed(" J", move.centreOffset.y, options_.decimals);
  }
  const bool cut = IsCut(move);
  // Travel moves leave the pending feed set, so it waits for the first cut.
  if (cut && (move.feedWritten || feedAfterPlunge_)) {
    line.Fixed(" F", move.feed, 3);
    feedAfterPlunge_ = false;
  }
  // A negative power writes no S. Cuts at 500, 500 and 300 write it for the first and third only.
  if (cut && move.power >= 0.0 && move.power != powerWritten_) {
    line.Fixed(" S", move.power, 3);
    powerWritten_ = move.power;
  }
  line.EndLine();
  PutText(out_, line.text());
  ++lines_;

  LogMove(move);
}

void ProfileGCode::LogMove(const Move& move) {
  // Writes to a failed log are dropped: nothing to format for it.
  if (reports_.log.fail()) return;
  LineText line;
  if (IsArc(move.kind) || (move.reason == MoveReason::Entity && move.entityKind == kKindPolyline)) {
    line.Put(IsArc(move.kind) ? "Arc to " : "Vertex at ");
    line.General(move.to.x);
    line.Put("/");
    line.General(move.to.y);
  } else {
    line.Put("Line to ");
    line.Whole(move.to.x);
    line.Put("/");
    line.Whole(move.to.y);
  }
  line.EndLine();
  reports_.Log(line.text());
}

void ProfileGCode::ProgramEnd() {
  // The footer comes before the closing word; an empty closing word adds no blank line.
  for (const std::string& line : options_.footer) Line(line);
  if (!options_.programEnd.empty()) Line(options_.programEnd);
}

}  // namespace dxfcut
