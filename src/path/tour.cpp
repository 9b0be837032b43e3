// SPDX-License-Identifier: MIT
// The cutting order: nearest contour first among those whose inner contours
// are done, then 2-opt and Or-opt moves over neighbour lists that keep every
// contour after the contours inside it.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <utility>

#include "par/slices.h"
#include "path/contour_parts.h"

namespace dxfcut::contours {

namespace {

constexpr std::size_t kNeighbours = 8;
constexpr std::size_t kLongestMove = 3;  // contours an Or-opt move carries
constexpr double kWorthwhile = 1e-9;     // mm of travel a move must save
// Moves shift at most this many contours: on large drawings the long ones
// cost far more than they save.
constexpr std::size_t kLongestShift = 50'000;
// All the improvement may spend, whatever the budget: about a second.
constexpr std::int64_t kMostWork = 10'000'000;
// Making a neighbour list costs as much as weighing this many moves.
constexpr std::int64_t kListCost = 24;

// Contours by the Morton code of their first entry.
std::vector<std::uint32_t> SpaceOrder(const TourInput& input, unsigned threads) {
  std::vector<ContourPoint> firsts(input.closed.size());
  for (std::size_t c = 0; c < firsts.size(); ++c) firsts[c] = input.entries[input.first[c]];
  std::vector<std::uint32_t> order(firsts.size());
  const auto keyed = MortonSorted(firsts, threads);
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = keyed[k].second;
  return order;
}

// The input with contour k being original[k]; each slice of contours copies
// its own entries to where the counts before it put them.
TourInput Renumbered(const TourInput& input, const std::vector<std::uint32_t>& original, unsigned threads) {
  const std::size_t count = original.size();
  TourInput out;
  out.first = std::vector<std::size_t>(count + 1, 0);
  out.closed.resize(count);
  out.parent.resize(count);
  std::vector<std::uint32_t> local(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t c = original[k];
    local[c] = static_cast<std::uint32_t>(k);
    out.first[k + 1] = out.first[k] + (input.first[c + 1] - input.first[c]);
  }
  out.entries.resize(out.first[count]);
  par::ForSlices(count, par::ThreadsFor(count, threads, 1u << 11), [&](std::size_t begin, std::size_t end, unsigned) {
    for (std::size_t k = begin; k < end; ++k) {
      const std::size_t c = original[k];
      std::copy(input.entries.begin() + static_cast<std::ptrdiff_t>(input.first[c]),
                input.entries.begin() + static_cast<std::ptrdiff_t>(input.first[c + 1]),
                out.entries.begin() + static_cast<std::ptrdiff_t>(out.first[k]));
      out.closed[k] = input.closed[c];
      const int parent = input.parent[c];
      out.parent[k] = parent < 0 ? -1 : static_cast<int>(local[static_cast<std::size_t>(parent)]);
    }
  });
  return out;
}

std::vector<Visit> NearestFirst(const TourInput& input, ContourPoint start, unsigned threads) {
  const std::size_t count = input.closed.size();
  const unsigned slices = par::ThreadsFor(count, threads, 1u << 11);
  std::vector<std::uint32_t> owner(input.entries.size());
  par::ForSlices(count, slices, [&](std::size_t begin, std::size_t end, unsigned) {
    for (std::size_t c = begin; c < end; ++c)
      std::fill(owner.begin() + static_cast<std::ptrdiff_t>(input.first[c]),
                owner.begin() + static_cast<std::ptrdiff_t>(input.first[c + 1]), static_cast<std::uint32_t>(c));
  });
  std::vector<std::uint32_t> waiting(count, 0);  // children not yet cut
  for (std::size_t c = 0; c < count; ++c)
    if (input.parent[c] >= 0) ++waiting[static_cast<std::size_t>(input.parent[c])];

  // Built with the contours free at first switched on: switching each
  // entry costs a walk up the tree.
  std::vector<std::uint8_t> freeAtFirst(input.entries.size());
  par::ForSlices(count, slices, [&](std::size_t begin, std::size_t end, unsigned) {
    for (std::size_t c = begin; c < end; ++c)
      std::fill(freeAtFirst.begin() + static_cast<std::ptrdiff_t>(input.first[c]),
                freeAtFirst.begin() + static_cast<std::ptrdiff_t>(input.first[c + 1]),
                waiting[c] == 0 ? std::uint8_t{1} : std::uint8_t{0});
  });
  PointTree tree(input.entries, freeAtFirst, {}, threads);
  std::vector<std::uint8_t>().swap(freeAtFirst);
  const auto switchOn = [&](std::size_t c, bool on) {
    for (std::size_t e = input.first[c]; e < input.first[c + 1]; ++e) tree.SetOn(e, on);
  };

  std::vector<Visit> visits;
  visits.reserve(count);
  ContourPoint tool = start;
  std::size_t at = 0;  // the entry where the tool is, after the first
  std::size_t found = 0;
  while (visits.empty() ? tree.Nearest(tool, found) : tree.NearestFrom(at, found)) {
    const std::size_t c = owner[found];
    const std::size_t entry = found - input.first[c];
    visits.push_back({c, entry});
    switchOn(c, false);
    if (input.parent[c] >= 0) {
      const auto p = static_cast<std::size_t>(input.parent[c]);
      if (--waiting[p] == 0) switchOn(p, true);
    }
    at = input.closed[c] != 0 ? found : input.first[c] + 1 - entry;
    tool = input.entries[at];
  }
  return visits;
}

// Closed contours start at their entry nearest the tool as it comes; the
// travel of the whole order.
double Finish(const TourInput& input, ContourPoint start, std::vector<Visit>& visits) {
  ContourPoint tool = start;
  double travel = 0;
  for (Visit& v : visits) {
    const std::size_t f = input.first[v.contour];
    if (input.closed[v.contour] != 0) {
      double best = std::numeric_limits<double>::infinity();
      for (std::size_t e = f; e < input.first[v.contour + 1]; ++e) {
        const double dx = tool.x - input.entries[e].x;
        const double dy = tool.y - input.entries[e].y;
        const double d = dx * dx + dy * dy;  // as the nearest-first search compares
        if (d < best) {
          best = d;
          v.entry = e - f;
        }
      }
      travel += std::sqrt(best);
      tool = input.entries[f + v.entry];
    } else {
      travel += Distance(tool, input.entries[f + v.entry]);
      tool = input.entries[f + 1 - v.entry];
    }
  }
  return travel;
}

// The order as positions 0..n+1: 0 is the tool's start, 1..n the contours,
// n+1 an end that every exit reaches at no cost. Contours are numbered here
// by their place in the first order, so that neighbours in space are mostly
// neighbours in memory. Each has two end points (equal for a closed one, at
// the entry it was given) and a sense.
class Improver {
 public:
  Improver(const TourInput& input, ContourPoint start, const std::vector<Visit>& visits, unsigned threads)
      : start_(start), threads_(threads) {
    const std::size_t n = visits.size();
    last_ = n;
    order_.resize(n + 2, 0);
    pos_.resize(n);
    sense_.assign(n, 0);
    items_.resize(n);
    std::vector<std::uint32_t> itemOf(input.closed.size(), kNone);
    const unsigned slices = par::ThreadsFor(n, threads, 1u << 11);
    par::ForSlices(n, slices, [&](std::size_t begin, std::size_t end, unsigned) {
      for (std::size_t k = begin; k < end; ++k) itemOf[visits[k].contour] = static_cast<std::uint32_t>(k);
    });
    par::ForSlices(n, slices, [&](std::size_t begin, std::size_t end, unsigned) {
      for (std::size_t k = begin; k < end; ++k) {
        const Visit& v = visits[k];
        Item& item = items_[k];
        const std::size_t f = input.first[v.contour];
        item.contour = static_cast<std::uint32_t>(v.contour);
        item.closed = input.closed[v.contour];
        if (item.closed != 0) {
          item.ends = {input.entries[f + v.entry], input.entries[f + v.entry]};
        } else {
          item.ends = {input.entries[f], input.entries[f + 1]};
          sense_[k] = static_cast<std::uint8_t>(v.entry);
        }
        const int parent = input.parent[v.contour];
        item.parent = parent < 0 ? kNone : itemOf[static_cast<std::size_t>(parent)];
        order_[k + 1] = static_cast<std::uint32_t>(k);
        pos_[k] = static_cast<std::uint32_t>(k + 1);
      }
    });
    // Every contour is visited once.
    nested_ = std::any_of(input.parent.begin(), input.parent.end(), [](int parent) { return parent >= 0; });
    MakeNeighbourTree();
  }

