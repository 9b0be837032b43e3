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

// A layer of the drawing as the layers panel lists it.
struct LayerSummary {
  std::string name;           // as the drawing writes it
  std::size_t entities = 0;   // its records, those in blocks too
  bool drawn = false;         // some cut of the program is on it
  std::uint32_t colour = 0;   // the colour of its first cut in the picture (0xRRGGBB)
};

struct ConversionPicture {
  Picture picture;
  PictureLinks links;  // lines counted from the Open's first (Converter::RecordScreenTags)
  ProgramText program;
  // By path: the estimated seconds from the program's start to the end of
  // its move, as the run log's time sums them (cuts at their feeds, rapids
  // at the profile's rapid rate).
  std::vector<double> elapsed;
  std::vector<LayerSummary> layers;  // the drawing's, in the order it names them
};

// Like SavePicture, a program over the move limit shows its problems alone.
[[nodiscard]] ConversionPicture PictureOfConversion(Converter& converter);

// The drawing's layers with their entities counted and the colour the
// picture cuts each in; paths are the picture's of moves.
[[nodiscard]] std::vector<LayerSummary> SummariseLayers(const Drawing& drawing, const std::vector<NumberedMove>& moves,
                                                        const std::vector<PicturePath>& paths);

// Seconds at the end of each move.
[[nodiscard]] std::vector<double> ElapsedSeconds(const std::vector<NumberedMove>& moves, double rapidRate);

}  // namespace dxfcut
