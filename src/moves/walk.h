// SPDX-License-Identifier: MIT
// The one walk over a cutting line that decides every move of the program:
// block expansion, entry moves, modal feed and degenerate arcs. Its consumers
// only format what it hands them.
#pragma once

#include <vector>

#include "log/reports.h"
#include "model/drawing.h"
#include "moves/move.h"

namespace dxfcut {

// How one layer is cut, by a machine profile.
struct WalkLayer {
  bool rapid = false;  // its entities are travel
  double feed = 0.0;
  double power = -1.0;  // the S word of its cuts; negative: the tool's own
  double pierceDelay = -1.0;   // s; negative: WalkOptions::pierceDelay
  double depthPerPass = -1.0;  // mm, of its contours; negative: WalkOptions::depthPerPass
};

// What the walk does differently for a machine profile; the defaults are the
// classic program.
struct WalkOptions {
  int decimals = 2;  // the output grid is 10^-decimals mm
  // By layer name index (Drawing::layerNames). Empty: the classic
  // feed table by layer number, layer 0 rapid.
  std::vector<WalkLayer> layers;
  // F only on cutting moves, whenever it differs from the F last written in
  // the program. Off: the classic rule, per nesting level, on rapid moves too.
  bool modalFeed = false;
  // I and J from where the tool stands (the rounded target before), as a
  // controller checks an arc. Off: from the arc's unrounded start.
  bool arcsFromTool = false;
  // ToolChange events at every change between travel and cutting.
  bool toolEvents = false;
  // With toolEvents: seconds waited after the tool goes on before the first
  // cut (a torch or a beam piercing), and after the tool's own lines start a
  // stopped spindle (onWait; toolOffStops: its off lines stop it).
  double pierceDelay = 0.0;
  double onWait = 0.0;
  bool toolOffStops = true;
  // ToolHeight events (a tool that moves in Z): up to safeZ before the tool
  // goes off, down to the depth of the pass after it goes on.
  bool heights = false;
  double safeZ = 5.0;
  double cutZ = -1.0;
  // Heights: each contour cut at -d, -2d, ... and last at cutZ; 0: in one pass at cutZ.
  double depthPerPass = 0.0;
  // Heights: over a tab the tool rises to tabZ in the passes below it;
  // without heights it goes off over the tab.
  double tabZ = 0.0;
};

// The depths of the passes of a contour, the last exactly cutZ: one when
// depthPerPass is 0 or cutZ is not below 0.
std::vector<double> PassDepths(double cutZ, double depthPerPass);

// Walks the plan's steps, expanding each INSERT by the whole of its block,
// and hands every move to sink, with the start and end of every contour.
// Stops before the next entity once sink has stopped. A missing or
// self-referring block is skipped. A self-referring one is shown in a box
// once per name; the missing ones in one box after the walk: "Block not
// found" with the name, or "Blocks not found" listing the first
// kMissingBlocksNamed names and how many more there are.
// The tool stands at the origin when the program starts; a first entity that
// starts elsewhere is reached by a rapid move without F word; the start of
// every later contour by travel, a rapid move.
// With heights, every pass of a contour comes before the next contour: a
// closed contour goes on down at its start, an open one is re-entered from
// its start (travel back, raised). A step the plan marks as a tab is walked
// off (or raised) as a move of reason Tab.
inline constexpr std::size_t kMissingBlocksNamed = 20;

void WalkMoves(const Drawing& drawing, const CuttingPlan& plan, MoveSink& sink, const Reports& reports,
               const WalkOptions& options = {});

// The output grid of `decimals` decimals: r(v) = floor(v * 10^d + 0.5) * 10^-d,
// halves up.
double RoundToGrid(double v, int decimals = 2);

}  // namespace dxfcut