  bool Nested() const { return nested_; }

  // Improving moves until none is left or the work reaches budget; with
  // keepNesting false a contour may pass the contours around it.
  void Run(std::int64_t budget, bool keepNesting) {
    budget_ = budget;
    checks_ = keepNesting && nested_;
    std::deque<std::uint32_t> queue(order_.begin() + 1, order_.begin() + static_cast<std::ptrdiff_t>(last_) + 1);
    std::vector<std::uint8_t> queued(items_.size(), 1);
    while (!queue.empty() && budget_ > 0) {
      const std::uint32_t c = queue.front();
      queue.pop_front();
      queued[c] = 0;
      touched_.clear();
      if (!TwoOpt(c) && !OrOpt(c)) continue;
      for (const std::size_t p : touched_) {
        if (p < 1 || p > last_) continue;
        const std::uint32_t t = order_[p];
        if (queued[t] == 0) {
          queued[t] = 1;
          queue.push_back(t);
        }
      }
    }
  }

  // Each contour that came before some contour inside it moves to just after
  // the last of them.
  void Repair() {
    std::vector<std::uint32_t> waiting(items_.size(), 0);
    for (const Item& item : items_)
      if (item.parent != kNone) ++waiting[item.parent];
    std::vector<std::uint8_t> held(items_.size(), 0);
    std::vector<std::uint32_t> repaired{0};
    for (std::size_t p = 1; p <= last_; ++p) {
      std::uint32_t c = order_[p];
      if (waiting[c] > 0) {
        held[c] = 1;
        continue;
      }
      repaired.push_back(c);
      for (std::uint32_t up = items_[c].parent; up != kNone && --waiting[up] == 0 && held[up] != 0;
           up = items_[up].parent) {
        held[up] = 0;
        repaired.push_back(up);
      }
    }
    repaired.push_back(0);
    order_ = std::move(repaired);
    for (std::size_t p = 1; p <= last_; ++p) pos_[order_[p]] = static_cast<std::uint32_t>(p);
  }

