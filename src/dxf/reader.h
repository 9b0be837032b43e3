// SPDX-License-Identifier: MIT
// Reads a DXF drawing (text form) into the drawing model.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string_view>

#include "log/reports.h"
#include "model/drawing.h"
#include "model/findings.h"
#include "model/machine.h"

namespace dxfcut {

// Layer stored for a group 8 integer that does not fit in 32 bits, so that it
// can never pass for a layer with a feed rate.
inline constexpr std::uint32_t kOutOfRangeLayer = 0xFFFFFFFFu;


// How a drawing is read: what a machine profile asks for.
struct ReadOptions {
  // Layers by name: true when the layer of that name has a feed. Empty: the
  // classic reading, layers by number, those of the feed table have a feed,
  // and a name that is no number is read as layer 0 with a warning.
  std::function<bool(std::string_view)> layerHasFeed;
  // Today's drawings: every entity kind with a cutting path, in the units the
  // drawing declares, blocks by their group 2 name with their placements.
  // Off: the classic reading (R12 entities, inches, blocks named by group 5).
  bool modern = false;
  Units units = Units::Auto;
  Units defaultUnits = Units::Mm;  // for Auto without $INSUNITS
  double tolerance = 0.01;  // mm: curves become arcs and lines no further than this
  // Lengths are rounded to 10^-decimals mm as read (2 to 4): the program's
  // grid, so that a profile's extra decimals are not lost here.
  int decimals = 2;
  // Modern reading: true for a layer whose entities are neither cut nor
  // travelled (a profile's "skip"); they are left out as read. And for a
  // layer whose entities are left out but for its INSERTs, whose blocks'
  // entities keep their own layers (travel between separate contours).
  std::function<bool(std::string_view)> layerLeftOut;
  std::function<bool(std::string_view)> layerLeftOutButInserts;
  // Modern reading: layers the drawing hides (off, frozen, not plotted) are
  // left out, each named in a note; false: cut as any other.
  bool skipHiddenLayers = true;
};

// Replaces drawing with the whole input as read. Echoes every accepted
// record to the run log. Errors: an unsupported entity, reading stopped by a
// line that is not a group code, a layer without a feed rate, or a length
// (coordinate, radius, arc endpoint) that is not finite or does not round to
// a whole millimetre within 32 bits. A record with such a length is in no
// container (it stays in drawing.entities), so no later stage converts it.
Findings ReadDrawing(Drawing& drawing, std::istream& input, const Reports& reports, const ReadOptions& options = {});

// The modern reading (options.modern), into an empty drawing.
Findings ReadModernDrawing(Drawing& drawing, std::istream& input, const Reports& reports,
                           const ReadOptions& options);

// Completes an ARC whose record has ended: head's x0/y0 held the centre,
// which moves to cx/cy; x0/y0, x1/y1 become the points at the start and end
// angles; the ends go to the run log.
void FinishArc(Entity& head, Arc& arc, const Reports& reports);

}  // namespace dxfcut
