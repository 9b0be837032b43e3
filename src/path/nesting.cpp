// SPDX-License-Identifier: MIT
// Which closed contour lies around which contour: bounding boxes in a grid
// of several cell sizes, then point-in-polygon tests from the smallest
// candidate up, with an index of edges by height for large outlines.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cmath>
#include <functional>
#include <limits>

#include "par/slices.h"
#include "path/contour_parts.h"

namespace dxfcut::contours {

namespace {

struct Box {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  void Add(ContourPoint p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  bool Holds(ContourPoint p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
};

// A slice pays for its thread over a thousand contours.
constexpr std::size_t kContoursPerSlice = 1u << 10;

// Outlines with fewer edges are tested edge by edge.
constexpr std::size_t kBandedFrom = 64;

// Edges of one outline sorted into horizontal bands, so that a horizontal
// ray meets only the edges of its band.
struct Bands {
  double minY = 0, height = 1;
  std::vector<std::uint32_t> start;  // band b: edges[start[b] .. start[b + 1])
  std::vector<std::uint32_t> edges;  // edge i runs from point i to point i + 1
};

Bands MakeBands(const ContourPoint* p, std::size_t count, const Box& box) {
  Bands bands;
  const std::size_t edgeCount = count - 1;
  const double spanY = box.maxY - box.minY;
  double climb = 0;
  for (std::size_t i = 0; i < edgeCount; ++i) climb += std::abs(p[i + 1].y - p[i].y);
  // As many bands as keep the listed edges near twice the edge count.
  const double crossings = spanY > 0 ? std::max(1.0, climb / spanY) : 1.0;
  const auto bandCount = static_cast<std::size_t>(
      std::clamp(static_cast<double>(edgeCount) / crossings, 1.0, static_cast<double>(edgeCount)));
  bands.minY = box.minY;
  bands.height = spanY > 0 ? spanY / static_cast<double>(bandCount) : 1.0;
  const auto bandOf = [&](double y) {
    const double b = std::floor((y - bands.minY) / bands.height);
    return static_cast<std::size_t>(std::clamp(b, 0.0, static_cast<double>(bandCount - 1)));
  };
  bands.start.assign(bandCount + 1, 0);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::uint32_t> fill;
    if (pass == 1) {
      for (std::size_t b = 0; b < bandCount; ++b) bands.start[b + 1] += bands.start[b];
      bands.edges.resize(bands.start[bandCount]);
      fill.assign(bands.start.begin(), bands.start.end() - 1);
    }
    for (std::size_t i = 0; i < edgeCount; ++i) {
      const std::size_t lo = bandOf(std::min(p[i].y, p[i + 1].y));
      const std::size_t hi = bandOf(std::max(p[i].y, p[i + 1].y));
      for (std::size_t b = lo; b <= hi; ++b) {
        if (pass == 0)
          ++bands.start[b + 1];
        else
          bands.edges[fill[b]++] = static_cast<std::uint32_t>(i);
      }
    }
  }
  return bands;
}

// Crossing test of the edge a-b with the ray from q towards +x.
bool Crosses(ContourPoint a, ContourPoint b, ContourPoint q) {
  if ((a.y > q.y) == (b.y > q.y)) return false;
  return q.x < a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y);
}

// The outline points run closed: the last equals the first within the
// tolerance, and the edge back to the first is tested too.
bool Inside(const ContourPoint* p, std::size_t count, const Bands* bands, ContourPoint q) {
  bool inside = Crosses(p[count - 1], p[0], q);
  if (bands == nullptr) {
    for (std::size_t i = 0; i + 1 < count; ++i)
      if (Crosses(p[i], p[i + 1], q)) inside = !inside;
    return inside;
  }
  const double b = std::floor((q.y - bands->minY) / bands->height);
  const double last = static_cast<double>(bands->start.size() - 2);
  if (b < 0 || b > last) return inside;
  const auto band = static_cast<std::size_t>(b);
  for (std::uint32_t k = bands->start[band]; k < bands->start[band + 1]; ++k) {
    const std::uint32_t i = bands->edges[k];
    if (Crosses(p[i], p[i + 1], q)) inside = !inside;
  }
  return inside;
}

struct Cell {
  int level;
  std::int64_t x, y;
  std::uint32_t rank;
  auto operator<=>(const Cell&) const = default;
};

// std::lower_bound, searched outwards from a hint in steps that double:
// the probes come in space order, so each cell sought lies near the one
// found before, and the search reads a few entries instead of the whole
// path down a large table.
template <typename It, typename T>
It LowerBoundNear(It first, It last, It hint, const T& key) {
  std::ptrdiff_t step = 1;
  if (hint != last && *hint < key) {
    It lo = hint + 1;
    for (;;) {
      if (last - lo <= step) return std::lower_bound(lo, last, key);
      const It probe = lo + step;
      if (!(*probe < key)) return std::lower_bound(lo, probe, key);
      lo = probe + 1;
      step *= 2;
    }
  }
  It hi = hint;
  for (;;) {
    if (hi - first <= step) return std::lower_bound(first, hi, key);
    const It lo = hi - step;
    if (*lo < key) return std::lower_bound(lo + 1, hi, key);
    hi = lo;
    step *= 2;
  }
}

std::int64_t CellIndex(double offset, double size) {
  return static_cast<std::int64_t>(std::clamp(std::floor(offset / size), -1e15, 1e15));
}

// Closed contours by rank (area, then number) with their boxes.
struct Ranked {
  std::vector<std::uint32_t> byRank;  // contour by rank
  std::vector<std::uint32_t> rank;    // rank by contour; kNoRank for an open one
  std::vector<Box> boxes;             // by rank
  Box all;
  static constexpr std::uint32_t kNoRank = 0xFFFFFFFF;
};

Ranked RankClosed(const Outlines& outlines, unsigned threads) {
  const std::size_t count = outlines.closed.size();
  Ranked ranked;
  for (std::size_t c = 0; c < count; ++c)
    if (outlines.closed[c] != 0 && outlines.count[c] >= 3)
      ranked.byRank.push_back(static_cast<std::uint32_t>(c));
  // A NaN area would leave the order to the sort: one thread sorts as ever.
  const bool ordered = std::none_of(ranked.byRank.begin(), ranked.byRank.end(),
                                    [&](std::uint32_t c) { return std::isnan(outlines.area[c]); });
  SortInSlices(ranked.byRank, ordered ? threads : 1, [&](std::uint32_t a, std::uint32_t b) {
    const double aa = std::abs(outlines.area[a]);
    const double ab = std::abs(outlines.area[b]);
    return aa < ab || (aa == ab && a < b);
  });
  ranked.rank.assign(count, Ranked::kNoRank);
  ranked.boxes.resize(ranked.byRank.size());
  const std::size_t closed = ranked.byRank.size();
  const unsigned slices = par::ThreadsFor(closed, threads, kContoursPerSlice);
  std::vector<Box> around(slices);
  par::ForSlices(closed, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    Box all;
    for (std::size_t r = begin; r < end; ++r) {
      const std::size_t c = ranked.byRank[r];
      ranked.rank[c] = static_cast<std::uint32_t>(r);
      Box& box = ranked.boxes[r];
      box.Add(outlines.low[c]);
      box.Add(outlines.high[c]);
      all.Add({box.minX, box.minY});
      all.Add({box.maxX, box.maxY});
    }
    around[slice] = all;
  });
  for (const Box& all : around) {
    ranked.all.Add({all.minX, all.minY});
    ranked.all.Add({all.maxX, all.maxY});
  }
  return ranked;
}

// The boxes in grids of cells doubling in size: each box goes to the level
// whose cells are at least its size, where it meets at most four cells.
struct Grids {
  double base = 1;          // cell size of level 0
  std::vector<Cell> cells;  // sorted
  std::vector<int> levels;  // the levels in use, ascending
};

// The cells of all slices, each listed by rank as GridOf lists them, in
// order. Where level, column and row fit one 64-bit key, a stable radix sort
// by it keeps each place's ranks in order; else a sort of the cells, of which
// no two are equal (each names its box).
std::vector<Cell> SortedCells(std::vector<std::vector<Cell>>& cellsOf, unsigned threads) {
  const std::size_t slices = cellsOf.size();
  std::vector<std::size_t> before(slices + 1, 0);
  int level = 0;
  std::int64_t x = 0, y = 0;
  bool nonNegative = true;
  for (std::size_t k = 0; k < slices; ++k) {
    before[k + 1] = before[k] + cellsOf[k].size();
    for (const Cell& c : cellsOf[k]) {
      level = std::max(level, c.level);
      x = std::max(x, c.x);
      y = std::max(y, c.y);
      nonNegative = nonNegative && c.level >= 0 && c.x >= 0 && c.y >= 0;
    }
  }
  const std::size_t count = before[slices];
  const auto bits = [](std::int64_t v) { return static_cast<int>(std::bit_width(static_cast<std::uint64_t>(v))); };
  const int levelBits = bits(level), xBits = bits(x), yBits = bits(y);
  if (!nonNegative || xBits + yBits >= 64 || levelBits + xBits + yBits > 64 || count > 0xFFFFFFFFu) {
    std::vector<Cell> cells;
    cells.reserve(count);
    for (std::vector<Cell>& some : cellsOf) {
      cells.insert(cells.end(), some.begin(), some.end());
      std::vector<Cell>().swap(some);
    }
    SortInSlices(cells, threads, std::less<Cell>());
    return cells;
  }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(count);
  par::ForSlices(slices, static_cast<unsigned>(slices), [&](std::size_t, std::size_t, unsigned k) {
    for (std::size_t i = 0; i < cellsOf[k].size(); ++i) {
      const Cell& c = cellsOf[k][i];
      const auto key = static_cast<std::uint64_t>(c.level) << (xBits + yBits) |
                       static_cast<std::uint64_t>(c.x) << yBits | static_cast<std::uint64_t>(c.y);
      keyed[before[k] + i] = {key, static_cast<std::uint32_t>(before[k] + i)};
    }
  });
  SortByKey(keyed, threads);
  std::vector<Cell> cells(count);
  par::ForSlices(count, par::ThreadsFor(count, threads, kContoursPerSlice),
                 [&](std::size_t begin, std::size_t end, unsigned) {
                   for (std::size_t i = begin; i < end; ++i) {
                     const std::size_t at = keyed[i].second;
                     const auto k = static_cast<std::size_t>(std::upper_bound(before.begin(), before.end(), at) -
                                                             before.begin()) - 1;
                     cells[i] = cellsOf[k][at - before[k]];
                   }
                 });
  return cells;
}

Grids GridOf(const Ranked& ranked, unsigned threads) {
  double largest = 0;
  double smallest = std::numeric_limits<double>::infinity();
  for (const Box& box : ranked.boxes) {
    const double size = std::max(box.maxX - box.minX, box.maxY - box.minY);
    largest = std::max(largest, size);
    if (size > 0) smallest = std::min(smallest, size);
  }
  if (!std::isfinite(smallest)) smallest = 1;
  Grids grids;
  grids.base = std::max(smallest, largest * 0x1p-40);
  const Box& all = ranked.all;
  // Each slice of boxes lists its cells and the levels it uses.
  const std::size_t count = ranked.boxes.size();
  const unsigned slices = par::ThreadsFor(count, threads, kContoursPerSlice);
  std::vector<std::vector<Cell>> cellsOf(slices);
  std::vector<std::vector<std::uint8_t>> levelsOf(slices);
  par::ForSlices(count, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    std::vector<Cell>& cells = cellsOf[slice];
    std::vector<std::uint8_t>& used = levelsOf[slice];
    for (std::size_t r = begin; r < end; ++r) {
      const Box& box = ranked.boxes[r];
      const double size = std::max(box.maxX - box.minX, box.maxY - box.minY);
      int level = 0;
      double cell = grids.base;
      while (cell < size) {
        cell *= 2;
        ++level;
      }
      for (std::int64_t y = CellIndex(box.minY - all.minY, cell); y <= CellIndex(box.maxY - all.minY, cell); ++y)
        for (std::int64_t x = CellIndex(box.minX - all.minX, cell); x <= CellIndex(box.maxX - all.minX, cell); ++x)
          cells.push_back({level, x, y, static_cast<std::uint32_t>(r)});
      if (used.size() <= static_cast<std::size_t>(level)) used.resize(static_cast<std::size_t>(level) + 1, 0);
      used[static_cast<std::size_t>(level)] = 1;
    }
  });
  grids.cells = SortedCells(cellsOf, threads);
  for (const std::vector<std::uint8_t>& used : levelsOf)
    for (std::size_t level = 0; level < used.size(); ++level)
      if (used[level] != 0) grids.levels.push_back(static_cast<int>(level));
  std::sort(grids.levels.begin(), grids.levels.end());
  grids.levels.erase(std::unique(grids.levels.begin(), grids.levels.end()), grids.levels.end());
  return grids;
}

}  // namespace

