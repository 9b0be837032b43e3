// SPDX-License-Identifier: MIT
// A problem of one conversion, with its place in the drawing, so that a
// picture can show it where it is.
#pragma once

#include <cstdint>
#include <string>

namespace dxfcut {

enum class ProblemKind : std::uint8_t {
  Discontinuity,      // a gap on the cutting line: at (x, y) and (x2, y2)
  AmbiguousJunction,  // another end too close to a junction
  NotReached,         // an entity the cutting line could not reach
  BlockNotFound,      // at the INSERT
  BlockRefersToItself,
  LeftOut,  // an entity left out (out of range, zero length, paper space)
  NotCut,   // an entity kind without a cutting path (TEXT, HATCH, ...)
  Unsupported,
  LayerWithoutFeed,
  Junction,   // note: three or more ends meet; contours end and begin there
  Duplicate,  // note: an entity drawn twice, cut once
  NotANumber,   // a value's text is no number as DXF writes one
  HiddenLayer,  // note: a layer the drawing hides, left out
  Overlap,      // note: pieces that cover one another in part, cut once
  TooLarge,     // the program does not fit the machine's area
  NarrowerThanKerf,  // a contour the kerf's offset takes to nothing or turns inside out
  OpenOnTheLine,     // note: open contours cut without the kerf's offset
  LeadLeftOut,       // note: contours without room for a lead beside them
  TabsLeftOut,       // note: an outline without a straight stretch for all its tabs
};

struct Problem {
  ProblemKind kind = ProblemKind::Discontinuity;
  std::string message;  // as the logs show it
  bool placed = false;  // (x, y) is meaningful
  double x = 0.0;
  double y = 0.0;
  bool placedTwice = false;  // (x2, y2) is meaningful too
  double x2 = 0.0;
  double y2 = 0.0;
  bool error = true;  // false for notes
};

}  // namespace dxfcut
