// SPDX-License-Identifier: MIT
// Runs svg_probe.py over an SVG text and reads its answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture.h"

namespace dxfcut::test {

struct ProbedMove {
  std::string cls;
  std::int64_t gcodeLine = 0;
  PathPoint end;          // where the path data end, in their own coordinates
  int transforms = 0;     // on the element and its ancestors
  double matrix[6] = {};  // their product
};

struct SvgReport {
  bool parsed = false;  // well-formed XML with an SVG 1.1 root
  std::string width;
  std::string height;
  std::vector<ProbedMove> moves;
  std::vector<std::string> problemTitles;  // UTF-8, in document order
  std::vector<std::string> texts;
};

[[nodiscard]] SvgReport ProbeSvg(const std::string& svg);

// A program point as rendered: its pixel and the 3 x 3 pixels around it
// ("rrggbb", or "none" off the image).
struct ProbedPixel {
  int column = 0;
  int row = 0;
  std::vector<std::string> around;
};

// Empty when rendering failed.
[[nodiscard]] std::vector<ProbedPixel> RenderAt(const std::string& svg, const std::vector<PathPoint>& points,
                                                double zoom = 1.0);

// True when some pixel of the neighbourhood is within tolerance of colour
// in every channel.
[[nodiscard]] bool Shows(const ProbedPixel& pixel, std::uint32_t colour, int tolerance = 40);

bool CanRender();

}  // namespace dxfcut::test
