#include "path/endpoint_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "path/builder.h"

namespace dxfcut {

namespace {

// Small leaves keep the tree's own memory well under the points'.
constexpr std::uint32_t kLeafSize = 32;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr EndpointIndex::Key kDead = std::numeric_limits<EndpointIndex::Key>::max();

// A bound that never exceeds the distance Manhattan() computes to any point
// in the box. Rounding is monotone: minX <= x and tool < minX give
// fl(minX - tool) <= fl(x - tool) = fl(|tool - x|), and the sum of two
// smaller terms rounds no higher.
double LowerBound(const auto& box, double toolX, double toolY) {
  const double dx = toolX < box.minX ? box.minX - toolX : (toolX > box.maxX ? toolX - box.maxX : 0.0);
  const double dy = toolY < box.minY ? box.minY - toolY : (toolY > box.maxY ? toolY - box.maxY : 0.0);
  return dx + dy;
}

std::uint32_t Middle(std::uint32_t lo, std::uint32_t hi) { return lo + (hi - lo) / 2; }

}  // namespace

EndpointIndex::EndpointIndex(const ConversionState& state) {
  std::size_t count = 0;
  for (const Line* e = state.mainFirst; e != nullptr; e = e->next) ++count;
  // Two keys per entity and kDead must fit the key type.
  if (count >= kDead / 2) {
    usable_ = false;
    return;
  }
  entities_.reserve(count);
  std::size_t finite = 0;
  for (Line* e = state.mainFirst; e != nullptr; e = e->next) {
    entities_.push_back(e);
    if (e->used) continue;
    if (std::isfinite(e->x0) && std::isfinite(e->y0)) ++finite;
    if (std::isfinite(e->x1) && std::isfinite(e->y1)) ++finite;
  }
  points_.reserve(finite);
  for (std::size_t i = 0; i < entities_.size(); ++i) {
    const Line& e = *entities_[i];
    if (e.used) continue;
    const Key start = static_cast<Key>(2 * i);
    if (std::isfinite(e.x0) && std::isfinite(e.y0)) points_.push_back({e.x0, e.y0, start, kNone});
    if (std::isfinite(e.x1) && std::isfinite(e.y1)) points_.push_back({e.x1, e.y1, start + 1, kNone});
  }
  const auto n = static_cast<std::uint32_t>(points_.size());
  if (n == 0) return;

  // All leaves at one depth, each holding at most kLeafSize points.
  while ((std::uint64_t{n} + (std::uint64_t{1} << leafDepth_) - 1) >> leafDepth_ > kLeafSize) ++leafDepth_;
  const std::size_t nodes = (std::size_t{2} << leafDepth_) - 1;
  boxes_.resize(nodes);
  minKey_.resize(nodes);
  Build(0, 0, n, 0);

  // Link each endpoint to its entity's other one.
  std::vector<std::uint32_t> firstSlot(entities_.size(), kNone);
  for (std::uint32_t slot = 0; slot < n; ++slot) {
    std::uint32_t& other = firstSlot[points_[slot].key >> 1];
    if (other == kNone) {
      other = slot;
    } else {
      points_[slot].partner = other;
      points_[other].partner = slot;
    }
  }
}

void EndpointIndex::Build(std::size_t node, std::uint32_t lo, std::uint32_t hi, int depth) {
  Box box{points_[lo].x, points_[lo].x, points_[lo].y, points_[lo].y};
  Key least = kDead;
  for (std::uint32_t p = lo; p < hi; ++p) {
    const Point& pt = points_[p];
    box.minX = std::min(box.minX, pt.x);
    box.maxX = std::max(box.maxX, pt.x);
    box.minY = std::min(box.minY, pt.y);
    box.maxY = std::max(box.maxY, pt.y);
    least = std::min(least, pt.key);
  }
  boxes_[node] = box;
  minKey_[node] = least;
  if (depth == leafDepth_) return;

  const std::uint32_t mid = Middle(lo, hi);
  const bool alongX = box.maxX - box.minX >= box.maxY - box.minY;
  std::nth_element(points_.begin() + lo, points_.begin() + mid, points_.begin() + hi,
                   [alongX](const Point& a, const Point& b) { return alongX ? a.x < b.x : a.y < b.y; });
  Build(2 * node + 1, lo, mid, depth + 1);
  Build(2 * node + 2, mid, hi, depth + 1);
}

bool EndpointIndex::Nearest(double toolX, double toolY, double limit, Found& found) const {
  // From a tool position that is not finite every distance is NaN or
  // infinite, so the scan finds nothing either.
  if (points_.empty() || !std::isfinite(toolX) || !std::isfinite(toolY)) return false;
  // Key 0 stands for "none yet": no key is below it, so only a distance
  // strictly under the limit is taken, as the scan takes it.
  Found best{0, kNone, limit};
  Search(0, 0, static_cast<std::uint32_t>(points_.size()), 0, toolX, toolY, best);
  if (best.slot == kNone) return false;
  found = best;
  return true;
}

void EndpointIndex::Search(std::size_t node, std::uint32_t lo, std::uint32_t hi, int depth, double toolX,
                           double toolY, Found& best) const {
  if (minKey_[node] == kDead) return;
  const double bound = LowerBound(boxes_[node], toolX, toolY);
  // A box at the best distance may still hold a tie that comes earlier.
  if (bound > best.distance || (bound == best.distance && minKey_[node] >= best.key)) return;
  if (depth == leafDepth_) {
    for (std::uint32_t p = lo; p < hi; ++p) {
      const Point& pt = points_[p];
      const double d = Manhattan(toolX, toolY, pt.x, pt.y);  // NaN for a removed point
      if (d < best.distance || (d == best.distance && pt.key < best.key)) best = {pt.key, p, d};
    }
    return;
  }
  const std::uint32_t mid = Middle(lo, hi);
  const std::size_t left = 2 * node + 1;
  const std::size_t right = left + 1;
  if (LowerBound(boxes_[right], toolX, toolY) < LowerBound(boxes_[left], toolX, toolY)) {
    Search(right, mid, hi, depth + 1, toolX, toolY, best);
    Search(left, lo, mid, depth + 1, toolX, toolY, best);
  } else {
    Search(left, lo, mid, depth + 1, toolX, toolY, best);
    Search(right, mid, hi, depth + 1, toolX, toolY, best);
  }
}

bool EndpointIndex::AnyBefore(double toolX, double toolY, double limit, Key key) const {
  if (points_.empty() || !std::isfinite(toolX) || !std::isfinite(toolY)) return false;
  return SearchBefore(0, 0, static_cast<std::uint32_t>(points_.size()), 0, toolX, toolY, limit, key);
}

bool EndpointIndex::SearchBefore(std::size_t node, std::uint32_t lo, std::uint32_t hi, int depth, double toolX,
                                 double toolY, double limit, Key key) const {
  if (minKey_[node] >= key || !(LowerBound(boxes_[node], toolX, toolY) < limit)) return false;
  if (depth == leafDepth_) {
    for (std::uint32_t p = lo; p < hi; ++p) {
      const Point& pt = points_[p];
      if (pt.key < key && Manhattan(toolX, toolY, pt.x, pt.y) < limit) return true;
    }
    return false;
  }
  const std::uint32_t mid = Middle(lo, hi);
  return SearchBefore(2 * node + 1, lo, mid, depth + 1, toolX, toolY, limit, key) ||
         SearchBefore(2 * node + 2, mid, hi, depth + 1, toolX, toolY, limit, key);
}

void EndpointIndex::RemoveEntity(std::uint32_t slot) {
  const std::uint32_t partner = points_[slot].partner;
  RemoveSlot(slot);
  if (partner != kNone) RemoveSlot(partner);
}

void EndpointIndex::RemoveSlot(std::uint32_t slot) {
  Point& pt = points_[slot];
  pt.x = std::numeric_limits<double>::quiet_NaN();
  pt.key = kDead;

  std::size_t path[64];
  std::size_t node = 0;
  std::uint32_t lo = 0;
  std::uint32_t hi = static_cast<std::uint32_t>(points_.size());
  for (int depth = 0; depth < leafDepth_; ++depth) {
    path[depth] = node;
    const std::uint32_t mid = Middle(lo, hi);
    if (slot < mid) {
      node = 2 * node + 1;
      hi = mid;
    } else {
      node = 2 * node + 2;
      lo = mid;
    }
  }
  Key least = kDead;
  for (std::uint32_t p = lo; p < hi; ++p) least = std::min(least, points_[p].key);
  minKey_[node] = least;
  for (int depth = leafDepth_ - 1; depth >= 0; --depth) {
    const std::size_t parent = path[depth];
    const Key updated = std::min(minKey_[2 * parent + 1], minKey_[2 * parent + 2]);
    if (minKey_[parent] == updated) break;
    minKey_[parent] = updated;
  }
}

std::size_t EndpointIndex::Bytes() const {
  return entities_.capacity() * sizeof(Line*) + points_.capacity() * sizeof(Point) +
         boxes_.capacity() * sizeof(Box) + minKey_.capacity() * sizeof(Key);
}

}  // namespace dxfcut
