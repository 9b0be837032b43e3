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

// In-place partition, the elements take() holds for first. Without a branch
// on take(): the swap is harmless when it fails, both elements then belong
// behind out.
template <typename T, typename Take>
T* Partition(T* first, T* last, Take take) {
  T* out = first;
  for (T* p = first; p != last; ++p) {
    const bool taken = take(*p);
    std::swap(*p, *out);
    out += taken ? 1 : 0;
  }
  return out;
}

// std::nth_element by one coordinate. A large range is first narrowed to
// the part between two quantiles of a sample around kth, in branchless
// passes: std::nth_element mispredicts a branch on about every other element
// and took most of the index build.
template <typename T, double T::*Coord>
void Select(T* first, T* kth, T* last) {
  while (last - first > 256) {
    const auto n = static_cast<std::size_t>(last - first);
    const std::size_t samples = n > 8192 ? 255 : 63;
    const std::size_t slack = n > 8192 ? 24 : 10;
    double sample[255];
    for (std::size_t i = 0; i < samples; ++i) sample[i] = first[(2 * i + 1) * n / (2 * samples)].*Coord;
    std::sort(sample, sample + samples);
    const std::size_t rank = static_cast<std::size_t>(kth - first) * samples / n;
    const double low = sample[rank > slack ? rank - slack : 0];
    const double high = sample[std::min(rank + slack, samples - 1)];
    // Each step keeps kth's element inside [lo, hi), with nothing before lo
    // greater and nothing from hi on smaller than anything inside.
    T* lo = first;
    T* hi = last;
    T* const below = Partition(first, last, [low](const T& t) { return t.*Coord < low; });
    if (kth < below) {
      hi = below;
    } else {
      T* const upTo = Partition(below, last, [high](const T& t) { return t.*Coord <= high; });
      if (kth < upTo) {
        lo = below;
        hi = upTo;
      } else {
        lo = upTo;
      }
    }
    first = lo;
    last = hi;
    // An unlucky sample or many equal values: leave the rest to the library.
    if (static_cast<std::size_t>(hi - lo) * 4 > n * 3) break;
  }
  std::nth_element(first, kth, last, [](const T& a, const T& b) { return a.*Coord < b.*Coord; });
}

}  // namespace

EndpointIndex::EndpointIndex(const Drawing& drawing) {
  const std::size_t count = drawing.main.size();
  // Two keys per entity and kDead must fit the key type.
  if (count >= kDead / 2 - 1) {
    usable_ = false;
    return;
  }
  points_.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    const Entity& e = drawing[drawing.main[i]];
    const Key start = static_cast<Key>(2 * i);
    if (std::isfinite(e.x0) && std::isfinite(e.y0)) points_.push_back({e.x0, e.y0, start, kNone});
    if (std::isfinite(e.x1) && std::isfinite(e.y1)) points_.push_back({e.x1, e.y1, start + 1, kNone});
  }
  const auto n = static_cast<std::uint32_t>(points_.size());
  if (n == 0) return;

  // All leaves at one depth, each holding at most kLeafSize points.
  while ((std::uint64_t{n} + (std::uint64_t{1} << leafDepth_) - 1) >> leafDepth_ > kLeafSize) ++leafDepth_;
  nodes_.resize((std::size_t{2} << leafDepth_) - 1);
  Box all{points_[0].x, points_[0].x, points_[0].y, points_[0].y};
  for (const Point& pt : points_) {
    all.minX = std::min(all.minX, pt.x);
    all.maxX = std::max(all.maxX, pt.x);
    all.minY = std::min(all.minY, pt.y);
    all.maxY = std::max(all.maxY, pt.y);
  }
  Build(0, 0, n, 0, all);

  // Link each endpoint to its entity's other one.
  std::vector<std::uint32_t> firstSlot(count, kNone);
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

void EndpointIndex::Build(std::size_t node, std::uint32_t lo, std::uint32_t hi, int depth, const Box& spread) {
  Node& here = nodes_[node];
  if (depth == leafDepth_) {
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
    here = {box, least};
    return;
  }

  // Split the longer side of the spread (the parent's box cut at the
  // medians), which is only a guide: each box is computed from its points.
  const std::uint32_t mid = Middle(lo, hi);
  Box left = spread;
  Box right = spread;
  Point* const first = points_.data() + lo;
  Point* const middle = points_.data() + mid;
  Point* const last = points_.data() + hi;
  if (spread.maxX - spread.minX >= spread.maxY - spread.minY) {
    Select<Point, &Point::x>(first, middle, last);
    left.maxX = right.minX = middle->x;
  } else {
    Select<Point, &Point::y>(first, middle, last);
    left.maxY = right.minY = middle->y;
  }
  Build(2 * node + 1, lo, mid, depth + 1, left);
  Build(2 * node + 2, mid, hi, depth + 1, right);
  const Node& a = nodes_[2 * node + 1];
  const Node& b = nodes_[2 * node + 2];
  here.box = {std::min(a.box.minX, b.box.minX), std::max(a.box.maxX, b.box.maxX), std::min(a.box.minY, b.box.minY),
              std::max(a.box.maxY, b.box.maxY)};
  here.minKey = std::min(a.minKey, b.minKey);
}

