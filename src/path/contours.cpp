#include "path/contours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "path/contour_parts.h"

namespace dxfcut {

namespace {

using contours::Distance;

enum class Use : std::uint8_t { Cut, Short, Copy };

// A piece's path with its ends, in either sense; the straight segment when
// the caller gave no shape.
class PieceLine {
 public:
  PieceLine(const Piece& piece, bool reversed) : reversed_(reversed) {
    if (piece.shape.size() >= 2) {
      points_ = piece.shape.data();
      count_ = piece.shape.size();
    } else {
      ends_ = {piece.start, piece.end};
      points_ = ends_.data();
      count_ = 2;
    }
  }
  std::size_t size() const { return count_; }
  PathPoint operator[](std::size_t i) const { return points_[reversed_ ? count_ - 1 - i : i]; }

 private:
  std::array<PathPoint, 2> ends_{};
  const PathPoint* points_ = nullptr;
  std::size_t count_ = 0;
  bool reversed_ = false;
};

bool Finite(PathPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The longest of the given length, the shape's and the chord, so that a
// piece whose caller left a length out is not taken for a point.
double Extent(const Piece& piece) {
  double shape = 0;
  for (std::size_t i = 1; i < piece.shape.size(); ++i) shape += Distance(piece.shape[i - 1], piece.shape[i]);
  return std::max({piece.length, shape, Distance(piece.start, piece.end)});
}

bool Usable(const Piece& piece) {
  if (!Finite(piece.start) || !Finite(piece.end) || !std::isfinite(piece.length)) return false;
  return std::all_of(piece.shape.begin(), piece.shape.end(), Finite);
}

double SegmentDistance(PathPoint p, PathPoint a, PathPoint b) {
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
  for (std::size_t i = 0; i < from.size(); ++i) {
    while (segment + 1 < to.size() && SegmentDistance(from[i], to[segment], to[segment + 1]) > tol) ++segment;
    if (segment + 1 >= to.size()) return false;
  }
  return true;
}

bool SameGeometry(const Piece& a, const Piece& b, bool reversed, double tol) {
  const PieceLine la(a, false);
  const PieceLine lb(b, reversed);
  return Follows(la, lb, tol) && Follows(lb, la, tol);
}

class UnionFind {
 public:
  explicit UnionFind(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), std::size_t{0}); }
  std::size_t Find(std::size_t i) {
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
      parent_[b] = a;
    else
      parent_[a] = b;
  }