  // Entries of closed contours are left for Finish to choose.
  std::vector<Visit> Visits() const {
    std::vector<Visit> visits;
    visits.reserve(last_);
    for (std::size_t p = 1; p <= last_; ++p) {
      const std::uint32_t c = order_[p];
      visits.push_back({items_[c].contour, items_[c].closed != 0 ? 0 : std::size_t{sense_[c]}});
    }
    return visits;
  }

 private:
  struct Item {
    std::array<ContourPoint, 2> ends;
    std::uint32_t parent;  // item, or kNone
    std::uint32_t contour;
    std::uint8_t closed;
  };

  ContourPoint Entry(std::size_t p) const { return items_[order_[p]].ends[sense_[order_[p]]]; }
  ContourPoint Exit(std::size_t p) const { return p == 0 ? start_ : items_[order_[p]].ends[1 - sense_[order_[p]]]; }
  // Travel from the contour at position a to the one at b.
  double Link(std::size_t a, std::size_t b) const { return b > last_ ? 0.0 : Distance(Exit(a), Entry(b)); }
  std::size_t ParentPos(std::size_t p) const {
    const std::uint32_t parent = items_[order_[p]].parent;
    return parent == kNone ? std::numeric_limits<std::size_t>::max() : pos_[parent];
  }
  // Shifting a contour costs a quarter of weighing a move, as measured.
  bool Charge(std::size_t shifted) {
    const auto cost = static_cast<std::int64_t>(shifted / 4 + 1);
    if (cost > budget_) return false;
    budget_ -= cost;
    return true;
  }