bool EndpointIndex::Nearest(double toolX, double toolY, double limit, double near, std::uint32_t hint,
                            Found& found) const {
  // From a tool position that is not finite every distance is NaN or
  // infinite, so the scan finds nothing either.
  if (points_.empty() || !std::isfinite(toolX) || !std::isfinite(toolY)) return false;
  // Key 0 stands for "none yet": no key is below it, so only a distance
  // strictly under the limit is taken, as the scan takes it.
  Query query{toolX, toolY, near, {0, kNone, kNone, limit, false}, kDead};
  const auto n = static_cast<std::uint32_t>(points_.size());
  if (hint >= n) {
    Search(0, 0, n, 0, query);
  } else {
    // Start in the hint's leaf, then take in the sibling of every node on
    // the way up: the whole tree is covered, nearest parts first.
    struct Step {
      std::size_t node;
      std::uint32_t lo, hi;
    };
    Step path[64];
    std::size_t node = 0;
    std::uint32_t lo = 0;
    std::uint32_t hi = n;
    for (int depth = 0; depth < leafDepth_; ++depth) {
      const std::uint32_t mid = Middle(lo, hi);
      if (hint < mid) {
        path[depth] = {2 * node + 2, mid, hi};
        node = 2 * node + 1;
        hi = mid;
      } else {
        path[depth] = {2 * node + 1, lo, mid};
        node = 2 * node + 2;
        lo = mid;
      }
    }
    Search(node, lo, hi, leafDepth_, query);
    for (int depth = leafDepth_ - 1; depth >= 0; --depth) {
      Search(path[depth].node, path[depth].lo, path[depth].hi, depth + 1, query);
    }
  }
  if (query.best.slot == kNone) return false;
  found = query.best;
  found.partner = points_[found.slot].partner;
  found.earlierNear = query.nearKey < found.key;
  return true;
}

void EndpointIndex::Search(std::size_t node, std::uint32_t lo, std::uint32_t hi, int depth, Query& query) const {
  const Node& here = nodes_[node];
  if (here.minKey == kDead) return;
  const double bound = LowerBound(here.box, query.toolX, query.toolY);
  Found& best = query.best;
  // A box at the best distance may still hold a tie that comes earlier.
  const bool forBest = bound < best.distance || (bound == best.distance && here.minKey < best.key);
  const bool forNear = bound < query.near && here.minKey < query.nearKey;
  if (!forBest && !forNear) return;
  if (depth == leafDepth_) {
    ScanLeaf(lo, hi, query);
    return;
  }
  const std::uint32_t mid = Middle(lo, hi);
  const std::size_t left = 2 * node + 1;
  const std::size_t right = left + 1;
  if (LowerBound(nodes_[right].box, query.toolX, query.toolY) < LowerBound(nodes_[left].box, query.toolX, query.toolY)) {
    Search(right, mid, hi, depth + 1, query);
    Search(left, lo, mid, depth + 1, query);
  } else {
    Search(left, lo, mid, depth + 1, query);
    Search(right, mid, hi, depth + 1, query);
  }
}

void EndpointIndex::ScanLeaf(std::uint32_t lo, std::uint32_t hi, Query& query) const {
  // Distances first, then their least, without a branch per point: which
  // point is nearest is a coin toss the branch predictor loses.
  double distance[kLeafSize];  // no leaf holds more
  const std::uint32_t count = hi - lo;
  const Point* const pts = points_.data() + lo;
  double least = std::numeric_limits<double>::infinity();
  for (std::uint32_t i = 0; i < count; ++i) {
    const double d = Manhattan(query.toolX, query.toolY, pts[i].x, pts[i].y);  // NaN for a removed point
    distance[i] = d;
    least = d < least ? d : least;
  }
  Found& best = query.best;
  if (least <= best.distance) {
    // The least key at that distance; the best so far wins a tie by key.
    Key key = kDead;
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (distance[i] == least && pts[i].key < key) {
        key = pts[i].key;
        at = i;
      }
    }
    if (least < best.distance || key < best.key) {
      best = {key, lo + at, kNone, least, false};
    }
  }
  if (least < query.near) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (distance[i] < query.near && pts[i].key < query.nearKey) query.nearKey = pts[i].key;
    }
  }
}

void EndpointIndex::RemoveEntity(std::uint32_t slot) {
  const std::uint32_t partner = points_[slot].partner;
  RemoveSlot(slot);
  if (partner != kNone) RemoveSlot(partner);
}

void EndpointIndex::RemoveSlot(std::uint32_t slot) {
  Point& pt = points_[slot];
  const Key removed = pt.key;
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
  // Only the least key of a leaf is seen above it.
  if (nodes_[node].minKey != removed) return;
  Key least = kDead;
  for (std::uint32_t p = lo; p < hi; ++p) least = std::min(least, points_[p].key);
  nodes_[node].minKey = least;
  for (int depth = leafDepth_ - 1; depth >= 0; --depth) {
    const std::size_t parent = path[depth];
    const Key updated = std::min(nodes_[2 * parent + 1].minKey, nodes_[2 * parent + 2].minKey);
    if (nodes_[parent].minKey == updated) break;
    nodes_[parent].minKey = updated;
  }
}

std::size_t EndpointIndex::Bytes() const {
  return points_.capacity() * sizeof(Point) +
         nodes_.capacity() * sizeof(Node);
}

}  // namespace dxfcut
