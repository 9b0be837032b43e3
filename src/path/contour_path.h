// SPDX-License-Identifier: MIT
// The cutting line as separate contours (profiles with [path] contours):
// the main program's entities chained by their ends into contours, ordered
// holes first and with short travel, as a plan.
#pragma once

#include "log/reports.h"
#include "model/drawing.h"
#include "model/findings.h"
#include "model/plan.h"
#include "path/contours.h"

namespace dxfcut {

// Splits every path entity into one record a segment, so that a closed
// contour may start at any vertex and a junction inside a polyline is seen;
// plans the contours: each with its entities in cutting order, closed or
// open, depth, parent, side and sense; lists every contour; notes junctions,
// entities drawn twice and zero-length pieces (never errors). Classic records
// (LINE, ARC, POLYLINE as the classic reading makes them) are not split.
// Runs on up to `threads` threads (0: options.threads); the plan is the
// same for every count.
[[nodiscard]] Planned OrderContours(Drawing& drawing, const ContourOptions& options, const Reports& reports,
                                    unsigned threads = 0);

}  // namespace dxfcut
