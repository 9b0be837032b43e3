// SPDX-License-Identifier: MIT
#include "path/contours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <span>
#include <unordered_map>
#include <utility>

#include "par/slices.h"
#include "path/contour_parts.h"

namespace dxfcut {

namespace {

using contours::Distance;

// Below this many pieces (or contours) a thread costs more than it saves.
constexpr std::size_t kPiecesPerThread = 1u << 13;
constexpr std::size_t kContoursPerThread = 1u << 10;

enum class Use : std::uint8_t { Cut, Short, Copy };

// A piece's path with its ends, in either sense; the chord ends of its arc
// or the straight segment when the caller gave no shape. An arc's sweep is
// worked out once, not at every point: the points are those of ChordEnd,
// bit for bit.
class PieceLine {
 public:
  PieceLine(const Piece& piece, std::span<const ContourPoint> shape, bool reversed) : reversed_(reversed) {
    if (shape.size() >= 2) {
      points_ = shape.data();
      count_ = shape.size();
    } else if (shape.empty() && piece.arc) {
      arc_ = ArcOf(piece);
      sweep_ = geom::SweepAngle(arc_);
      count_ = static_cast<std::size_t>(Chords(arc_, sweep_)) + 1;
    } else {
      ends_ = {piece.start, piece.end};
      points_ = ends_.data();
      count_ = 2;
    }
  }
  // Never copied: points_ may point into ends_.
  PieceLine(const PieceLine&) = delete;
  PieceLine& operator=(const PieceLine&) = delete;
  std::size_t size() const { return count_; }
  ContourPoint operator[](std::size_t i) const {
    const std::size_t at = reversed_ ? count_ - 1 - i : i;
    if (points_ == nullptr) return ArcPoint(at);
    return points_[at];
  }

 private:
  ContourPoint ArcPoint(std::size_t at) const {
    if (at == 0) return {arc_.start.x, arc_.start.y};
    const std::size_t chords = count_ - 1;
    if (at >= chords) return {arc_.end.x, arc_.end.y};
    const double angle = static_cast<double>(at) / static_cast<double>(chords) * sweep_;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const geom::Vec r = arc_.start - arc_.centre;
    return {arc_.centre.x + (c * r.x - s * r.y), arc_.centre.y + (s * r.x + c * r.y)};
  }

