// SPDX-License-Identifier: MIT
// Separate contours: chains cuttable pieces into open and closed contours by
// their endpoints and orders them for cutting (inner contours before the
// contours around them, short travel between them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geom/segment.h"
#include "model/machine.h"

namespace dxfcut {

struct ContourPoint {
  double x = 0;
  double y = 0;
};

// One cuttable piece: a line, an arc, a polyline segment chain... shape runs
// through it from start to end, both included (arcs sampled finely by the
// caller); it serves the nesting tests, duplicate detection and areas. When
// shape is empty, the arc from start to end around centre stands for it if
// it is one (its chord ends, computed where needed, so that no piece keeps
// samples of its own), or else the straight segment start-end.
struct Piece {
  ContourPoint start, end;
  std::vector<ContourPoint> shape;
  double length = 0;
  ContourPoint centre;
  bool arc = false;
  bool ccw = true;
};

// The arc a piece stands for (Piece::arc), as a segment.
[[nodiscard]] inline geom::Segment ArcOf(const Piece& piece) {
  return geom::ArcSegment({piece.start.x, piece.start.y}, {piece.end.x, piece.end.y},
                          {piece.centre.x, piece.centre.y}, piece.ccw);
}

// Chords along a segment, no chord further than 0.01 mm off.
[[nodiscard]] int Chords(const geom::Segment& segment);
// The same for an arc whose sweep (geom::SweepAngle) is known.
[[nodiscard]] int Chords(const geom::Segment& segment, double sweep);
// The end of chord k of count along the segment (k = 0: its start).
[[nodiscard]] ContourPoint ChordEnd(const geom::Segment& segment, int k, int count);

struct ContourStep {
  std::uint32_t piece = 0;  // 32 bits, as entities are numbered: a step in 8 bytes
  bool reversed = false;    // cut from end to start
};

struct Contour {
  std::vector<ContourStep> steps;
  bool closed = false;
  int depth = 0;  // closed contours around it: 0 outermost
  int parent = -1;  // the innermost closed contour around it, by plan index; -1: none
  double area = 0;  // signed as cut, counter-clockwise positive; 0 for an open one
};

struct ContourNote {
  enum Kind : std::uint8_t {
    Junction,   // ends meet at a point: contours end and begin there
    Duplicate,  // piece drawn twice: this copy is not cut
    ZeroLength  // piece shorter than the tolerance, or with a number not finite: not cut
  };
  Kind kind = Junction;
  ContourPoint at;
  std::size_t piece = 0;  // the piece left out; for a junction, one piece meeting there
  int ends = 0;           // junction: number of ends meeting there
};


struct ContourOptions {
  double joinTolerance = 0.01;  // mm: ends this close meet
  Direction direction = Direction::AsDrawn;
  ContourPoint start{0, 0};  // the tool before the first contour
  StartRule startRule = StartRule::Nearest;  // where closed contours start, for their listing
  // Work the order improvement may spend, per contour, in moves examined and
  // contours shifted (capped near a second in all); 0 keeps the nearest-first
  // order. An improved order is kept only when it travels less.
  int improveBudget = 200;
  // By layer name index (Drawing::layerNames), for OrderContours: 1 for a
  // layer engraved, whose contours are all cut before the others; the
  // times each layer's contours are cut over (absent: once).
  std::vector<std::uint8_t> engraveLayers;
  std::vector<int> layerPasses;
  // Threads planning may use; 1: all on the caller's. The plan is the same
  // for every count.
  unsigned threads = 1;
};

struct ContourPlan {
  std::vector<Contour> contours;  // in cutting order
  std::vector<ContourNote> notes;
  double cutLength = 0;     // sum of the lengths of the pieces cut
  double travelLength = 0;  // straight moves from options.start between contours
};

// Every piece is cut exactly once unless a note says it is left out.
[[nodiscard]] ContourPlan PlanContours(const std::vector<Piece>& pieces, const ContourOptions& options);

}  // namespace dxfcut
