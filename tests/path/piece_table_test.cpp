// SPDX-License-Identifier: MIT
// The table of pieces and their shapes: each piece finds its own points,
// pieces without a shape find none, whatever order they were added in.
#include "path/contours.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace dxfcut {
namespace {

using Xy = std::pair<double, double>;

std::vector<Xy> Points(std::span<const ContourPoint> shape) {
  std::vector<Xy> points;
  for (const ContourPoint p : shape) points.emplace_back(p.x, p.y);
  return points;
}

TEST(PieceTable, EachPieceFindsItsOwnShape) {
  PieceTable table;
  const std::vector<ContourPoint> bend = {{0, 0}, {5, 1}, {10, 0}};
  const std::vector<ContourPoint> dot = {{3, 3}};
  const std::vector<Xy> bendXy = {{0, 0}, {5, 1}, {10, 0}};
  const auto piece = [](ContourPoint start, ContourPoint end, std::uint32_t shape = kNoShape) {
    Piece p;
    p.start = start;
    p.end = end;
    p.shape = shape;
    return p;
  };
  table.Add(piece({0, 0}, {10, 0}), bend);
  table.Add(piece({1, 1}, {2, 2}));  // none: its ends stand for it
  // A shape number given by the caller is not taken: the table numbers them.
  table.Add(piece({3, 3}, {3, 3}, 7), dot);
  table.Add(piece({4, 4}, {5, 5}, 0));
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(Points(table.ShapeOf(table[0])), bendXy);
  EXPECT_TRUE(table.ShapeOf(table[1]).empty());
  EXPECT_EQ(Points(table.ShapeOf(table[2])), std::vector<Xy>{Xy(3, 3)});
  EXPECT_TRUE(table.ShapeOf(table[3]).empty());
  EXPECT_EQ(table.points.size(), 4u);
}

TEST(PieceTable, PointsWrittenBeforeCloseShapeBecomeTheShape) {
  PieceTable table;
  Piece first;
  table.points.push_back({0, 0});
  table.points.push_back({1, 0});
  table.CloseShape(first);
  Piece bare;
  table.CloseShape(bare);  // nothing written since: no shape
  Piece second;
  table.points.push_back({2, 0});
  table.points.push_back({3, 0});
  table.points.push_back({4, 0});
  table.CloseShape(second);
  table.pieces = {first, bare, second};
  EXPECT_EQ(Points(table.ShapeOf(table[0])), (std::vector<Xy>{{0, 0}, {1, 0}}));
  EXPECT_EQ(table[1].shape, kNoShape);
  EXPECT_EQ(Points(table.ShapeOf(table[2])), (std::vector<Xy>{{2, 0}, {3, 0}, {4, 0}}));
  // Edited in place through the piece.
  table.ShapeOf(table[2])[1] = {3, 1};
  EXPECT_EQ(table.points[3].y, 1.0);
}

}  // namespace
}  // namespace dxfcut
