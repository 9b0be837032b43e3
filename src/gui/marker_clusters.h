// SPDX-License-Identifier: MIT
// Markers that would overlap on screen gathered into one, with a count:
// 10^5 problems drawn one by one hide the drawing under a block of red.
#pragma once

#include <QPointF>
#include <vector>

namespace dxfcut {

struct MarkerCluster {
  QPointF at;      // the first member's place: a cluster stays put as others join it
  int first = 0;   // index of that member in the places given
  int count = 1;
};

// Gathers places (pixels) so that every place lies within spacing of its
// cluster's, and no two clusters lie nearer than spacing: markers narrower
// than spacing never overlap. Clusters come in the order of their first
// members; a place joins the nearest cluster within reach.
[[nodiscard]] std::vector<MarkerCluster> ClusterMarkers(const std::vector<QPointF>& places, double spacing);

}  // namespace dxfcut