  std::array<ContourPoint, 2> ends_{};
  const ContourPoint* points_ = nullptr;
  geom::Segment arc_;
  double sweep_ = 0;
  std::size_t count_ = 0;
  bool reversed_ = false;
};

bool Finite(ContourPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The longer of the given length and the chord, so that a piece whose caller
// left the length out is not taken for a point when its ends are apart.
double Extent(const Piece& piece) { return std::max(piece.length, Distance(piece.start, piece.end)); }

// Pieces with a coordinate or length that is not finite are left out; a
// shape point that is not finite only keeps the contour out of the nesting.
bool Usable(const Piece& piece) { return Finite(piece.start) && Finite(piece.end) && std::isfinite(piece.length); }

double SegmentDistance(ContourPoint p, ContourPoint a, ContourPoint b) {
  const double vx = b.x - a.x;
  const double vy = b.y - a.y;
  const double len2 = vx * vx + vy * vy;
  double t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return Distance(p, {a.x + t * vx, a.y + t * vy});
}

// Every point of `from` lies within tol of `to`, matched in order along
// both; a path that doubles back within tol may be missed, never wrongly
// matched.
bool Follows(const PieceLine& from, const PieceLine& to, double tol) {
  std::size_t segment = 0;
  ContourPoint a = to[0];
  ContourPoint b = to.size() > 1 ? to[1] : a;
  for (std::size_t i = 0; i < from.size(); ++i) {
    const ContourPoint p = from[i];
    while (segment + 1 < to.size() && SegmentDistance(p, a, b) > tol) {
      ++segment;
      a = b;
      if (segment + 1 < to.size()) b = to[segment + 1];
    }
    if (segment + 1 >= to.size()) return false;
  }
  return true;
}

// A box around every point of a piece's line, its arc's by the arc's
// extremes rather than by its chord ends; false when a number is not finite.
bool BoxAround(const Piece& piece, std::span<const ContourPoint> shape, std::array<double, 4>& box) {
  const auto add = [&box](double x, double y) {
    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
  };
  box = {piece.start.x, piece.start.y, piece.start.x, piece.start.y};
  add(piece.end.x, piece.end.y);
  if (shape.size() >= 2) {
    for (const ContourPoint p : shape) add(p.x, p.y);
  } else if (shape.empty() && piece.arc) {
    const geom::Segment arc = ArcOf(piece);
    const double sweep = geom::SweepAngle(arc);
    const double rx = arc.start.x - arc.centre.x;
    const double ry = arc.start.y - arc.centre.y;
    const double r = std::hypot(rx, ry);
    const double from = std::atan2(ry, rx);
    constexpr double kTurn = 2 * std::numbers::pi;
    // The four points of the circle furthest along an axis, where the arc passes them.
    for (int quarter = 0; quarter < 4; ++quarter) {
      const double at = quarter * std::numbers::pi / 2;
      const double turned =
          sweep >= 0 ? std::fmod(at - from + 2 * kTurn, kTurn) : std::fmod(from - at + 2 * kTurn, kTurn);
      if (turned <= std::abs(sweep))
        add(arc.centre.x + (quarter == 0 ? r : quarter == 2 ? -r : 0.0),
            arc.centre.y + (quarter == 1 ? r : quarter == 3 ? -r : 0.0));
    }
  }
  return std::all_of(box.begin(), box.end(), [](double v) { return std::isfinite(v); });
}

// Whether p may lie within tol of the line in box: outside the box by more
// (with room for rounding) it lies further than tol from every point of it.
bool NearBox(const std::array<double, 4>& box, ContourPoint p, double tol) {
  const double scale = std::max({std::abs(box[0]), std::abs(box[1]), std::abs(box[2]), std::abs(box[3]), 1.0});
  const double room = tol * (1 + 1e-6) + scale * 1e-9;
  return p.x >= box[0] - room && p.y >= box[1] - room && p.x <= box[2] + room && p.y <= box[3] + room;
}

bool SameGeometry(const PieceTable& pieces, const Piece& a, const Piece& b, bool reversed, double tol) {
  const PieceLine la(a, pieces.ShapeOf(a), false);
  const PieceLine lb(b, pieces.ShapeOf(b), reversed);
  // Most pieces between the same two places are not copies (the two halves
  // of a circle): each one's middle point far from the other's box says so
  // before the lines are followed point by point.
  std::array<double, 4> box{};
  if (BoxAround(b, pieces.ShapeOf(b), box) && !NearBox(box, la[la.size() / 2], tol)) return false;
  if (BoxAround(a, pieces.ShapeOf(a), box) && !NearBox(box, lb[lb.size() / 2], tol)) return false;
  return Follows(la, lb, tol) && Follows(lb, la, tol);
}

// On 32-bit numbers, as ends and pieces are numbered: half the memory to
// miss in, where the joins jump across the drawing.
class UnionFind {
 public:
  explicit UnionFind(std::size_t count) : parent_(count) {
    std::iota(parent_.begin(), parent_.end(), std::uint32_t{0});
  }
  std::size_t Find(std::size_t at) {
    auto i = static_cast<std::uint32_t>(at);
    while (parent_[i] != i) {
      parent_[i] = parent_[parent_[i]];
      i = parent_[i];
    }
    return i;
  }
  // The lower number stays the root, so a cluster is named by its first end.
  void Join(std::size_t a, std::size_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (a < b)
      parent_[b] = static_cast<std::uint32_t>(a);
    else
      parent_[a] = static_cast<std::uint32_t>(b);
  }

 private:
  std::vector<std::uint32_t> parent_;
};

// Joins every two ends within tol (and so, in turn, chains of them): ends
// sorted by grid cell, each cell compared with its neighbours. Cells are tol
// wide, or wider where the drawing spans more than 2^31 of them.
void JoinEnds(const std::vector<ContourPoint>& ends, const std::vector<std::uint8_t>& usable, double tol,
              UnionFind& joined, unsigned threads) {
  // Slices of whole pieces, each with its box and its count of usable ends.
  struct Span {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    std::size_t usable = 0;
  };
  const std::size_t pieceCount = ends.size() / 2;
  const unsigned slices = par::ThreadsFor(pieceCount, threads, kPiecesPerThread);
  std::vector<Span> spans(slices);
  par::ForSlices(pieceCount, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    Span span;
    for (std::size_t k = begin; k < end; ++k) {
      if (usable[k] == 0) continue;
      for (const ContourPoint p : {ends[2 * k], ends[2 * k + 1]})
        span = {std::min(span.minX, p.x), std::min(span.minY, p.y), std::max(span.maxX, p.x),
                std::max(span.maxY, p.y), span.usable};
      span.usable += 2;
    }
    spans[slice] = span;
  });
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  std::vector<std::size_t> firstKey(slices + 1, 0);
  for (unsigned slice = 0; slice < slices; ++slice) {
    const Span& span = spans[slice];
    minX = std::min(minX, span.minX);
    minY = std::min(minY, span.minY);
    maxX = std::max(maxX, span.maxX);
    maxY = std::max(maxY, span.maxY);
    firstKey[slice + 1] = firstKey[slice] + span.usable;
  }
  const double span = std::max(maxX - minX, maxY - minY);
  // Cells half the tolerance wide, where the drawing's span allows: any two
  // ends in one are within it, so a cell is joined at once and two cells
  // are compared only until they are one cluster, however many ends crowd
  // into one place.
  const double cell = std::max({tol / 2, span * 0x1p-31, 1e-300});
  const bool cellsJoin = cell * std::numbers::sqrt2 <= tol;
  const auto index = [&](double offset) {
    return static_cast<std::uint64_t>(std::clamp(std::floor(offset / cell), 0.0, 2147483647.0));
  };
  // Key: column in the high half, row in the low one.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted(firstKey[slices]);
  par::ForSlices(pieceCount, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    std::size_t at = firstKey[slice];
    for (std::size_t i = 2 * begin; i < 2 * end; ++i)
      if (usable[i / 2] != 0)
        sorted[at++] = {index(ends[i].x - minX) << 32 | index(ends[i].y - minY), static_cast<std::uint32_t>(i)};
  });
  contours::SortByKey(sorted, threads);

