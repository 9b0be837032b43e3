// SPDX-License-Identifier: MIT
// How the paths of a picture and the on-screen lines of the conversion it
// shows refer to each other, and which path lies at a place: what a window
// needs to select one from the other. Plain data over the picture.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "log/screen_tags.h"
#include "picture/picture.h"

namespace dxfcut {

struct PictureLinks {
  std::vector<int> pathLine;     // by path: the line its entity or contour is listed on, or -1
  std::vector<int> lineStart;    // by line, then one more: where its paths begin in linePaths
  std::vector<int> linePaths;    // path indices grouped by line, in program order
  std::vector<int> problemLine;  // by problem: the line showing it, or -1

  // The paths listed on line (counted as the tags count them).
  [[nodiscard]] std::span<const int> PathsOf(int line) const;
  [[nodiscard]] int LineOfProblem(int problem) const;
};

// moves are the picture's, one path each; lines and problemLines as
// ScreenTags recorded them for the same conversion.
[[nodiscard]] PictureLinks LinkPicture(const std::vector<NumberedMove>& moves, const std::vector<ScreenLineTag>& lines,
                                       const std::vector<long>& problemLines, std::size_t problemCount);

// The path nearest to at, within the distance within (mm), or -1; cuts win
// over travel at the same distance.
[[nodiscard]] int NearestPath(const Picture& picture, PathPoint at, double within);

// Distance from at to the path as drawn (a true arc for arcs).
[[nodiscard]] double DistanceToPath(const PicturePath& path, PathPoint at);

}  // namespace dxfcut