std::vector<int> FindParents(const Outlines& outlines, unsigned threads) {
  const std::size_t count = outlines.closed.size();
  std::vector<int> parent(count, -1);
  const Ranked ranked = RankClosed(outlines, threads);
  if (ranked.byRank.empty()) return parent;
  const Grids grids = GridOf(ranked, threads);
  const Box& all = ranked.all;

  // Each slice of contours searches with outlines of its own: only its
  // own parents are written.
  const auto search = [&](std::size_t begin, std::size_t end) {
    // The points of small outlines are kept for the last few thousand
    // written only: the probes come in space order, so the outlines they
    // test come round again soon or never, and keeping them all would hold
    // every part's outline at once. Banded outlines are kept for good.
    constexpr std::size_t kSmallKept = 4096;
    constexpr std::uint32_t kNoSlot = 0xFFFFFFFF;
    struct Kept {
      std::uint32_t rank = 0;
      std::vector<ContourPoint> points;
      Bands bands;
      bool banded = false;
    };
    std::vector<std::uint32_t> slotOf(ranked.byRank.size(), kNoSlot);
    std::vector<Kept> kept;
    std::vector<std::uint32_t> smallKept;  // slots of small outlines, oldest written at `oldest`
    std::size_t oldest = 0;
    const auto keep = [&](std::uint32_t r) -> const Kept& {
      if (slotOf[r] != kNoSlot) return kept[slotOf[r]];
      std::vector<ContourPoint> points;
      outlines.points(ranked.byRank[r], points);
      std::uint32_t slot = 0;
      if (points.size() >= kBandedFrom || smallKept.size() < kSmallKept) {
        slot = static_cast<std::uint32_t>(kept.size());
        kept.emplace_back();
        if (points.size() < kBandedFrom) smallKept.push_back(slot);
      } else {
        slot = smallKept[oldest];
        oldest = (oldest + 1) % kSmallKept;
        slotOf[kept[slot].rank] = kNoSlot;
      }
      Kept& k = kept[slot];
      k.rank = r;
      k.points = std::move(points);
      k.banded = k.points.size() >= kBandedFrom;
      if (k.banded) k.bands = MakeBands(k.points.data(), k.points.size(), ranked.boxes[r]);
      slotOf[r] = slot;
      return k;
    };
    // Per level, the probe's cell from its first rank above the contour's
    // own: a cell lists its boxes by rank, so the levels merged lazily give
    // the candidates smallest first, and the search ends at the first that
    // holds the probe, however many larger ones lie around it.
    struct Cursor {
      std::vector<Cell>::const_iterator at, end;
    };
    std::vector<Cursor> cursors;
    std::vector<std::vector<Cell>::const_iterator> hints(grids.levels.size(), grids.cells.cbegin());
    for (std::size_t c = begin; c < end; ++c) {
      if (outlines.count[c] == 0) continue;
      const ContourPoint probe = outlines.probe[c];
      if (!all.Holds(probe)) continue;
      const std::uint32_t above = ranked.rank[c];  // only larger closed contours hold a closed one
      const std::uint32_t from = above == Ranked::kNoRank ? 0 : above + 1;
      cursors.clear();
      for (std::size_t l = 0; l < grids.levels.size(); ++l) {
        const int level = grids.levels[l];
        const double cell = std::ldexp(grids.base, level);
        const Cell key{level, CellIndex(probe.x - all.minX, cell), CellIndex(probe.y - all.minY, cell), from};
        const auto first = LowerBoundNear(grids.cells.cbegin(), grids.cells.cend(), hints[l], key);
        const Cell next{level, key.x, key.y + 1, 0};
        const auto last = LowerBoundNear(first, grids.cells.cend(), first, next);
        hints[l] = first;
        if (first != last) cursors.push_back({first, last});
      }
      while (!cursors.empty()) {
        std::size_t least = 0;
        for (std::size_t k = 1; k < cursors.size(); ++k)
          if (cursors[k].at->rank < cursors[least].at->rank) least = k;
        const std::uint32_t r = cursors[least].at->rank;
        if (++cursors[least].at == cursors[least].end) {
          cursors[least] = cursors.back();
          cursors.pop_back();
        }
        if (!ranked.boxes[r].Holds(probe)) continue;
        const Kept& k = keep(r);
        if (Inside(k.points.data(), k.points.size(), k.banded ? &k.bands : nullptr, probe)) {
          parent[c] = static_cast<int>(ranked.byRank[r]);
          break;
        }
      }
    }
  };
  par::ForSlices(count, par::ThreadsFor(count, threads, kContoursPerSlice),
                 [&](std::size_t begin, std::size_t end, unsigned) { search(begin, end); });
  return parent;
}

}  // namespace dxfcut::contours