  // Ends at one place are joined at once; only one of each place is
  // compared further. Places keep their points, in key order, so that the
  // comparisons read them in sequence rather than all over the drawing.
  struct Place {
    ContourPoint p;
    std::uint32_t end;
  };
  struct Box {
    double minX, minY, maxX, maxY;
  };
  // Slices of whole cells, each listing its places and the joins within
  // its cells; the joins are made after, in slice order. A cell's box is
  // worked out from its places where it is compared: most cells hold one
  // place, and a table of boxes was the largest of the planner's peak.
  struct Share {
    std::vector<std::uint64_t> keys;
    std::vector<Place> places;
    std::vector<std::uint32_t> cellStart;  // within places
    std::vector<std::pair<std::uint32_t, std::uint32_t>> joins;
  };
  const std::size_t sortedCount = sorted.size();
  const unsigned shares = par::ThreadsFor(sortedCount, threads, kPiecesPerThread);
  std::vector<std::size_t> shareFrom(shares + 1, sortedCount);
  for (unsigned k = 0; k < shares; ++k) {
    std::size_t lo = std::max(par::SliceBegin(sortedCount, shares, k), k == 0 ? 0 : shareFrom[k - 1]);
    while (lo > 0 && lo < sortedCount && sorted[lo].first == sorted[lo - 1].first) ++lo;
    shareFrom[k] = lo;
  }
  std::vector<Share> share(shares);
  par::ForSlices(shares, shares, [&](std::size_t, std::size_t, unsigned k) {
    Share& mine = share[k];
    mine.places.reserve(shareFrom[k + 1] - shareFrom[k]);
    for (std::size_t lo = shareFrom[k]; lo < shareFrom[k + 1];) {
      // The next part's entries, being sorted, are not read: shares end where keys do.
      std::size_t hi = lo + 1;
      while (hi < shareFrom[k + 1] && sorted[hi].first == sorted[lo].first) ++hi;
      if (hi - lo > 1)
        std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(lo), sorted.begin() + static_cast<std::ptrdiff_t>(hi),
                  [&](const auto& a, const auto& b) {
                    const ContourPoint pa = ends[a.second], pb = ends[b.second];
                    return pa.x < pb.x || (pa.x == pb.x && (pa.y < pb.y || (pa.y == pb.y && a.second < b.second)));
                  });
      mine.keys.push_back(sorted[lo].first);
      const auto first = static_cast<std::uint32_t>(mine.places.size());
      mine.cellStart.push_back(first);
      for (std::size_t i = lo; i < hi; ++i) {
        const ContourPoint p = ends[sorted[i].second];
        if (i > lo && p.x == mine.places.back().p.x && p.y == mine.places.back().p.y)
          mine.joins.push_back({sorted[i].second, mine.places.back().end});
        else
          mine.places.push_back({p, sorted[i].second});
      }
      lo = hi;
      if (!(tol > 0)) continue;
      const std::size_t last = mine.places.size();
      // Where every two ends of a cell are near, cells are joined as wholes,
      // by cell number, and their ends joined once at the end.
      if (!cellsJoin) {
        for (std::size_t i = first; i < last; ++i)
          for (std::size_t j = i + 1; j < last; ++j)
            if (Distance(mine.places[i].p, mine.places[j].p) <= tol)
              mine.joins.push_back({mine.places[i].end, mine.places[j].end});
      } else {
        for (std::size_t i = first + 1; i < last; ++i)
          mine.joins.push_back({mine.places[first].end, mine.places[i].end});
      }
    }
  });
  std::vector<std::pair<std::uint64_t, std::uint32_t>>().swap(sorted);
  std::vector<std::size_t> cellsBefore(shares + 1, 0), placesBefore(shares + 1, 0);
  for (unsigned k = 0; k < shares; ++k) {
    cellsBefore[k + 1] = cellsBefore[k] + share[k].keys.size();
    placesBefore[k + 1] = placesBefore[k] + share[k].places.size();
  }
  const std::size_t cellCount = cellsBefore[shares];
  std::vector<std::uint64_t> keys;
  std::vector<Place> places;
  std::vector<std::uint32_t> cellStart;
  if (shares == 1) {
    // One share is the whole: its tables are taken as they are.
    keys.swap(share[0].keys);
    places.swap(share[0].places);
    cellStart.swap(share[0].cellStart);
    cellStart.push_back(static_cast<std::uint32_t>(places.size()));
  } else {
    // Share by share, each freed once copied: the whole and all the shares
    // at once were the planner's peak.
    keys.reserve(cellCount);
    places.reserve(placesBefore[shares]);
    cellStart.reserve(cellCount + 1);
    for (unsigned k = 0; k < shares; ++k) {
      Share& mine = share[k];
      keys.insert(keys.end(), mine.keys.begin(), mine.keys.end());
      places.insert(places.end(), mine.places.begin(), mine.places.end());
      for (const std::uint32_t start : mine.cellStart)
        cellStart.push_back(static_cast<std::uint32_t>(placesBefore[k] + start));
      std::vector<std::uint64_t>().swap(mine.keys);
      std::vector<Place>().swap(mine.places);
      std::vector<std::uint32_t>().swap(mine.cellStart);
    }
    cellStart.push_back(static_cast<std::uint32_t>(places.size()));
  }
  for (const Share& mine : share)
    for (const auto& [a, b] : mine.joins) joined.Join(a, b);
  if (!(tol > 0)) return;
  UnionFind cellsJoined(cellsJoin ? cellCount : 0);
  const auto boxOf = [&](std::size_t c) {
    const ContourPoint p0 = places[cellStart[c]].p;
    Box box{p0.x, p0.y, p0.x, p0.y};
    for (std::size_t i = cellStart[c] + 1; i < cellStart[c + 1]; ++i) {
      const ContourPoint p = places[i].p;
      box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x), std::max(box.maxY, p.y)};
    }
    return box;
  };
  const auto compare = [&](std::size_t a, std::size_t b) {
    if (cellsJoin) {
      if (cellsJoined.Find(a) == cellsJoined.Find(b)) return;
      const Box p = boxOf(a);
      const Box q = boxOf(b);
      const double gapX = std::max({0.0, q.minX - p.maxX, p.minX - q.maxX});
      const double gapY = std::max({0.0, q.minY - p.maxY, p.minY - q.maxY});
      if (std::hypot(gapX, gapY) > tol) return;
      const double farX = std::max(p.maxX, q.maxX) - std::min(p.minX, q.minX);
      const double farY = std::max(p.maxY, q.maxY) - std::min(p.minY, q.minY);
      if (std::hypot(farX, farY) <= tol) {
        cellsJoined.Join(a, b);
        return;
      }
    }
    for (std::size_t i = cellStart[a]; i < cellStart[a + 1]; ++i)
      for (std::size_t j = cellStart[b]; j < cellStart[b + 1]; ++j)
        if (Distance(places[i].p, places[j].p) <= tol) {
          if (cellsJoin) {
            cellsJoined.Join(a, b);
            return;  // the two cells are one cluster now
          }
          joined.Join(places[i].end, places[j].end);
        }
  };
  // Cells a tolerance spans; each pair of cells is compared once, from the lower key.
  const auto reach = static_cast<std::uint64_t>(std::min(2.0, std::ceil(tol / cell)));
  constexpr std::uint64_t kColumn = std::uint64_t{1} << 32;
  // The first key of each column offset only grows from cell to cell: one
  // cursor a column walks them.
  std::array<std::size_t, 3> next{};
  for (std::size_t c = 0; c < cellCount; ++c) {
    const std::uint64_t key = keys[c];
    const std::uint64_t row = key & 0xFFFFFFFFu;
    const std::uint64_t below = std::min(row, reach);
    for (std::uint64_t dx = 0; dx <= reach; ++dx) {
      const std::uint64_t from = dx == 0 ? key + 1 : key + dx * kColumn - below;
      const std::uint64_t to = key + dx * kColumn + reach;
      std::size_t& o = next[dx];
      while (o < cellCount && keys[o] < from) ++o;
      for (std::size_t k = o; k < cellCount && keys[k] <= to; ++k) compare(c, k);
    }
  }
  if (cellsJoin)
    for (std::size_t c = 0; c < cellCount; ++c) {
      const std::size_t root = cellsJoined.Find(c);
      if (root != c) joined.Join(places[cellStart[c]].end, places[cellStart[root]].end);
    }
}