  // End point e of item c is point 2c + e of the neighbour lists; a
  // closed item has only the first. Lists are made when first asked for,
  // so that a budget spent early does not pay for all of them.
  void MakeNeighbourTree() {
    const std::size_t count = items_.size();
    // The tree holds only the points there are, in the order of their
    // numbers, so that ties fall as they would among all 2 * count.
    std::vector<ContourPoint> points;
    std::vector<std::uint32_t> tags;
    points.reserve(2 * count);
    tags.reserve(2 * count);
    treePoint_.reserve(2 * count);
    inTree_.resize(count);
    for (std::size_t c = 0; c < count; ++c) {
      inTree_[c] = static_cast<std::uint32_t>(points.size());
      const int ends = items_[c].closed != 0 ? 1 : 2;
      for (int e = 0; e < ends; ++e) {
        points.push_back(items_[c].ends[static_cast<std::size_t>(e)]);
        tags.push_back(static_cast<std::uint32_t>(c));
        treePoint_.push_back(static_cast<std::uint32_t>(2 * c + static_cast<std::size_t>(e)));
      }
    }
    tree_ = std::make_unique<PointTree>(points, true, tags, threads_);
    // Written only as lists are made: most never are on a large drawing.
    neighbours_ = std::make_unique_for_overwrite<std::uint32_t[]>(2 * count * kNeighbours);
    listed_.assign(2 * count, 0);
  }

  // The neighbour list of item c's end point that is its entry or exit.
  const std::uint32_t* NeighboursOf(std::uint32_t c, bool exit) {
    std::size_t end = sense_[c];
    if (exit) end = 1 - end;
    if (items_[c].closed != 0) end = 0;
    const std::size_t point = 2 * std::size_t{c} + end;
    std::uint32_t* list = neighbours_.get() + point * kNeighbours;
    if (listed_[point] == 0) {
      listed_[point] = 1;
      tree_->NeighboursOf(inTree_[c] + end, kNeighbours, found_);
      for (std::uint32_t& q : found_) q = treePoint_[q];
      std::fill(std::copy(found_.begin(), found_.end(), list), list + kNeighbours, kNone);
      budget_ -= kListCost;
    }
    return list;
  }
  // Whether neighbour point q is the entry (or exit) of its item now.
  bool IsEntry(std::uint32_t q) const { return items_[q / 2].closed != 0 || q % 2 == sense_[q / 2]; }
  bool IsExit(std::uint32_t q) const { return items_[q / 2].closed != 0 || q % 2 != sense_[q / 2]; }
  ContourPoint PointOf(std::uint32_t q) const { return items_[q / 2].ends[q % 2]; }

  // Reverses positions i+1..j when that shortens the travel.
  bool TryReverse(std::size_t i, std::size_t j) {
    if (j <= i || j > last_ || j - i > kLongestShift) return false;
    --budget_;
    const double before = Link(i, i + 1) + Link(j, j + 1);
    const double after = Distance(Exit(i), Exit(j)) + (j + 1 > last_ ? 0.0 : Distance(Entry(i + 1), Entry(j + 1)));
    if (before - after <= kWorthwhile) return false;
    if (checks_) {
      if (!Charge(j - i)) return false;
      // A contour and one around it both in the span would swap.
      for (std::size_t p = i + 1; p <= j; ++p)
        if (ParentPos(p) <= j) return false;
    }
    if (!Charge(j - i)) return false;
    std::reverse(order_.begin() + static_cast<std::ptrdiff_t>(i + 1),
                 order_.begin() + static_cast<std::ptrdiff_t>(j + 1));
    for (std::size_t p = i + 1; p <= j; ++p) {
      pos_[order_[p]] = static_cast<std::uint32_t>(p);
      sense_[order_[p]] ^= 1;
    }
    touched_.insert(touched_.end(), {i, i + 1, j, j + 1});
    return true;
  }

