// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "path/contours.h"

namespace dxfcut::test {

// A piece with its own shape, as test cases make them up; planned through
// a PieceTable.
struct TestPiece {
  ContourPoint start, end;
  std::vector<ContourPoint> shape;
  double length = 0;
  ContourPoint centre;
  bool arc = false;
  bool ccw = true;
};

inline PieceTable TableOf(const std::vector<TestPiece>& pieces) {
  PieceTable table;
  for (const TestPiece& p : pieces)
    table.Add(Piece{.start = p.start, .end = p.end, .length = p.length, .centre = p.centre, .arc = p.arc, .ccw = p.ccw},
              p.shape);
  return table;
}

}  // namespace dxfcut::test