// Pieces numbered by the Morton code of their start, so that pieces near
// each other in the drawing are near each other in memory: every later step
// follows the drawing's geometry, whatever order the pieces came in.
std::vector<std::uint32_t> SpaceOrder(const PieceTable& pieces, unsigned threads) {
  const unsigned slices = par::ThreadsFor(pieces.size(), threads, kPiecesPerThread);
  std::vector<ContourPoint> starts(pieces.size());
  par::ForSlices(pieces.size(), slices, [&](std::size_t begin, std::size_t end, unsigned) {
    for (std::size_t i = begin; i < end; ++i) starts[i] = pieces[i].start;
  });
  std::vector<std::uint32_t> order(pieces.size());
  const auto keyed = contours::MortonSorted(starts, threads);
  par::ForSlices(order.size(), slices, [&](std::size_t begin, std::size_t end, unsigned) {
    for (std::size_t k = begin; k < end; ++k) order[k] = keyed[k].second;
  });
  return order;
}

void Reverse(Contour& contour) {
  std::reverse(contour.steps.begin(), contour.steps.end());
  for (ContourStep& step : contour.steps) step.reversed = !step.reversed;
}

// Whether the closed contour, of signed area `area` as walked, turns the
// other way than the setting wants.
bool WantsReversal(const Contour& contour, double area, Direction direction, const std::vector<double>& length) {
  switch (direction) {
    case Direction::AsDrawn: {
      double against = 0, total = 0;
      for (const ContourStep& step : contour.steps) {
        total += length[step.piece];
        if (step.reversed) against += length[step.piece];
      }
      return against > total / 2;
    }
    case Direction::Cw:
      return area > 0;
    case Direction::Ccw:
      return area < 0;
    case Direction::Climb:
      return contour.depth % 2 == 0 ? area > 0 : area < 0;
    case Direction::Conventional:
      return contour.depth % 2 == 0 ? area < 0 : area > 0;
  }
  return false;
}

// The pieces as the phases of planning see them: piece k is
// pieces[pieceOf[k]], numbered in space order; end 2k is its start, 2k + 1
// its end; nodes are the places where ends meet.
struct Graph {
  const PieceTable& pieces;
  double tol = 0;
  std::vector<std::uint32_t> pieceOf{};
  std::vector<ContourPoint> ends{};
  std::vector<double> length{};
  std::vector<std::uint8_t> usable{};
  std::vector<Use> use{};
  // Ends, nodes and pieces fit 32 bits, as entities do: tables half the size to miss in.
  std::vector<std::uint32_t> nodeOfEnd{};
  std::vector<ContourPoint> nodeAt{};
  std::vector<std::uint32_t> adjacencyStart{};  // node v: adjacency[adjacencyStart[v] .. adjacencyStart[v + 1])
  std::vector<std::uint32_t> adjacency{};       // ends (2 * k + side) of the pieces cut at each node

