// The cutting order: nearest contour first among those whose inner contours
// are done, then 2-opt and Or-opt moves over neighbour lists that keep every
// contour after the contours inside it.
#include <algorithm>
#include <array>
#include <deque>
#include <limits>

#include "path/contour_parts.h"

namespace dxfcut::contours {

namespace {

constexpr std::size_t kNeighbours = 8;
constexpr std::size_t kLongestMove = 3;  // contours an Or-opt move carries
constexpr double kWorthwhile = 1e-9;     // mm of travel a move must save

std::vector<Visit> NearestFirst(const TourInput& input, PathPoint start) {
  const std::size_t count = input.closed.size();
  std::vector<std::uint32_t> owner(input.entries.size());
  for (std::size_t c = 0; c < count; ++c)
    for (std::size_t e = input.first[c]; e < input.first[c + 1]; ++e) owner[e] = static_cast<std::uint32_t>(c);
  std::vector<std::uint32_t> waiting(count, 0);  // children not yet cut
  for (std::size_t c = 0; c < count; ++c)
    if (input.parent[c] >= 0) ++waiting[static_cast<std::size_t>(input.parent[c])];

  PointTree tree(input.entries, false);
  const auto switchOn = [&](std::size_t c, bool on) {
    for (std::size_t e = input.first[c]; e < input.first[c + 1]; ++e) tree.SetOn(e, on);
  };
  for (std::size_t c = 0; c < count; ++c)
    if (waiting[c] == 0) switchOn(c, true);

  std::vector<Visit> visits;
  visits.reserve(count);
  PathPoint tool = start;
  std::size_t found = 0;
  while (tree.Nearest(tool, found)) {
    const std::size_t c = owner[found];
    const std::size_t entry = found - input.first[c];
    visits.push_back({c, entry});
    switchOn(c, false);
    if (input.parent[c] >= 0) {
      const auto p = static_cast<std::size_t>(input.parent[c]);
      if (--waiting[p] == 0) switchOn(p, true);
    }
    tool = input.closed[c] != 0 ? input.entries[found] : input.entries[input.first[c] + 1 - entry];
  }
  return visits;
}

// The order as positions 0..n+1: 0 is the tool's start, 1..n the contours,
// n+1 an end that every exit reaches at no cost. Each contour has two end
// points (equal for a closed one, at its chosen entry) and a sense.
class Improver {
 public:
  Improver(const TourInput& input, PathPoint start, const std::vector<Visit>& visits, std::int64_t budget)
      : input_(input), start_(start), budget_(budget) {
    const std::size_t n = visits.size();
    order_.assign(n + 2, 0);
    pos_.assign(input.closed.size(), 0);
    ends_.resize(input.closed.size());
    sense_.assign(input.closed.size(), 0);
    for (std::size_t k = 0; k < n; ++k) {
      const Visit& v = visits[k];
      order_[k + 1] = static_cast<std::uint32_t>(v.contour);
      pos_[v.contour] = k + 1;
      const std::size_t f = input.first[v.contour];
      if (input.closed[v.contour] != 0) {
        ends_[v.contour] = {input.entries[f + v.entry], input.entries[f + v.entry]};
      } else {
        ends_[v.contour] = {input.entries[f], input.entries[f + 1]};
        sense_[v.contour] = static_cast<std::uint8_t>(v.entry);
      }
    }
    last_ = n;
    MakeNeighbours();
  }

  void Run() {
    std::deque<std::uint32_t> queue(order_.begin() + 1, order_.begin() + static_cast<std::ptrdiff_t>(last_) + 1);
    std::vector<std::uint8_t> queued(pos_.size(), 1);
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

  std::vector<Visit> Visits() const {
    std::vector<Visit> visits;
    for (std::size_t p = 1; p <= last_; ++p) visits.push_back({order_[p], sense_[order_[p]]});
    return visits;
  }

 private:
  PathPoint Entry(std::size_t p) const { return ends_[order_[p]][sense_[order_[p]]]; }
  PathPoint Exit(std::size_t p) const { return p == 0 ? start_ : ends_[order_[p]][1 - sense_[order_[p]]]; }
  // Travel from the contour at position a to the one at b.
  double Link(std::size_t a, std::size_t b) const { return b > last_ ? 0.0 : Distance(Exit(a), Entry(b)); }
  std::size_t ParentPos(std::size_t p) const {
    const int parent = input_.parent[order_[p]];
    return parent < 0 ? std::numeric_limits<std::size_t>::max() : pos_[static_cast<std::size_t>(parent)];
  }

  // End point e of contour c is point 2c + e of the neighbour lists.
  void MakeNeighbours() {
    const std::size_t count = pos_.size();
    std::vector<PathPoint> points(2 * count);
    std::vector<std::uint32_t> owner(2 * count);
    for (std::size_t c = 0; c < count; ++c) {
      points[2 * c] = ends_[c][0];
      points[2 * c + 1] = ends_[c][1];
      owner[2 * c] = owner[2 * c + 1] = static_cast<std::uint32_t>(c);
    }
    PointTree tree(points, true);
    for (std::size_t c = 0; c < count; ++c)
      if (input_.closed[c] != 0) tree.SetOn(2 * c + 1, false);
    neighbours_.assign(2 * count * kNeighbours, kNone);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < 2 * count; ++i) {
      if (input_.closed[i / 2] != 0 && i % 2 == 1) continue;
      tree.NearestK(points[i], kNeighbours, owner, owner[i], found);
      std::copy(found.begin(), found.end(), neighbours_.begin() + static_cast<std::ptrdiff_t>(i * kNeighbours));
    }
    budget_ -= static_cast<std::int64_t>(count);
  }