  bool TwoOpt(std::uint32_t c) {
    const std::size_t a = pos_[c];
    // New link from c's exit to another exit.
    const double out = Link(a, a + 1);
    const std::uint32_t* list = NeighboursOf(c, true);
    for (std::size_t k = 0; k < kNeighbours && list[k] != kNone; ++k) {
      const std::uint32_t q = list[k];
      if (Distance(Exit(a), PointOf(q)) >= out) break;
      if (!IsExit(q)) continue;
      const std::size_t b = pos_[q / 2];
      if (TryReverse(std::min(a, b), std::max(a, b))) return true;
    }
    // New link from c's entry to another entry.
    const double in = Link(a - 1, a);
    list = NeighboursOf(c, false);
    for (std::size_t k = 0; k < kNeighbours && list[k] != kNone; ++k) {
      const std::uint32_t q = list[k];
      if (Distance(Entry(a), PointOf(q)) >= in) break;
      if (!IsEntry(q)) continue;
      const std::size_t b = pos_[q / 2];
      if (TryReverse(std::min(a, b) - 1, std::max(a, b) - 1)) return true;
    }
    return false;
  }

  // Moves positions s..e to just after position p, reversed or not, when
  // that shortens the travel; removed is what taking them out saves.
  bool TryMove(std::size_t s, std::size_t e, std::size_t p, bool reversed, double removed) {
    if ((p + 1 >= s && p <= e) || p > last_) return false;
    --budget_;
    const ContourPoint first = reversed ? Exit(e) : Entry(s);
    const ContourPoint final = reversed ? Entry(s) : Exit(e);
    const double added =
        Distance(Exit(p), first) + (p + 1 > last_ ? 0.0 : Distance(final, Entry(p + 1))) - Link(p, p + 1);
    if (removed - added <= kWorthwhile) return false;
    const std::size_t lo = std::min(s, p + 1);
    const std::size_t hi = std::max(e, p);
    if (hi - lo > kLongestShift) return false;
    if (checks_) {
      if (!Charge(hi - lo)) return false;
      if (reversed)
        for (std::size_t k = s; k <= e; ++k)
          if (ParentPos(k) <= e) return false;
      if (p > e) {
        // The contours passed come before the moved ones now.
        for (std::size_t k = s; k <= e; ++k) {
          const std::size_t pp = ParentPos(k);
          if (pp > e && pp <= p) return false;
        }
      } else {
        for (std::size_t k = p + 1; k < s; ++k) {
          const std::size_t pp = ParentPos(k);
          if (pp >= s && pp <= e) return false;
        }
      }
    }
    if (!Charge(hi - lo)) return false;
    const auto at = [&](std::size_t k) { return order_.begin() + static_cast<std::ptrdiff_t>(k); };
    std::size_t blockLo = 0;
    if (p > e) {
      std::rotate(at(s), at(e + 1), at(p + 1));
      blockLo = p - (e - s);
    } else {
      std::rotate(at(p + 1), at(s), at(e + 1));
      blockLo = p + 1;
    }
    const std::size_t blockHi = blockLo + (e - s);
    if (reversed) {
      std::reverse(at(blockLo), at(blockHi + 1));
      for (std::size_t k = blockLo; k <= blockHi; ++k) sense_[order_[k]] ^= 1;
    }
    for (std::size_t k = lo; k <= hi; ++k) pos_[order_[k]] = static_cast<std::uint32_t>(k);
    touched_.insert(touched_.end(), {s - 1, s, e, e + 1, p, p + 1, blockLo - 1, blockLo, blockHi, blockHi + 1});
    return true;
  }