  std::size_t count() const { return pieces.size(); }
  std::size_t startNode(std::size_t k) const { return nodeOfEnd[2 * k]; }
  std::size_t endNode(std::size_t k) const { return nodeOfEnd[2 * k + 1]; }
  std::size_t degree(std::size_t v) const { return adjacencyStart[v + 1] - adjacencyStart[v]; }
  ContourPoint startOf(const ContourStep& step) const { return ends[2 * step.piece + (step.reversed ? 1 : 0)]; }
  ContourPoint endOf(const ContourStep& step) const { return ends[2 * step.piece + (step.reversed ? 0 : 1)]; }
  const Piece& piece(std::size_t k) const { return pieces[pieceOf[k]]; }
  PieceLine line(std::size_t k, bool reversed) const { return PieceLine(piece(k), pieces.ShapeOf(piece(k)), reversed); }
};

// Which pieces are cut at all (the others get a note), in space order.
Graph ClassifyPieces(const PieceTable& pieces, double tol, std::vector<ContourNote>& notes,
                     unsigned threads) {
  Graph graph{.pieces = pieces, .tol = tol};
  const std::size_t count = pieces.size();
  const unsigned slices = par::ThreadsFor(count, threads, kPiecesPerThread);
  std::vector<std::uint8_t> usable(count);
  std::vector<std::uint8_t> cut(count);
  std::vector<std::vector<ContourNote>> sliceNotes(slices);
  par::ForSlices(count, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    for (std::size_t i = begin; i < end; ++i) {
      usable[i] = Usable(pieces[i]) ? 1 : 0;
      const double extent = usable[i] != 0 ? Extent(pieces[i]) : 0.0;
      cut[i] = usable[i] != 0 && extent >= tol && extent > 0 ? 1 : 0;
      if (cut[i] == 0) sliceNotes[slice].push_back({ContourNote::ZeroLength, pieces[i].start, i, 0});
    }
  });
  for (const std::vector<ContourNote>& some : sliceNotes) notes.insert(notes.end(), some.begin(), some.end());
  graph.pieceOf = SpaceOrder(pieces, threads);
  graph.ends.resize(2 * count);
  graph.length.resize(count);
  graph.usable.resize(count);
  graph.use.resize(count);
  par::ForSlices(count, slices, [&](std::size_t begin, std::size_t end, unsigned) {
    for (std::size_t k = begin; k < end; ++k) {
      const Piece& piece = pieces[graph.pieceOf[k]];
      graph.ends[2 * k] = piece.start;
      graph.ends[2 * k + 1] = piece.end;
      graph.length[k] = piece.length;
      graph.usable[k] = usable[graph.pieceOf[k]];
      graph.use[k] = cut[graph.pieceOf[k]] != 0 ? Use::Cut : Use::Short;
    }
  });
  return graph;
}

// Nodes: places where ends meet, numbered by their first end. Short pieces
// take part, so that their two ends become one place.
void FindNodes(Graph& graph, unsigned threads) {
  const std::size_t count = graph.count();
  UnionFind joined(2 * count);
  JoinEnds(graph.ends, graph.usable, graph.tol, joined, threads);
  constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
  graph.nodeOfEnd.assign(2 * count, kNoNode);
  for (std::size_t e = 0; e < 2 * count; ++e) {
    if (graph.usable[e / 2] == 0) continue;
    const std::size_t root = joined.Find(e);
    if (root == e) {
      graph.nodeOfEnd[e] = static_cast<std::uint32_t>(graph.nodeAt.size());
      graph.nodeAt.push_back(graph.ends[e]);
    } else {
      graph.nodeOfEnd[e] = graph.nodeOfEnd[root];
    }
  }
}

