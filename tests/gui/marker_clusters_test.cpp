// SPDX-License-Identifier: MIT
// Markers gathered so that none overlap: places within reach of a cluster
// join it, those farther start their own, and counts add up.
#include "gui/marker_clusters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace dxfcut {
namespace {

struct Expected {
  double x;
  double y;
  int first;
  int count;
};

TEST(ClusterMarkers, GathersPlacesWithinTheSpacing) {
  struct Case {
    const char* name;
    std::vector<QPointF> places;
    double spacing;
    std::vector<Expected> clusters;
  };
  const Case cases[] = {
      {"none", {}, 10, {}},
      {"apart", {{0, 0}, {10, 0}, {0, 10}}, 10, {{0, 0, 0, 1}, {10, 0, 1, 1}, {0, 10, 2, 1}}},
      // Two places 3 px apart on either side of a cell's edge still overlap.
      {"across a cell edge", {{9.5, 5}, {12.5, 5}}, 10, {{9.5, 5, 0, 2}}},
      {"one place repeated", {{4, 4}, {4, 4}, {4, 4}}, 10, {{4, 4, 0, 3}}},
      // A place joins the nearer of two clusters in reach.
      {"nearer wins", {{0, 0}, {12, 0}, {8, 0}}, 10, {{0, 0, 0, 1}, {12, 0, 1, 2}}},
      // Joining never moves a cluster: a chain 6 px apart makes one every other place.
      {"chain", {{0, 0}, {6, 0}, {12, 0}, {18, 0}}, 10, {{0, 0, 0, 2}, {12, 0, 2, 2}}},
      {"negative places", {{-3, -3}, {-5, -4}, {-30, -30}}, 10, {{-3, -3, 0, 2}, {-30, -30, 2, 1}}},
      {"no spacing: each alone", {{1, 1}, {1, 1}}, 0, {{1, 1, 0, 1}, {1, 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MarkerCluster> clusters = ClusterMarkers(c.places, c.spacing);
    ASSERT_EQ(clusters.size(), c.clusters.size());
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(clusters[i].at, QPointF(c.clusters[i].x, c.clusters[i].y));
      EXPECT_EQ(clusters[i].first, c.clusters[i].first);
      EXPECT_EQ(clusters[i].count, c.clusters[i].count);
    }
  }
}

// 10^5 places packed into 200 x 100 px, as a drawing of 10^5 problems fitted
// to a small view puts them: a few hundred clusters, none nearer another
// than the spacing, every place counted once.
TEST(ClusterMarkers, ManyPlacesMakeFewClustersApart) {
  std::vector<QPointF> places;
  std::uint64_t state = 12345;
  for (int i = 0; i < 100000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double u = static_cast<double>(state >> 11) / 9007199254740992.0;
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double v = static_cast<double>(state >> 11) / 9007199254740992.0;
    places.push_back({200 * u, 100 * v});
  }
  const double spacing = 16;
  const std::vector<MarkerCluster> clusters = ClusterMarkers(places, spacing);
  // Disks of radius spacing/2 about each cluster do not overlap and lie in the area grown by that radius.
  const double most = (200 + spacing) * (100 + spacing) / (std::acos(-1.0) * spacing * spacing / 4);
  EXPECT_LE(static_cast<double>(clusters.size()), most);
  EXPECT_GE(clusters.size(), 50u);
  long total = 0;
  for (const MarkerCluster& c : clusters) total += c.count;
  EXPECT_EQ(total, 100000);
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    for (std::size_t j = i + 1; j < clusters.size(); ++j) {
      const QPointF d = clusters[i].at - clusters[j].at;
      ASSERT_GE(std::hypot(d.x(), d.y()), spacing) << i << " " << j;
    }
  }
}

}  // namespace
}  // namespace dxfcut
