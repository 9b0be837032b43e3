// SPDX-License-Identifier: MIT
// Separate contours: chains cuttable pieces into open and closed contours by
// their endpoints and orders them for cutting (inner contours before the
// contours around them, short travel between them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geom/segment.h"
#include "model/machine.h"

namespace dxfcut {

struct ContourPoint {
  double x = 0;
  double y = 0;
};

inline constexpr std::uint32_t kNoShape = 0xFFFFFFFFu;

// One cuttable piece: a line, an arc, a polyline segment chain... Its shape,
// when it has one (PieceTable::ShapeOf), runs through it from start to end,
// both included (arcs sampled finely by the caller); it serves the nesting
// tests, duplicate detection and areas. Without a shape, the arc from start
// to end around centre stands for it if it is one (its chord ends, computed
// where needed, so that no piece keeps samples of its own), or else the
// straight segment start-end. The shapes live in one table beside the
// pieces: most pieces have none, and a vector in each would be a third of
// the record.
struct Piece {
  ContourPoint start, end;
  double length = 0;
  ContourPoint centre;
  std::uint32_t shape = kNoShape;  // by number in its PieceTable
  bool arc = false;
  bool ccw = true;
};

// The pieces of one plan, and the points of every shape one after another.
struct PieceTable {
  std::vector<Piece> pieces;
  std::vector<ContourPoint> points;
  std::vector<std::size_t> shapeStart{0};  // shape s: points[shapeStart[s] .. shapeStart[s + 1])

  std::size_t size() const { return pieces.size(); }
  bool empty() const { return pieces.empty(); }
  const Piece& operator[](std::size_t i) const { return pieces[i]; }
  Piece& operator[](std::size_t i) { return pieces[i]; }

  std::span<const ContourPoint> ShapeOf(const Piece& piece) const {
    if (piece.shape == kNoShape) return {};
    return std::span(points).subspan(shapeStart[piece.shape], shapeStart[piece.shape + 1] - shapeStart[piece.shape]);
  }
  std::span<ContourPoint> ShapeOf(const Piece& piece) {
    if (piece.shape == kNoShape) return {};
    return std::span(points).subspan(shapeStart[piece.shape], shapeStart[piece.shape + 1] - shapeStart[piece.shape]);
  }
  // The points added since the last shape was closed become piece's shape
  // (none: it keeps none).
  void CloseShape(Piece& piece) {
    if (points.size() == shapeStart.back()) return;
    piece.shape = static_cast<std::uint32_t>(shapeStart.size() - 1);
    shapeStart.push_back(points.size());
  }
  // Adds piece with shape as its own; its index.
  std::size_t Add(Piece piece, std::span<const ContourPoint> shape = {}) {
    piece.shape = kNoShape;
    points.insert(points.end(), shape.begin(), shape.end());
    CloseShape(piece);
    pieces.push_back(piece);
    return pieces.size() - 1;
  }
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
[[nodiscard]] ContourPlan PlanContours(const PieceTable& pieces, const ContourOptions& options);
// The same, the pieces let go of once the nesting is known: the tour, where
// planning needs the most memory, runs without them.
[[nodiscard]] ContourPlan PlanContours(PieceTable&& pieces, const ContourOptions& options);

}  // namespace dxfcut