// Pieces drawn twice: the same two places and the same path; the first
// drawn is cut.
void MarkDuplicates(Graph& graph, std::vector<ContourNote>& notes, unsigned threads) {
  struct Ends {
    std::uint32_t lo, hi, piece, k;
    auto operator<=>(const Ends&) const = default;
  };
  std::vector<Ends> byEnds;
  for (std::size_t k = 0; k < graph.count(); ++k)
    if (graph.use[k] == Use::Cut)
      byEnds.push_back({std::min(graph.nodeOfEnd[2 * k], graph.nodeOfEnd[2 * k + 1]),
                        std::max(graph.nodeOfEnd[2 * k], graph.nodeOfEnd[2 * k + 1]), graph.pieceOf[k],
                        static_cast<std::uint32_t>(k)});
  contours::SortInSlices(byEnds, threads, std::less<Ends>());  // no two alike: k differs
  const double pathTol = std::max(graph.tol, 1e-9);
  // Two paths within pathTol of each other have boxes within it, corner by
  // corner: the pieces kept so far are found by their box's cell, so each
  // piece is compared with the few kept near it, however many pieces join
  // the same two places.
  struct BoxKey {
    std::array<std::int64_t, 4> cell;
    bool operator==(const BoxKey&) const = default;
  };
  struct BoxHash {
    std::size_t operator()(const BoxKey& key) const {
      std::uint64_t h = 0x9E3779B97F4A7C15ULL;
      for (const std::int64_t c : key.cell) h = (h ^ static_cast<std::uint64_t>(c)) * 0x100000001B3ULL;
      return static_cast<std::size_t>(h);
    }
  };
  const auto boxOf = [&](std::size_t k, std::array<double, 4>& box) {
    const PieceLine line = graph.line(k, false);
    box = {line[0].x, line[0].y, line[0].x, line[0].y};
    for (std::size_t i = 1; i < line.size(); ++i) {
      box[0] = std::min(box[0], line[i].x);
      box[1] = std::min(box[1], line[i].y);
      box[2] = std::max(box[2], line[i].x);
      box[3] = std::max(box[3], line[i].y);
    }
    for (const double v : box)
      if (!(std::abs(v / pathTol) < 1e15)) return false;
    return true;
  };
  const auto isCopy = [&](std::size_t i, std::size_t j) {
    const bool same = graph.startNode(i) == graph.startNode(j) && graph.endNode(i) == graph.endNode(j);
    const bool opposite = graph.startNode(i) == graph.endNode(j) && graph.endNode(i) == graph.startNode(j);
    const Piece& a = graph.piece(i);
    const Piece& b = graph.piece(j);
    return (same && SameGeometry(graph.pieces, a, b, false, pathTol)) ||
           (opposite && SameGeometry(graph.pieces, a, b, true, pathTol));
  };
  constexpr std::size_t kIndexedFrom = 16;  // pieces between two places
  const auto sameEnds = [&](std::size_t m, std::size_t g) {
    return byEnds[m].lo == byEnds[g].lo && byEnds[m].hi == byEnds[g].hi;
  };
  // Each slice takes the groups of pieces between two places that begin in
  // it: a group's copies are its own, and its notes come in group order.
  const unsigned slices = par::ThreadsFor(byEnds.size(), threads, kPiecesPerThread);
  std::vector<std::vector<ContourNote>> sliceNotes(slices);
  par::ForSlices(byEnds.size(), slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    std::vector<ContourNote>& found = slice == 0 ? notes : sliceNotes[slice];
    std::vector<std::size_t> kept;
    std::vector<std::size_t> unboxed;  // kept pieces whose box has no cell
    std::unordered_map<BoxKey, std::vector<std::size_t>, BoxHash> keptByBox;
    std::vector<std::size_t> near;
    std::size_t g = begin;
    while (g > 0 && g < end && sameEnds(g - 1, g)) ++g;
    while (g < end) {
      std::size_t h = g + 1;
      while (h < byEnds.size() && sameEnds(h, g)) ++h;
      if (h == g + 1) {
        g = h;
        continue;
      }
      const bool indexed = h - g >= kIndexedFrom;
      kept.clear();
      unboxed.clear();
      keptByBox.clear();
      for (std::size_t m = g; m < h; ++m) {
        const std::size_t i = byEnds[m].k;
        bool copy = false;
        std::array<double, 4> box{};
        const bool boxed = indexed && boxOf(i, box);
        BoxKey key{};
        if (boxed) {
          for (std::size_t d = 0; d < 4; ++d) key.cell[d] = static_cast<std::int64_t>(std::floor(box[d] / pathTol));
          near = unboxed;
          for (int code = 0; code < 81; ++code) {
            BoxKey around = key;
            for (int d = 0, rest = code; d < 4; ++d, rest /= 3) around.cell[d] += rest % 3 - 1;
            const auto at = keptByBox.find(around);
            if (at != keptByBox.end()) near.insert(near.end(), at->second.begin(), at->second.end());
          }
        }
        for (const std::size_t j : indexed && boxed ? near : kept) {
          if (isCopy(i, j)) {
            copy = true;
            break;
          }
        }
        if (copy) {
          graph.use[i] = Use::Copy;
          found.push_back({ContourNote::Duplicate, graph.ends[2 * i], graph.pieceOf[i], 0});
          continue;
        }
        kept.push_back(i);
        if (boxed) {
          keptByBox[key].push_back(i);
        } else if (indexed) {
          unboxed.push_back(i);
        }
      }
      g = h;
    }
  });
  for (const std::vector<ContourNote>& some : sliceNotes) notes.insert(notes.end(), some.begin(), some.end());
}

// The ends of the pieces cut at each node; a note for every node where three
// or more meet.
void LinkNodes(Graph& graph, std::vector<ContourNote>& notes) {
  const std::size_t nodeCount = graph.nodeAt.size();
  graph.adjacencyStart.assign(nodeCount + 1, 0);
  for (std::size_t k = 0; k < graph.count(); ++k) {
    if (graph.use[k] != Use::Cut) continue;
    ++graph.adjacencyStart[graph.startNode(k) + 1];
    ++graph.adjacencyStart[graph.endNode(k) + 1];
  }
  for (std::size_t v = 0; v < nodeCount; ++v) graph.adjacencyStart[v + 1] += graph.adjacencyStart[v];
  graph.adjacency.assign(graph.adjacencyStart[nodeCount], 0);
  std::vector<std::uint32_t> fill(graph.adjacencyStart.begin(), graph.adjacencyStart.end() - 1);
  for (std::size_t k = 0; k < graph.count(); ++k) {
    if (graph.use[k] != Use::Cut) continue;
    graph.adjacency[fill[graph.startNode(k)]++] = static_cast<std::uint32_t>(2 * k);
    graph.adjacency[fill[graph.endNode(k)]++] = static_cast<std::uint32_t>(2 * k + 1);
  }
  for (std::size_t v = 0; v < nodeCount; ++v) {
    if (graph.degree(v) < 3) continue;
    std::size_t first = graph.pieceOf[graph.adjacency[graph.adjacencyStart[v]] / 2];
    for (std::size_t a = graph.adjacencyStart[v]; a < graph.adjacencyStart[v + 1]; ++a)
      first = std::min<std::size_t>(first, graph.pieceOf[graph.adjacency[a] / 2]);
    notes.push_back({ContourNote::Junction, graph.nodeAt[v], first, static_cast<int>(graph.degree(v))});
  }
}

