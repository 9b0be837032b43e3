// SPDX-License-Identifier: MIT
// Internal parts of PlanContours: a point tree, the nesting search and the
// tour, each testable and timeable on its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "par/slices.h"
#include "path/contours.h"

namespace dxfcut::contours {

inline double Distance(ContourPoint a, ContourPoint b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Sorts keyed entries by key, entries of one key kept in the order given:
// given in ascending number, as they are here, the order a sort of the
// pairs gives, in a few linear passes, on up to `threads` threads.
void SortByKey(std::vector<std::pair<std::uint64_t, std::uint32_t>>& keyed, unsigned threads = 1);

// Sorts items of which no two are equal, so that there is one order, on up
// to `threads` threads: slices sorted on their own, then merged in pairs.
template <typename T, typename Less>
void SortInSlices(std::vector<T>& items, unsigned threads, Less less) {
  const std::size_t n = items.size();
  const unsigned slices = par::ThreadsFor(n, threads, std::size_t{1} << 14);
  const auto at = [&items](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
  if (slices == 1) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  par::ForSlices(n, slices, [&](std::size_t begin, std::size_t end, unsigned) { std::sort(at(begin), at(end), less); });
  std::vector<T> merged(n);
  for (unsigned width = 1; width < slices; width *= 2) {
    const unsigned pairs = (slices + 2 * width - 1) / (2 * width);
    par::ForSlices(pairs, pairs, [&](std::size_t first, std::size_t last, unsigned) {
      for (std::size_t pair = first; pair < last; ++pair) {
        const auto bound = [&](std::size_t run) {
          return par::SliceBegin(n, slices, static_cast<unsigned>(std::min<std::size_t>(run, slices)));
        };
        const std::size_t lo = bound(2 * width * pair), mid = bound(2 * width * pair + width),
                          hi = bound(2 * width * pair + 2 * width);
        std::merge(at(lo), at(mid), at(mid), at(hi), merged.begin() + static_cast<std::ptrdiff_t>(lo), less);
      }
    });
    items.swap(merged);
  }
}

// Point numbers with the Morton codes of their points (20 bits a coordinate
// over the points' box), sorted by code: points near each other in the plane
// mostly come near each other. Points that are not finite get code 0.
[[nodiscard]] std::vector<std::pair<std::uint64_t, std::uint32_t>> MortonSorted(const std::vector<ContourPoint>& points,
                                                                                unsigned threads = 1);

// A static tree of boxes over points that can be switched on and off; searches
// see only the points switched on. Ties go to the lower point number, so the
// answers do not depend on the tree's layout.
class PointTree {
 public:
  // tags, when given, are one per point, for NeighboursOf to leave some out.
  // Built on up to `threads` threads, the same tree for any number.
  PointTree(const std::vector<ContourPoint>& points, bool allOn, const std::vector<std::uint32_t>& tags = {},
            unsigned threads = 1);
  // Point i switched on where on[i] is not 0: the tree those switches would
  // leave, without a walk up the tree for each.
  PointTree(const std::vector<ContourPoint>& points, const std::vector<std::uint8_t>& on,
            const std::vector<std::uint32_t>& tags = {}, unsigned threads = 1);

  void SetOn(std::size_t point, bool on);

  // The nearest point switched on; false when none is.
  [[nodiscard]] bool Nearest(ContourPoint to, std::size_t& found) const;
  // The same for the place of point `point`, which need not be switched on.
  [[nodiscard]] bool NearestFrom(std::size_t point, std::size_t& found) const;

  // Up to k points switched on nearest to point `point`, nearest first,
  // leaving out the points tagged as it is (and so the point itself).
  static constexpr std::size_t kMostNeighbours = 16;
  void NeighboursOf(std::size_t point, std::size_t k, std::vector<std::uint32_t>& found) const;

  // Point numbers in tree order: neighbours in space are mostly neighbours
  // here, so queries in this order find their nodes in cache.
  std::vector<std::uint32_t> TreeOrder() const;

 private:
  // Small nodes, boxes in float rounded outwards.
  struct Node {
    // 32 bytes: two to a cache line.
    float minX, minY, maxX, maxY;
    std::uint32_t parent;  // kNone at the root
    std::uint32_t a, b;    // a leaf holds slots a..b-1; an inner node has b == kNone, its children next and at a
    std::uint8_t on;       // 1 while a point below is switched on
    std::uint8_t cell;     // holds every point of a cell of the Morton codes, not part of one
  };
  static_assert(sizeof(Node) == 32);
  struct Slot {
    ContourPoint p;
    std::uint32_t id;
    std::uint32_t tag;
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  // Builds the nodes over slots [lo, hi) into nodes, numbered within it;
  // returns the top one's number.
  std::uint32_t Build(std::vector<Node>& nodes, const std::vector<std::uint64_t>& keys, std::uint32_t lo,
                      std::uint32_t hi, std::uint32_t parent, bool cell);
  // Where Build splits [lo, hi); cell: whether both halves are cells.
  static std::uint32_t Split(const std::vector<std::uint64_t>& keys, std::uint32_t lo, std::uint32_t hi, bool& cell);
  // Lowers best (squared) and bestId to the nearest point switched on below
  // root that beats them; ties go to the smaller id.
  void Descend(std::uint32_t root, ContourPoint to, double& best, std::uint32_t& bestId) const;

  std::vector<Slot> slots_;
  std::vector<std::uint8_t> on_;     // by slot
  std::vector<std::uint32_t> slot_;  // slot by point number
  std::vector<std::uint32_t> leaf_;  // leaf node by slot
  std::vector<Node> nodes_;
};

// Contour outlines, walked in cutting sense; a closed one ends where it
// began. Only what every contour needs is kept; the points of an outline
// are written by points, and only for the few that may lie around another.
struct Outlines {
  std::vector<std::size_t> count;  // points of contour c; 0: left out of the nesting
  std::vector<std::uint8_t> closed;
  std::vector<double> area;  // signed, counter-clockwise positive; 0 for open ones
  std::vector<ContourPoint> low, high;  // bounding box corners
  std::vector<ContourPoint> probe;      // a point away from its ends, where it may touch others
  // Writes contour c's points into out, which it empties first.
  std::function<void(std::size_t c, std::vector<ContourPoint>& out)> points;
};

// For each contour, the innermost closed contour around it, or -1. A closed
// contour is only ever inside one of larger area (ties: higher number), so
// the relation has no cycles. The contours are searched in slices on up to
// `threads` threads (points may then be called from several at once).
[[nodiscard]] std::vector<int> FindParents(const Outlines& outlines, unsigned threads = 1);

// Where each contour may start: contour c has entries[first[c] ..
// first[c + 1]); an open contour has exactly two, its start and its end.
struct TourInput {
  std::vector<ContourPoint> entries;
  std::vector<std::size_t> first{0};
  std::vector<std::uint8_t> closed;
  std::vector<int> parent;  // the contour to cut after this one, or -1
};

struct Visit {
  std::size_t contour = 0;
  std::size_t entry = 0;  // within the contour's entries; an open one leaves by the other
};

// Every contour once, children before parents: nearest first, then improved
// by 2-opt and Or-opt moves within budget (per contour). A closed contour
// starts at the entry nearest the tool. The input is taken (it is worked on
// renumbered, and goes once the copy is made). Its sorts run on up to
// `threads` threads; the order is the same for any number.
[[nodiscard]] std::vector<Visit> PlanTour(TourInput input, ContourPoint start, int budget, unsigned threads = 1);

}  // namespace dxfcut::contours