  bool OrOpt(std::uint32_t c) {
    const std::size_t a = pos_[c];
    for (std::size_t length = 1; length <= kLongestMove; ++length) {
      for (int side = 0; side < (length == 1 ? 1 : 2); ++side) {
        const std::size_t s = side == 0 ? a : a + 1 - std::min(a, length);
        const std::size_t e = s + length - 1;
        if (s < 1 || e > last_) continue;
        const double removed =
            Link(s - 1, s) + Link(e, e + 1) - (e + 1 > last_ ? 0.0 : Distance(Exit(s - 1), Entry(e + 1)));
        if (removed <= kWorthwhile) continue;
        for (int end = 0; end < 2; ++end) {
          const ContourPoint from = end == 0 ? Entry(s) : Exit(e);
          const std::uint32_t* list = NeighboursOf(order_[end == 0 ? s : e], end == 1);
          for (std::size_t k = 0; k < kNeighbours && list[k] != kNone; ++k) {
            const std::uint32_t q = list[k];
            if (Distance(from, PointOf(q)) >= removed) break;
            const std::size_t b = pos_[q / 2];
            if (b >= s && b <= e) continue;
            for (const std::size_t p : {b, b - 1})
              for (const bool reversed : {false, true})
                if (TryMove(s, e, p, reversed, removed)) return true;
          }
        }
      }
    }
    return false;
  }

  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  ContourPoint start_;
  unsigned threads_ = 1;
  std::int64_t budget_ = 0;
  bool checks_ = false;  // keep every contour after those inside it
  bool nested_ = false;  // some contour lies inside another
  std::size_t last_ = 0;
  std::vector<Item> items_;
  std::vector<std::uint32_t> order_;       // item by position
  std::vector<std::uint32_t> pos_;         // position by item
  std::vector<std::uint8_t> sense_;        // by item: entry is ends[sense]
  std::unique_ptr<PointTree> tree_;        // of the end points
  std::vector<std::uint32_t> inTree_;      // by item: its first end point's number in tree_
  std::vector<std::uint32_t> treePoint_;   // by point of tree_: its end point
  std::unique_ptr<std::uint32_t[]> neighbours_;  // kNeighbours per end point, kNone after the last
  std::vector<std::uint8_t> listed_;             // by end point: neighbours_ made
  std::vector<std::uint32_t> found_;
  std::vector<std::size_t> touched_;  // positions whose links a move changed
};

}  // namespace

std::vector<Visit> PlanTour(TourInput input, ContourPoint start, int budget, unsigned threads) {
  // Worked on a copy in space-filling order: the tool moves locally, and so
  // then does every look-up.
  const std::vector<std::uint32_t> original = SpaceOrder(input, threads);
  const TourInput local = Renumbered(input, original, threads);
  input = {};
  std::vector<Visit> visits = NearestFirst(local, start, threads);
  const double nearestTravel = Finish(local, start, visits);
  if (budget > 0 && visits.size() >= 3 && visits.size() == local.closed.size()) {
    Improver improver(local, start, visits, threads);
    const std::int64_t work = std::min(std::int64_t{budget} * static_cast<std::int64_t>(visits.size()), kMostWork);
    if (improver.Nested()) {
      // Contours inside others would block most long moves: first improve
      // freely, then put each contour back after those inside it, then polish.
      improver.Run(work / 4 * 3, false);
      improver.Repair();
      improver.Run(work / 4, true);
    } else {
      improver.Run(work, true);
    }
    std::vector<Visit> improved = improver.Visits();
    if (Finish(local, start, improved) < nearestTravel) visits = std::move(improved);
  }
  for (Visit& v : visits) v.contour = original[v.contour];
  return visits;
}

}  // namespace dxfcut::contours