// Chains: from every node where other than two ends meet, then the rings left.
std::vector<Contour> FindChains(const Graph& graph) {
  std::vector<Contour> found;
  std::vector<std::uint8_t> used(graph.count(), 0);
  const auto walk = [&](std::size_t from, std::size_t k, bool reversed) {
    Contour contour;
    std::size_t node = from;
    for (;;) {
      used[k] = 1;
      contour.steps.push_back({static_cast<std::uint32_t>(k), reversed});
      node = reversed ? graph.startNode(k) : graph.endNode(k);
      if (node == from || graph.degree(node) != 2) break;
      std::size_t next = graph.adjacency[graph.adjacencyStart[node]];
      if (used[next / 2] != 0) next = graph.adjacency[graph.adjacencyStart[node] + 1];
      if (used[next / 2] != 0) break;
      k = next / 2;
      reversed = next % 2 == 1;
    }
    contour.closed = node == from;
    found.push_back(std::move(contour));
  };
  for (std::size_t v = 0; v < graph.nodeAt.size(); ++v) {
    if (graph.degree(v) == 2) continue;
    for (std::size_t a = graph.adjacencyStart[v]; a < graph.adjacencyStart[v + 1]; ++a)
      if (used[graph.adjacency[a] / 2] == 0) walk(v, graph.adjacency[a] / 2, graph.adjacency[a] % 2 == 1);
  }
  for (std::size_t k = 0; k < graph.count(); ++k)
    if (graph.use[k] == Use::Cut && used[k] == 0) walk(graph.startNode(k), k, false);
  return found;
}

// Each point of a contour's outline as walked, in order.
template <typename Visit>
void WalkOutline(const Graph& graph, const Contour& contour, Visit&& visit) {
  for (std::size_t s = 0; s < contour.steps.size(); ++s) {
    const PieceLine line = graph.line(contour.steps[s].piece, contour.steps[s].reversed);
    for (std::size_t i = s == 0 ? 0 : 1; i < line.size(); ++i) visit(line[i]);
  }
}

// The contours' outlines as walked, with their signed areas; their points
// written again where the nesting asks for them, never all kept at once.
contours::Outlines OutlinesOf(const Graph& graph, const std::vector<Contour>& found, unsigned threads) {
  contours::Outlines outlines;
  outlines.count.resize(found.size());
  outlines.closed.resize(found.size());
  outlines.area.resize(found.size());
  outlines.low.resize(found.size());
  outlines.high.resize(found.size());
  outlines.probe.resize(found.size());
  const auto outline = [&](std::size_t c) {
    const Contour& contour = found[c];
    std::size_t count = 0;
    for (std::size_t s = 0; s < contour.steps.size(); ++s)
      count += graph.line(contour.steps[s].piece, false).size() - (s == 0 ? 0 : 1);
    // The probe: the middle of the edge in the middle of the outline.
    const std::size_t middle = count >= 2 ? (count - 2) / 2 : 0;
    ContourPoint probeFrom{}, probeTo{}, first{}, previous{};
    ContourPoint low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    ContourPoint high{-low.x, -low.y};
    bool finite = true;
    double area = 0;
    std::size_t at = 0;
    // Relative to the first point, which keeps far-off drawings exact.
    const auto term = [&first](ContourPoint a, ContourPoint b) {
      return (a.x - first.x) * (b.y - first.y) - (b.x - first.x) * (a.y - first.y);
    };
    WalkOutline(graph, contour, [&](ContourPoint p) {
      if (at == 0) first = p;
      else if (contour.closed) area += term(previous, p);
      if (at == middle) probeFrom = p;
      if (at == middle + 1) probeTo = p;
      finite = finite && Finite(p);
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
      previous = p;
      ++at;
    });
    if (contour.closed && count > 0) area = (area + term(previous, first)) / 2;
    if (!finite) {
      count = 0;
      area = 0;
    }
    outlines.count[c] = count;
    outlines.closed[c] = contour.closed ? 1 : 0;
    outlines.area[c] = area;
    outlines.low[c] = low;
    outlines.high[c] = high;
    outlines.probe[c] =
        count == 1 ? probeFrom : ContourPoint{(probeFrom.x + probeTo.x) / 2, (probeFrom.y + probeTo.y) / 2};
  };
  par::ForSlices(found.size(), par::ThreadsFor(found.size(), threads, kContoursPerThread),
                 [&](std::size_t begin, std::size_t end, unsigned) {
                   for (std::size_t c = begin; c < end; ++c) outline(c);
                 });
  outlines.points = [&graph, &found](std::size_t c, std::vector<ContourPoint>& out) {
    out.clear();
    WalkOutline(graph, found[c], [&out](ContourPoint p) { out.push_back(p); });
  };
  return outlines;
}

// Depth: closed contours around; an open one counts the closed ones around
// it. Then each closed contour turned the way the setting wants.
void NestAndTurn(const Graph& graph, const contours::Outlines& outlines, const std::vector<int>& parent,
                 Direction direction, std::vector<Contour>& found) {
  constexpr int kUnknown = -1;
  std::vector<int> depth(found.size(), kUnknown);
  std::vector<std::size_t> chain;
  for (std::size_t c = 0; c < found.size(); ++c) {
    std::size_t at = c;
    chain.clear();
    while (depth[at] == kUnknown && parent[at] >= 0) {
      chain.push_back(at);
      at = static_cast<std::size_t>(parent[at]);
    }
    int d = depth[at] == kUnknown ? 0 : depth[at];
    depth[at] = d;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) depth[*it] = ++d;
  }
  for (std::size_t c = 0; c < found.size(); ++c) {
    found[c].depth = depth[c];
    found[c].area = outlines.area[c];
    if (found[c].closed && WantsReversal(found[c], outlines.area[c], direction, graph.length)) {
      Reverse(found[c]);
      found[c].area = -found[c].area;
    }
  }
}

