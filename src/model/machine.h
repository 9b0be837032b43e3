// SPDX-License-Identifier: MIT
// The choices a machine profile makes that the stages act on, one enum each:
// the profile reads them from its file, the stages take them as they are.
#pragma once

#include <cstdint>

namespace dxfcut {

enum class ToolMode : std::uint8_t {
  None,      // "none": the machine cuts all the time
  Lines,     // "lines": tool.on before each run of cuts, tool.off after it
  ZHeights,  // "z": plunge to cut_z and rise to safe_z around each run of cuts, with tool.on/off too
};

enum class Units : std::uint8_t { Inch, Mm, Auto };  // "inch", "mm", "auto" ($INSUNITS)

// Sense of the closed contours; open contours start at either end, whichever
// makes the travel shorter.
enum class Direction : std::uint8_t {
  AsDrawn,      // "as-drawn": most of the length in the drawn sense
  Cw,           // "cw"
  Ccw,          // "ccw"
  Climb,        // "climb": outlines (even depth) clockwise, holes (odd depth) counter-clockwise
  Conventional  // "conventional": outlines counter-clockwise, holes clockwise
};

// How a lead joins its contour: along a quarter circle tangent to it, or straight at a right angle.
enum class LeadKind : std::uint8_t { Arc, Line };

// Where a closed contour starts, and so its lead-in.
enum class StartRule : std::uint8_t {
  Nearest,  // "nearest": the vertex nearest the tool
  Corner,   // "corner": the vertex of the sharpest angle
  LongEdge  // "long-edge": the middle of the longest straight edge
};

}  // namespace dxfcut
