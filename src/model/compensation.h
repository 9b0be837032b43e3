// SPDX-License-Identifier: MIT
// Cutter compensation left to the controller (G41.1/G42.1 D, G40): what the
// kerf stage decides for each contour and the walk turns into moves.
#pragma once

#include <cstdint>

namespace dxfcut {

// Which side of the path the controller offsets the tool to (G40, G41, G42).
enum class Compensation : std::uint8_t { Off, Left, Right };

struct ContourCompensation {
  Compensation side = Compensation::Off;  // Off: the tool's centre on the drawn line
  double diameter = 0.0;                  // mm, the tool's (the kerf): the D word
  // The lead-on move starts here, off the contour on the waste side: the
  // controller takes compensation up on a straight move longer than the
  // tool's radius.
  double entryX = 0.0;
  double entryY = 0.0;
  // After the contour closes, the cut goes on along its first piece to here,
  // over the stretch at its start that the lead-on's corner left uncut.
  double overlapX = 0.0;
  double overlapY = 0.0;
  bool overlapArc = false;  // the first piece is an arc: about this centre, in this sense
  bool overlapCcw = true;
  double centreX = 0.0;
  double centreY = 0.0;
  // With compensation off again, the tool leaves into the waste here.
  double exitX = 0.0;
  double exitY = 0.0;
};

}  // namespace dxfcut
