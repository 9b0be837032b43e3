// SPDX-License-Identifier: MIT
// The picture of the last conversion with what joins it to the conversion's
// on-screen lines, made in one go at the end of an Open (off the GUI thread
// in the window).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "picture/links.h"
#include "picture/picture.h"

namespace dxfcut {

// The program as a save writes it, with where each line begins, so that a
// view can show any one line without splitting the whole.
struct ProgramText {
  std::string text;
  std::vector<std::size_t> lineStarts;  // one per line, then text.size()

  [[nodiscard]] std::size_t LineCount() const { return lineStarts.empty() ? 0 : lineStarts.size() - 1; }
  // Line index (0-based) without its line end; empty past the last.
  [[nodiscard]] std::string_view Line(std::size_t index) const;
};

[[nodiscard]] ProgramText SplitProgram(std::string text);

struct ConversionPicture {
  Picture picture;
  PictureLinks links;  // lines counted from the Open's first (Converter::RecordScreenTags)
  ProgramText program;
  // By path: the estimated seconds from the program's start to the end of
  // its move, as the run log's time sums them (cuts at their feeds, rapids
  // at the profile's rapid rate).
  std::vector<double> elapsed;
};

// Like SavePicture, a program over the move limit shows its problems alone.
[[nodiscard]] ConversionPicture PictureOfConversion(Converter& converter);

// Seconds at the end of each move.
[[nodiscard]] std::vector<double> ElapsedSeconds(const std::vector<NumberedMove>& moves, double rapidRate);

}  // namespace dxfcut