// Where each may start (any vertex of a closed contour, either end of an
// open one), the tour through them, and the contours in its order.
void OrderByTour(const Graph& graph, std::vector<Contour>& found, const std::vector<int>& parent,
                 const ContourOptions& options, ContourPlan& plan) {
  contours::TourInput tour;
  const std::size_t count = found.size();
  tour.first.resize(count + 1, 0);
  tour.closed.resize(count);
  for (std::size_t c = 0; c < count; ++c)
    tour.first[c + 1] = tour.first[c] + (found[c].closed ? found[c].steps.size() : 2);
  tour.entries.resize(tour.first[count]);
  par::ForSlices(count, par::ThreadsFor(count, options.threads, kContoursPerThread),
                 [&](std::size_t begin, std::size_t end, unsigned) {
                   for (std::size_t c = begin; c < end; ++c) {
                     const Contour& contour = found[c];
                     ContourPoint* at = tour.entries.data() + tour.first[c];
                     if (contour.closed) {
                       for (const ContourStep& step : contour.steps) *at++ = graph.startOf(step);
                     } else {
                       at[0] = graph.startOf(contour.steps.front());
                       at[1] = graph.endOf(contour.steps.back());
                     }
                     tour.closed[c] = contour.closed ? 1 : 0;
                   }
                 });
  tour.parent = parent;
  const std::vector<contours::Visit> visits =
      contours::PlanTour(std::move(tour), options.start, options.improveBudget, options.threads);

  ContourPoint tool = options.start;
  plan.contours.reserve(visits.size());
  std::vector<int> planIndex(found.size(), -1);
  for (std::size_t v = 0; v < visits.size(); ++v) planIndex[visits[v].contour] = static_cast<int>(v);
  for (const contours::Visit& visit : visits) {
    Contour& contour = found[visit.contour];
    if (contour.closed) {
      std::rotate(contour.steps.begin(), contour.steps.begin() + static_cast<std::ptrdiff_t>(visit.entry),
                  contour.steps.end());
    } else if (visit.entry == 1) {
      Reverse(contour);
    }
    plan.travelLength += Distance(tool, graph.startOf(contour.steps.front()));
    tool = graph.endOf(contour.steps.back());
    for (ContourStep& step : contour.steps) {
      plan.cutLength += graph.length[step.piece];
      step.piece = graph.pieceOf[step.piece];
    }
    const int around = parent[visit.contour];
    contour.parent = around < 0 ? -1 : planIndex[static_cast<std::size_t>(around)];
    plan.contours.push_back(std::move(contour));
  }
}

}  // namespace

int Chords(const geom::Segment& segment) { return Chords(segment, geom::SweepAngle(segment)); }

int Chords(const geom::Segment& segment, double sweep) {
  if (!segment.arc) return 1;
  const double r = geom::Radius(segment);
  const double step = r > 0.01 ? 2.0 * std::acos(std::max(-1.0, 1.0 - 0.01 / r)) : std::numbers::pi;
  return std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / std::max(step, 1e-3))), 1, 256);
}

ContourPoint ChordEnd(const geom::Segment& segment, int k, int count) {
  if (k <= 0) return {segment.start.x, segment.start.y};
  if (k >= count) return {segment.end.x, segment.end.y};
  const geom::Vec p = geom::PointOnSegment(segment, static_cast<double>(k) / count);
  return {p.x, p.y};
}

namespace {

ContourPlan PlanContoursOf(const PieceTable& pieces, PieceTable* owned, const ContourOptions& options) {
  ContourPlan plan;
  const double tol = std::isfinite(options.joinTolerance) ? std::max(options.joinTolerance, 0.0) : 0.0;
  const unsigned threads = std::max(options.threads, 1u);
  Graph graph = ClassifyPieces(pieces, tol, plan.notes, threads);
  FindNodes(graph, threads);
  MarkDuplicates(graph, plan.notes, threads);
  LinkNodes(graph, plan.notes);
  std::vector<Contour> found = FindChains(graph);
  // What only the chains needed goes before the outlines and the tour are
  // made: the peak of planning lies in these.
  std::vector<std::uint32_t>().swap(graph.nodeOfEnd);
  std::vector<ContourPoint>().swap(graph.nodeAt);
  std::vector<std::uint32_t>().swap(graph.adjacencyStart);
  std::vector<std::uint32_t>().swap(graph.adjacency);
  contours::Outlines outlines = OutlinesOf(graph, found, threads);
  const std::vector<int> parent = contours::FindParents(outlines, threads);
  NestAndTurn(graph, outlines, parent, options.direction, found);
  outlines = {};
  if (owned != nullptr) *owned = {};
  OrderByTour(graph, found, parent, options, plan);
  std::sort(plan.notes.begin(), plan.notes.end(), [](const ContourNote& a, const ContourNote& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.piece != b.piece) return a.piece < b.piece;
    return a.at.x < b.at.x || (a.at.x == b.at.x && a.at.y < b.at.y);
  });
  return plan;
}

}  // namespace

ContourPlan PlanContours(const PieceTable& pieces, const ContourOptions& options) {
  return PlanContoursOf(pieces, nullptr, options);
}

ContourPlan PlanContours(PieceTable&& pieces, const ContourOptions& options) {
  return PlanContoursOf(pieces, &pieces, options);
}

}  // namespace dxfcut
