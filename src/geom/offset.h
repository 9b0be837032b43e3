// SPDX-License-Identifier: MIT
// A closed contour of lines and arcs moved sideways by a distance: each piece
// moved parallel to itself, convex corners rounded about the corner, concave
// corners trimmed to where the moved pieces cross.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geom/segment.h"

namespace dxfcut::geom {

enum class OffsetOutcome : std::uint8_t {
  Done,
  Vanishes,    // every piece collapses: the contour is narrower than twice the distance everywhere
  InsideOut,   // the moved pieces cross where the contour is narrower than twice the distance
  NotClosed,   // a piece does not start where the one before it ends
};

struct OffsetContour {
  OffsetOutcome outcome = OffsetOutcome::Done;
  std::vector<Segment> segments;  // Done: the moved contour, in the drawn contour's order
  Vec place;                      // InsideOut: a point of the drawn contour where it is too narrow
};

// Moves the closed contour `drawn` (each piece starting where the one before
// ends, the last ending where the first starts) by |distance|: to the left
// of its direction for distance > 0, to the right for distance < 0. Arcs whose
// radius the move takes to nothing are left out, their neighbours meeting
// where they cross (the loop the offset would make there, removed).
[[nodiscard]] OffsetContour OffsetClosed(std::span<const Segment> drawn, double distance);

}  // namespace dxfcut::geom