  // The neighbour list of contour c's end point that is its entry or exit.
  const std::uint32_t* NeighboursOf(std::uint32_t c, bool exit) const {
    std::size_t end = sense_[c];
    if (exit) end = 1 - end;
    if (input_.closed[c] != 0) end = 0;
    return neighbours_.data() + (2 * std::size_t{c} + end) * kNeighbours;
  }
  // Whether neighbour point q is the entry (or exit) of its contour now.
  bool IsEntry(std::uint32_t q) const { return input_.closed[q / 2] != 0 || q % 2 == sense_[q / 2]; }
  bool IsExit(std::uint32_t q) const { return input_.closed[q / 2] != 0 || q % 2 != sense_[q / 2]; }
  PathPoint PointOf(std::uint32_t q) const { return ends_[q / 2][q % 2]; }

  // Reversing positions i+1..j: gain, or a negative value when not allowed.
  bool TryReverse(std::size_t i, std::size_t j) {
    if (j <= i || j > last_) return false;
    --budget_;
    const double before = Link(i, i + 1) + Link(j, j + 1);
    const double after = Distance(Exit(i), Exit(j)) + (j + 1 > last_ ? 0.0 : Distance(Entry(i + 1), Entry(j + 1)));
    if (before - after <= kWorthwhile) return false;
    const auto span = static_cast<std::int64_t>(j - i);
    if (span > budget_) return false;
    budget_ -= span;
    // A contour and one around it both in the span would swap.
    for (std::size_t p = i + 1; p <= j; ++p)
      if (ParentPos(p) <= j) return false;
    budget_ -= span;
    std::reverse(order_.begin() + static_cast<std::ptrdiff_t>(i + 1),
                 order_.begin() + static_cast<std::ptrdiff_t>(j + 1));
    for (std::size_t p = i + 1; p <= j; ++p) {
      pos_[order_[p]] = p;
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

  // Moving positions s..e to just after position p, reversed or not.
  bool TryMove(std::size_t s, std::size_t e, std::size_t p, bool reversed, double removed) {
    if ((p + 1 >= s && p <= e) || p > last_) return false;
    --budget_;
    const PathPoint first = reversed ? Exit(e) : Entry(s);
    const PathPoint final = reversed ? Entry(s) : Exit(e);
    const double added =
        Distance(Exit(p), first) + (p + 1 > last_ ? 0.0 : Distance(final, Entry(p + 1))) - Link(p, p + 1);
    if (removed - added <= kWorthwhile) return false;
    const std::size_t lo = std::min(s, p + 1);
    const std::size_t hi = std::max(e, p);
    const auto span = static_cast<std::int64_t>(hi - lo + 1);
    if (span > budget_) return false;
    budget_ -= span;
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
    budget_ -= span;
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
    for (std::size_t k = lo; k <= hi; ++k) pos_[order_[k]] = k;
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
          const PathPoint from = end == 0 ? Entry(s) : Exit(e);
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

  const TourInput& input_;
  PathPoint start_;
  std::int64_t budget_;
  std::size_t last_ = 0;
  std::vector<std::uint32_t> order_;            // contour by position
  std::vector<std::size_t> pos_;                // position by contour
  std::vector<std::array<PathPoint, 2>> ends_;  // by contour
  std::vector<std::uint8_t> sense_;             // by contour: entry is ends_[c][sense_[c]]
  std::vector<std::uint32_t> neighbours_;       // kNeighbours per end point
  std::vector<std::size_t> touched_;            // positions whose links a move changed
};

}  // namespace

std::vector<Visit> PlanTour(const TourInput& input, PathPoint start, int budget) {
  std::vector<Visit> visits = NearestFirst(input, start);
  if (budget > 0 && visits.size() > 2 && visits.size() == input.closed.size()) {
    Improver improver(input, start, visits,
                      static_cast<std::int64_t>(budget) * static_cast<std::int64_t>(visits.size()));
    improver.Run();
    visits = improver.Visits();
  }
  // Each closed contour starts at its entry nearest the tool as it comes.
  PathPoint tool = start;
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
      tool = input.entries[f + v.entry];
    } else {
      tool = input.entries[f + 1 - v.entry];
    }
  }
  return visits;
}

}  // namespace dxfcut::contours
