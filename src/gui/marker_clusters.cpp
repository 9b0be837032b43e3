// SPDX-License-Identifier: MIT
#include "gui/marker_clusters.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace dxfcut {

namespace {

// Cells as wide as the spacing: a cluster within reach of a place lies in
// the place's cell or one of its eight neighbours.
std::int64_t CellKey(std::int64_t column, std::int64_t row) { return (column << 32) ^ (row & 0xffffffff); }

// Floor, not the cast's cut toward zero, keeps the cells equally wide across zero: with spacing
// 10, -5 falls in cell -1 and 5 in cell 0.
std::int64_t CellOf(double value, double spacing) { return static_cast<std::int64_t>(std::floor(value / spacing)); }

}  // namespace

std::vector<MarkerCluster> ClusterMarkers(const std::vector<QPointF>& places, double spacing) {
  std::vector<MarkerCluster> clusters;
  // Negated so that a NaN spacing lands here too; each place then stays a cluster of one.
  if (!(spacing > 0.0)) {
    for (std::size_t i = 0; i < places.size(); ++i) clusters.push_back({places[i], static_cast<int>(i), 1});
    return clusters;
  }
  std::unordered_map<std::int64_t, std::vector<int>> cells;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const QPointF p = places[i];
    // A NaN or infinite value has no cell to be cast to, so the place is left out and the counts
    // can add up to less than the places given.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
    const std::int64_t column = CellOf(p.x(), spacing);
    const std::int64_t row = CellOf(p.y(), spacing);
    int best = -1;
    // With the strict comparison below, a place exactly spacing away starts its own cluster.
    double bestDistance = spacing;
    for (std::int64_t dc = -1; dc <= 1; ++dc) {
      for (std::int64_t dr = -1; dr <= 1; ++dr) {
        const auto found = cells.find(CellKey(column + dc, row + dr));
        if (found == cells.end()) continue;
        for (const int c : found->second) {
          const QPointF at = clusters[static_cast<std::size_t>(c)].at;
          const double distance = std::hypot(at.x() - p.x(), at.y() - p.y());
          if (distance < bestDistance) {
            best = c;
            bestDistance = distance;
          }
        }
      }
    }
    // Joining never moves the cluster. With spacing 10, places at x 0, 9 and 12 give clusters at 0
    // (count 2) and 12.
    if (best >= 0) {
      ++clusters[static_cast<std::size_t>(best)].count;
      continue;
    }
    // Taken before the push, the size is the new cluster's index.
    cells[CellKey(column, row)].push_back(static_cast<int>(clusters.size()));
    clusters.push_back({p, static_cast<int>(i), 1});
  }
  return clusters;
}

}  // namespace dxfcut
