// SPDX-License-Identifier: MIT
#include "gcode/dialect.h"

#include <charconv>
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
  PutText(out_, text);
  PutText(out_, "\n");
  ++lines_;
}

void ProfileGCode::ProgramStart() {
  Line("G21");
  for (const std::string& line : options_.header) Line(line);
  if (options_.tool == ToolMode::ZHeights) Line("G0 Z" + Number(options_.safeZ));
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

void ProfileGCode::Dwell(double seconds) { Line("G4 P" + FixedNumber(seconds, 3)); }

void ProfileGCode::ToolHeight(double z) {
  if (options_.tool != ToolMode::ZHeights) return;
  if (z < z_) {
    Line("G1 Z" + Number(z) + " F" + FixedNumber(options_.plungeFeed, 3));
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
  if (cut && move.power >= 0.0 && move.power != powerWritten_) {
    text += " S";
    AppendFixedNumber(text, move.power, 3);
    powerWritten_ = move.power;
  }
  // The line and its end in one write.
  text += '\n';
  PutText(out_, text);
  ++lines_;

  LogMove(move);
}

void ProfileGCode::LogMove(const Move& move) {
  // Writes to a failed log are dropped: nothing to format for it.
  if (reports_.log.fail()) return;
  // The line built whole and written at once: one stream write a move.
  std::string& text = logText_;
  const auto general = [&text](const char* words, MovePoint to) {
    text = words;
    AppendGeneralNumber(text, to.x);
    text += '/';
    AppendGeneralNumber(text, to.y);
  };
  if (IsArc(move.kind)) {
    general("Arc to ", move.to);
  } else if (move.reason == MoveReason::Entity && move.entityKind == kKindPolyline) {
    general("Vertex at ", move.to);
  } else {
    const auto whole = [&text](double v) {
      char digits[24];
      text.append(digits, std::to_chars(digits, digits + sizeof digits, WholeMm<std::int64_t>(v)).ptr);
    };
    text = "Line to ";
    whole(move.to.x);
    text += '/';
    whole(move.to.y);
  }
  text += '\n';
  reports_.Log(text);
}

void ProfileGCode::ProgramEnd() {
  for (const std::string& line : options_.footer) Line(line);
  if (!options_.programEnd.empty()) Line(options_.programEnd);
}

}  // namespace dxfcut