 private:
  std::vector<std::size_t> parent_;
};

std::int64_t CellIndex(double v) { return static_cast<std::int64_t>(std::clamp(std::floor(v), -4e18, 4e18)); }

// Joins every two ends within tol (and so, in turn, chains of them): ends
// sorted by grid cell of side tol, each cell compared with its neighbours.
void JoinEnds(const std::vector<PathPoint>& ends, const std::vector<std::uint8_t>& usable, double tol,
              UnionFind& joined) {
  struct End {
    std::int64_t cx, cy;
    PathPoint p;
    std::uint32_t id;
  };
  const double cell = tol > 0 ? tol : 1.0;
  std::vector<End> sorted;
  sorted.reserve(ends.size());
  for (std::size_t i = 0; i < ends.size(); ++i)
    if (usable[i / 2] != 0)
      sorted.push_back(
          {CellIndex(ends[i].x / cell), CellIndex(ends[i].y / cell), ends[i], static_cast<std::uint32_t>(i)});
  std::sort(sorted.begin(), sorted.end(), [](const End& a, const End& b) {
    if (a.cx != b.cx) return a.cx < b.cx;
    if (a.cy != b.cy) return a.cy < b.cy;
    if (a.p.x != b.p.x) return a.p.x < b.p.x;
    if (a.p.y != b.p.y) return a.p.y < b.p.y;
    return a.id < b.id;
  });
  // Ends at one place are joined at once; only one of them is compared further.
  std::vector<End> places;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0 && sorted[i].cx == sorted[i - 1].cx && sorted[i].cy == sorted[i - 1].cy &&
        sorted[i].p.x == sorted[i - 1].p.x && sorted[i].p.y == sorted[i - 1].p.y) {
      joined.Join(sorted[i].id, sorted[i - 1].id);
    } else {
      places.push_back(sorted[i]);
    }
  }
  if (!(tol > 0)) return;
  std::vector<std::size_t> cellStart;
  for (std::size_t i = 0; i < places.size(); ++i)
    if (i == 0 || places[i].cx != places[i - 1].cx || places[i].cy != places[i - 1].cy) cellStart.push_back(i);
  cellStart.push_back(places.size());
  const std::size_t cellCount = cellStart.size() - 1;
  const auto before = [&](std::size_t at, std::int64_t cx, std::int64_t cy) {
    const End& e = places[cellStart[at]];
    return e.cx < cx || (e.cx == cx && e.cy < cy);
  };
  const auto compare = [&](std::size_t a, std::size_t b) {
    for (std::size_t i = cellStart[a]; i < cellStart[a + 1]; ++i)
      for (std::size_t j = cellStart[b]; j < cellStart[b + 1]; ++j)
        if (Distance(places[i].p, places[j].p) <= tol) joined.Join(places[i].id, places[j].id);
  };
  // The cells of the next column come in the same order as the cells here,
  // so one cursor walks them.
  std::size_t next = 0;
  for (std::size_t c = 0; c < cellCount; ++c) {
    const std::size_t lo = cellStart[c];
    const std::size_t hi = cellStart[c + 1];
    for (std::size_t i = lo; i < hi; ++i)
      for (std::size_t j = i + 1; j < hi; ++j)
        if (Distance(places[i].p, places[j].p) <= tol) joined.Join(places[i].id, places[j].id);
    const std::int64_t cx = places[lo].cx;
    const std::int64_t cy = places[lo].cy;
    if (c + 1 < cellCount && places[cellStart[c + 1]].cx == cx && places[cellStart[c + 1]].cy == cy + 1)
      compare(c, c + 1);
    while (next < cellCount && before(next, cx + 1, cy - 1)) ++next;
    for (std::size_t o = next; o < cellCount && before(o, cx + 1, cy + 2); ++o) compare(c, o);
  }
}

PathPoint StartOf(const std::vector<Piece>& pieces, const ContourStep& step) {
  return step.reversed ? pieces[step.piece].end : pieces[step.piece].start;
}
PathPoint EndOf(const std::vector<Piece>& pieces, const ContourStep& step) {
  return step.reversed ? pieces[step.piece].start : pieces[step.piece].end;
}

void Reverse(Contour& contour) {
  std::reverse(contour.steps.begin(), contour.steps.end());
  for (ContourStep& step : contour.steps) step.reversed = !step.reversed;
}

