// SPDX-License-Identifier: MIT
// The picture as a standalone SVG 1.1 document.
#pragma once

#include <cstddef>
#include <string>

#include "picture/picture.h"

namespace dxfcut {

struct SvgOptions {
  double pixels = 1000.0;      // the longer side of the drawing area, in px
  bool trueScale = false;      // width and height in mm, so that a print comes out at size
  double minWidth = 640.0;     // px; room for the texts beside a narrow drawing
  std::size_t maxListed = 30;  // placed problems listed by number; unplaced ones always are
  std::string title;           // e.g. the input's name; Windows-1252 like the core's texts
};

// Path data are in program coordinates (mm, Y up) inside one group whose
// transform flips them for display. Each move is one element of class "cut"
// or "travel" with data-gcode-line; each problem one element of class
// "problem" whose <title> holds its message.
[[nodiscard]] std::string PictureSvg(const Picture& picture, const SvgOptions& options = {});

}  // namespace dxfcut
