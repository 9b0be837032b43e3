// SPDX-License-Identifier: MIT
// The point tree of the contour order against a plain scan: nearest point,
// nearest from a point's own place, and neighbour lists, while points are
// switched off and on, on clouds made to be hard (ties, clusters, lines).
#include "path/contour_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/split_mix.h"

namespace dxfcut::contours {
namespace {

using Rng = test::SplitMix;

double Distance2(ContourPoint a, ContourPoint b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Clouds: uniform, on a coarse grid (many exact ties and equal points),
// clustered far apart, all on one line, and far from the origin.
std::vector<ContourPoint> Cloud(Rng& rng, int kind, std::size_t n) {
  std::vector<ContourPoint> p(n);
  for (ContourPoint& q : p) {
    switch (kind) {
      case 0:
        q = {rng.Uniform(0, 100), rng.Uniform(0, 100)};
        break;
      case 1:
        q = {static_cast<double>(rng.Below(6)), static_cast<double>(rng.Below(6))};
        break;
      case 2: {
        const double c = static_cast<double>(rng.Below(4)) * 1e4;
        q = {c + rng.Uniform(0, 1), c + rng.Uniform(0, 1)};
        break;
      }
      case 3:
        q = {rng.Uniform(-50, 50), 7};
        break;
      default:
        q = {1e7 + rng.Uniform(0, 0.01), -3e6 + rng.Uniform(0, 0.01)};
        break;
    }
  }
  return p;
}

TEST(PointTree, AgreesWithPlainScan) {
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    Rng rng{seed};
    const int kind = static_cast<int>(seed % 5);
    const std::size_t n = 1 + rng.Below(seed % 3 == 0 ? 20 : 600);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " kind " << kind << " n " << n);
    const std::vector<ContourPoint> points = Cloud(rng, kind, n);
    std::vector<std::uint32_t> tags(n);
    for (std::size_t i = 0; i < n; ++i) tags[i] = static_cast<std::uint32_t>(i / 2);  // pairs, as open contours
    // Every other tree starts with a third of its points switched off.
    std::vector<std::uint8_t> on(n, 1);
    if (seed % 2 == 0)
      for (std::uint8_t& o : on) o = rng.Below(3) == 0 ? 0 : 1;
    PointTree tree(points, on, tags);
    std::vector<std::uint32_t> found;
    for (int round = 0; round < 60; ++round) {
      for (std::size_t flips = rng.Below(n / 4 + 2); flips > 0; --flips) {
        const std::size_t i = rng.Below(n);
        on[i] = round > 40 ? 1 : static_cast<std::uint8_t>(rng.Below(3) == 0);
        tree.SetOn(i, on[i] != 0);
      }
      const std::size_t from = rng.Below(n);
      const ContourPoint to = rng.Below(2) == 0 ? points[from] : Cloud(rng, kind, 1)[0];
      // Plain scan: least distance, ties to the lower number.
      const auto plain = [&](ContourPoint q, std::size_t& best) {
        bool any = false;
        for (std::size_t i = 0; i < n; ++i) {
          if (on[i] == 0) continue;
          if (!any || Distance2(points[i], q) < Distance2(points[best], q)) best = i;
          any = true;
        }
        return any;
      };
      std::size_t want = 0, got = 0;
      const bool any = plain(to, want);
      ASSERT_EQ(tree.Nearest(to, got), any);
      if (any) {
        EXPECT_EQ(got, want);
      }
      ASSERT_EQ(tree.NearestFrom(from, got), plain(points[from], want));
      if (any) {
        EXPECT_EQ(got, want) << "from " << from;
      }

      const std::size_t k = 1 + rng.Below(10);
      std::vector<std::pair<double, std::uint32_t>> all;
      for (std::size_t i = 0; i < n; ++i)
        if (on[i] != 0 && tags[i] != tags[from])
          all.push_back({Distance2(points[i], points[from]), static_cast<std::uint32_t>(i)});
      std::sort(all.begin(), all.end());
      all.resize(std::min(all.size(), k));
      std::vector<std::uint32_t> expected;
      for (const auto& entry : all) expected.push_back(entry.second);
      tree.NeighboursOf(from, k, found);
      EXPECT_EQ(found, expected) << "round " << round;
    }
  }
}

TEST(PointTree, EmptyAndAllOff) {
  PointTree empty({}, true);
  std::size_t found = 0;
  EXPECT_FALSE(empty.Nearest({0, 0}, found));
  PointTree off({{1, 1}, {2, 2}}, false);
  EXPECT_FALSE(off.Nearest({0, 0}, found));
  EXPECT_FALSE(off.NearestFrom(0, found));
  off.SetOn(1, true);
  ASSERT_TRUE(off.NearestFrom(0, found));
  EXPECT_EQ(found, 1u);
}

// Keys as the planner makes them and worse: a few values (long runs of one
// key, whose numbers must stay ascending), one digit shared by all, keys
// across all 64 bits, a grid of column and row; against a sort of the pairs.
TEST(SortByKey, OrdersAsASortOfThePairs) {
  struct Case {
    const char* name;
    std::size_t n;
    std::uint64_t (*key)(Rng&);
  };
  const Case cases[] = {
      {"few keys", 20000, [](Rng& rng) -> std::uint64_t { return rng.Next() % 7; }},
      {"one digit shared", 20000, [](Rng& rng) -> std::uint64_t { return 0xABCD000000000000ull | (rng.Next() % 0x10000ull) << 16; }},
      {"all bits", 20000, [](Rng& rng) -> std::uint64_t { return rng.Next(); }},
      {"grid", 20000, [](Rng& rng) -> std::uint64_t { return (rng.Next() % 300) << 32 | (rng.Next() % 300); }},
      {"all one key", 5000, [](Rng&) -> std::uint64_t { return std::uint64_t{42}; }},
      {"short", 100, [](Rng& rng) -> std::uint64_t { return rng.Next() % 5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rng rng{1234};
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(c.n);
    for (std::size_t i = 0; i < c.n; ++i) keyed[i] = {c.key(rng), static_cast<std::uint32_t>(i)};
    std::vector<std::pair<std::uint64_t, std::uint32_t>> expected = keyed;
    std::sort(expected.begin(), expected.end());
    SortByKey(keyed);
    EXPECT_EQ(keyed, expected);
  }
}

// Travel of a tour from start: an open contour leaves by its other end.
double TourTravel(const TourInput& input, ContourPoint start, const std::vector<Visit>& visits) {
  double travel = 0;
  ContourPoint tool = start;
  for (const Visit& v : visits) {
    const std::size_t f = input.first[v.contour];
    travel += std::sqrt(Distance2(tool, input.entries[f + v.entry]));
    tool = input.entries[input.closed[v.contour] != 0 ? f + v.entry : f + 1 - v.entry];
  }
  return travel;
}

// With so few contours that every neighbour list holds all other end
// points, the improved tour is one no reversal of a run of contours
// shortens: each such move is seen from the exit or the entry it links.
// Not the whole tour: its one new link starts at the tool, in no list.
// Open and closed contours mixed, so that the ends of both are listed.
TEST(PlanTour, NoReversalShortensASmallTour) {
  Rng rng{2027};
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t open = 3 + rng.Below(std::size_t{3});  // 3..5
    const std::size_t closed = 5 - open;                     // others' ends stay within 8
    TourInput input;
    for (std::size_t c = 0; c < open + closed; ++c) {
      const bool isOpen = c < open;
      const std::size_t ends = isOpen ? 2 : 1;
      for (std::size_t e = 0; e < ends; ++e) input.entries.push_back({rng.Uniform(0, 100), rng.Uniform(0, 100)});
      input.first.push_back(input.entries.size());
      input.closed.push_back(isOpen ? 0 : 1);
      input.parent.push_back(-1);
    }
    const ContourPoint start{rng.Uniform(0, 100), rng.Uniform(0, 100)};
    const std::vector<Visit> tour = PlanTour(input, start, 1000);
    ASSERT_EQ(tour.size(), open + closed);
    const double travel = TourTravel(input, start, tour);
    for (std::size_t i = 0; i < tour.size(); ++i)
      for (std::size_t j = i + 1; j < tour.size(); ++j) {
        if (i == 0 && j + 1 == tour.size()) continue;
        std::vector<Visit> reversed = tour;
        std::reverse(reversed.begin() + static_cast<std::ptrdiff_t>(i),
                     reversed.begin() + static_cast<std::ptrdiff_t>(j + 1));
        for (std::size_t k = i; k <= j; ++k)
          if (input.closed[reversed[k].contour] == 0) reversed[k].entry ^= 1;
        EXPECT_GE(TourTravel(input, start, reversed), travel - 1e-6) << "reversing " << i << ".." << j;
      }
  }
}

}  // namespace
}  // namespace dxfcut::contours