// Whether the closed contour, of signed area `area` as walked, turns the
// other way than the setting wants.
bool WantsReversal(const Contour& contour, double area, Direction direction, const std::vector<Piece>& pieces) {
  switch (direction) {
    case Direction::AsDrawn: {
      double against = 0, total = 0;
      for (const ContourStep& step : contour.steps) {
        total += pieces[step.piece].length;
        if (step.reversed) against += pieces[step.piece].length;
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

}  // namespace

ContourPlan PlanContours(const std::vector<Piece>& pieces, const ContourOptions& options) {
  ContourPlan plan;
  const double tol = std::isfinite(options.joinTolerance) ? std::max(options.joinTolerance, 0.0) : 0.0;
  const std::size_t count = pieces.size();

  std::vector<std::uint8_t> usable(count);
  std::vector<Use> use(count, Use::Cut);
  std::vector<PathPoint> ends(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    const Piece& piece = pieces[i];
    ends[2 * i] = piece.start;
    ends[2 * i + 1] = piece.end;
    usable[i] = Usable(piece) ? 1 : 0;
    const double extent = usable[i] != 0 ? Extent(piece) : 0.0;
    if (usable[i] == 0 || extent < tol || extent == 0) {
      use[i] = Use::Short;
      plan.notes.push_back({ContourNote::ZeroLength, piece.start, i, 0});
    }
  }

  // Nodes: places where ends meet, numbered by their first end. Short
  // pieces take part, so that their two ends become one place.
  UnionFind joined(2 * count);
  JoinEnds(ends, usable, tol, joined);
  constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);
  std::vector<std::size_t> nodeOfEnd(2 * count, kNoNode);
  std::vector<PathPoint> nodeAt;
  for (std::size_t e = 0; e < 2 * count; ++e) {
    if (usable[e / 2] == 0) continue;
    const std::size_t root = joined.Find(e);
    if (root == e) {
      nodeOfEnd[e] = nodeAt.size();
      nodeAt.push_back(ends[e]);
    } else {
      nodeOfEnd[e] = nodeOfEnd[root];
    }
  }
  const std::size_t nodeCount = nodeAt.size();
  const auto startNode = [&](std::size_t piece) { return nodeOfEnd[2 * piece]; };
  const auto endNode = [&](std::size_t piece) { return nodeOfEnd[2 * piece + 1]; };

  // Pieces drawn twice: the same two places and the same path.
  {
    struct Ends {
      std::size_t lo, hi, piece;
      auto operator<=>(const Ends&) const = default;
    };
    std::vector<Ends> byEnds;
    for (std::size_t i = 0; i < count; ++i)
      if (use[i] == Use::Cut)
        byEnds.push_back({std::min(startNode(i), endNode(i)), std::max(startNode(i), endNode(i)), i});
    std::sort(byEnds.begin(), byEnds.end());
    const double pathTol = std::max(tol, 1e-9);
    std::vector<std::size_t> kept;
    for (std::size_t g = 0; g < byEnds.size();) {
      std::size_t h = g + 1;
      while (h < byEnds.size() && byEnds[h].lo == byEnds[g].lo && byEnds[h].hi == byEnds[g].hi) ++h;
      if (h == g + 1) {
        g = h;
        continue;
      }
      kept.clear();
      for (std::size_t k = g; k < h; ++k) {
        const std::size_t i = byEnds[k].piece;
        bool copy = false;
        for (const std::size_t j : kept) {
          const bool same = startNode(i) == startNode(j) && endNode(i) == endNode(j);
          const bool opposite = startNode(i) == endNode(j) && endNode(i) == startNode(j);
          if ((same && SameGeometry(pieces[i], pieces[j], false, pathTol)) ||
              (opposite && SameGeometry(pieces[i], pieces[j], true, pathTol))) {
            copy = true;
            break;
          }
        }
        if (copy) {
          use[i] = Use::Copy;
          plan.notes.push_back({ContourNote::Duplicate, pieces[i].start, i, 0});
        } else {
          kept.push_back(i);
        }
      }
      g = h;
    }
  }

  // Ends of the pieces cut at each node, in piece order.
  std::vector<std::size_t> adjacencyStart(nodeCount + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (use[i] != Use::Cut) continue;
    ++adjacencyStart[startNode(i) + 1];
    ++adjacencyStart[endNode(i) + 1];
  }
  for (std::size_t v = 0; v < nodeCount; ++v) adjacencyStart[v + 1] += adjacencyStart[v];
  std::vector<std::size_t> adjacency(adjacencyStart[nodeCount]);  // 2 * piece + side
  {
    std::vector<std::size_t> fill(adjacencyStart.begin(), adjacencyStart.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
      if (use[i] != Use::Cut) continue;
      adjacency[fill[startNode(i)]++] = 2 * i;
      adjacency[fill[endNode(i)]++] = 2 * i + 1;
    }
  }
  const auto degree = [&](std::size_t v) { return adjacencyStart[v + 1] - adjacencyStart[v]; };
  for (std::size_t v = 0; v < nodeCount; ++v)
    if (degree(v) >= 3)
      plan.notes.push_back(
          {ContourNote::Junction, nodeAt[v], adjacency[adjacencyStart[v]] / 2, static_cast<int>(degree(v))});

  // Chains: from every node where other than two ends meet, then the rings left.
  std::vector<Contour> found;
  std::vector<std::uint8_t> used(count, 0);
  const auto walk = [&](std::size_t from, std::size_t piece, bool reversed) {
    Contour contour;
    std::size_t node = from;
    for (;;) {
      used[piece] = 1;
      contour.steps.push_back({piece, reversed});
      node = reversed ? startNode(piece) : endNode(piece);
      if (node == from || degree(node) != 2) break;
      std::size_t next = adjacency[adjacencyStart[node]];
      if (used[next / 2] != 0) next = adjacency[adjacencyStart[node] + 1];
      if (used[next / 2] != 0) break;
      piece = next / 2;
      reversed = next % 2 == 1;
    }
    contour.closed = node == from;
    found.push_back(std::move(contour));
  };
  for (std::size_t v = 0; v < nodeCount; ++v) {
    if (degree(v) == 2) continue;
    for (std::size_t k = adjacencyStart[v]; k < adjacencyStart[v + 1]; ++k)
      if (used[adjacency[k] / 2] == 0) walk(v, adjacency[k] / 2, adjacency[k] % 2 == 1);
  }
  for (std::size_t i = 0; i < count; ++i)
    if (use[i] == Use::Cut && used[i] == 0) walk(startNode(i), i, false);

  // Nesting, from the outlines as walked.
  contours::Outlines outlines;
  for (const Contour& contour : found) {
    for (std::size_t k = 0; k < contour.steps.size(); ++k) {
      const PieceLine line(pieces[contour.steps[k].piece], contour.steps[k].reversed);
      for (std::size_t i = k == 0 ? 0 : 1; i < line.size(); ++i) outlines.points.push_back(line[i]);
    }
    const std::size_t from = outlines.first.back();
    const std::size_t to = outlines.points.size();
    double area = 0;
    if (contour.closed) {
      for (std::size_t i = from; i < to; ++i) {
        const PathPoint a = outlines.points[i];
        const PathPoint b = outlines.points[i + 1 < to ? i + 1 : from];
        // Relative to the first point, which keeps far-off drawings exact.
        const PathPoint o = outlines.points[from];
        area += (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
      }
      area /= 2;
    }
    outlines.first.push_back(to);
    outlines.closed.push_back(contour.closed ? 1 : 0);
    outlines.area.push_back(area);
  }
  const std::vector<int> parent = contours::FindParents(outlines);

  // Depth: closed contours around; an open one counts the closed ones around it.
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
    if (found[c].closed && WantsReversal(found[c], outlines.area[c], options.direction, pieces)) Reverse(found[c]);
  }

  // Where each may start: any vertex of a closed contour, either end of an open one.
  contours::TourInput tour;
  for (const Contour& contour : found) {
    if (contour.closed) {
      for (const ContourStep& step : contour.steps) tour.entries.push_back(StartOf(pieces, step));
    } else {
      tour.entries.push_back(StartOf(pieces, contour.steps.front()));
      tour.entries.push_back(EndOf(pieces, contour.steps.back()));
    }
    tour.first.push_back(tour.entries.size());
    tour.closed.push_back(contour.closed ? 1 : 0);
  }
  tour.parent = parent;
  const std::vector<contours::Visit> visits = contours::PlanTour(tour, options.start, options.improveBudget);

  PathPoint tool = options.start;
  plan.contours.reserve(visits.size());
  for (const contours::Visit& visit : visits) {
    Contour& contour = found[visit.contour];
    if (contour.closed) {
      std::rotate(contour.steps.begin(), contour.steps.begin() + static_cast<std::ptrdiff_t>(visit.entry),
                  contour.steps.end());
    } else if (visit.entry == 1) {
      Reverse(contour);
    }
    for (const ContourStep& step : contour.steps) plan.cutLength += pieces[step.piece].length;
    plan.travelLength += Distance(tool, StartOf(pieces, contour.steps.front()));
    tool = EndOf(pieces, contour.steps.back());
    plan.contours.push_back(std::move(contour));
  }
  std::stable_sort(plan.notes.begin(), plan.notes.end(),
                   [](const ContourNote& a, const ContourNote& b) { return a.kind < b.kind; });
  return plan;
}

}  // namespace dxfcut
