#include <algorithm>
#include <limits>
#include <utility>

#include "path/contour_parts.h"

namespace dxfcut::contours {

namespace {

constexpr std::uint32_t kLeafSize = 8;

double BoxDistance2(double minX, double minY, double maxX, double maxY, PathPoint p) {
  const double dx = std::max({minX - p.x, 0.0, p.x - maxX});
  const double dy = std::max({minY - p.y, 0.0, p.y - maxY});
  return dx * dx + dy * dy;
}

double Distance2(PathPoint a, PathPoint b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

PointTree::PointTree(const std::vector<PathPoint>& points, bool allOn)
    : ids_(points.size()), slot_(points.size()), leaf_(points.size()), on_(points.size(), allOn ? 1 : 0) {
  for (std::size_t i = 0; i < ids_.size(); ++i) ids_[i] = static_cast<std::uint32_t>(i);
  points_ = points;  // placed in slot order after the build
  nodes_.reserve(2 * (points.size() / kLeafSize + 1));
  if (!points.empty()) Build(0, static_cast<std::uint32_t>(points.size()), kLeaf);
  for (std::size_t s = 0; s < ids_.size(); ++s) {
    points_[s] = points[ids_[s]];
    slot_[ids_[s]] = static_cast<std::uint32_t>(s);
  }
  if (!allOn)
    for (Node& node : nodes_) node.on = 0;
}

std::uint32_t PointTree::Build(std::uint32_t lo, std::uint32_t hi, std::uint32_t parent) {
  const auto index = static_cast<std::uint32_t>(nodes_.size());
  Node node{};
  node.minX = node.minY = std::numeric_limits<double>::infinity();
  node.maxX = node.maxY = -std::numeric_limits<double>::infinity();
  for (std::uint32_t s = lo; s < hi; ++s) {
    const PathPoint p = points_[ids_[s]];
    node.minX = std::min(node.minX, p.x);
    node.minY = std::min(node.minY, p.y);
    node.maxX = std::max(node.maxX, p.x);
    node.maxY = std::max(node.maxY, p.y);
  }
  node.lo = lo;
  node.hi = hi;
  node.left = node.right = kLeaf;
  node.parent = parent;
  node.on = hi - lo;
  nodes_.push_back(node);
  if (hi - lo <= kLeafSize) {
    for (std::uint32_t s = lo; s < hi; ++s) leaf_[s] = index;
    return index;
  }
  const bool alongX = node.maxX - node.minX >= node.maxY - node.minY;
  const std::uint32_t mid = lo + (hi - lo) / 2;
  // Ties by number keep the order strict and the layout reproducible.
  std::nth_element(ids_.begin() + lo, ids_.begin() + mid, ids_.begin() + hi, [&](std::uint32_t a, std::uint32_t b) {
    const double ka = alongX ? points_[a].x : points_[a].y;
    const double kb = alongX ? points_[b].x : points_[b].y;
    return ka < kb || (ka == kb && a < b);
  });
  const std::uint32_t left = Build(lo, mid, index);
  const std::uint32_t right = Build(mid, hi, index);
  nodes_[index].left = left;
  nodes_[index].right = right;
  return index;
}

void PointTree::SetOn(std::size_t point, bool on) {
  const std::uint32_t slot = slot_[point];
  if ((on_[slot] != 0) == on) return;
  on_[slot] = on ? 1 : 0;
  for (std::uint32_t n = leaf_[slot]; n != kLeaf; n = nodes_[n].parent) {
    if (on)
      ++nodes_[n].on;
    else
      --nodes_[n].on;
  }
}

bool PointTree::Nearest(PathPoint to, std::size_t& found) const {
  if (nodes_.empty() || nodes_[0].on == 0) return false;
  double best = std::numeric_limits<double>::infinity();
  std::uint32_t bestId = kLeaf;
  std::uint32_t stack[128];
  std::size_t depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const Node& node = nodes_[stack[--depth]];
    if (node.on == 0 || BoxDistance2(node.minX, node.minY, node.maxX, node.maxY, to) > best) continue;
    if (node.left == kLeaf) {
      for (std::uint32_t s = node.lo; s < node.hi; ++s) {
        if (on_[s] == 0) continue;
        const double d = Distance2(points_[s], to);
        if (d < best || (d == best && ids_[s] < bestId)) {
          best = d;
          bestId = ids_[s];
        }
      }
      continue;
    }
    const Node& l = nodes_[node.left];
    const Node& r = nodes_[node.right];
    const bool leftFirst =
        BoxDistance2(l.minX, l.minY, l.maxX, l.maxY, to) <= BoxDistance2(r.minX, r.minY, r.maxX, r.maxY, to);
    stack[depth++] = leftFirst ? node.right : node.left;
    stack[depth++] = leftFirst ? node.left : node.right;
  }
  found = bestId;
  return bestId != kLeaf;
}

void PointTree::NearestK(PathPoint to, std::size_t k, const std::vector<std::uint32_t>& owner, std::uint32_t skipOwner,
                         std::vector<std::size_t>& found) const {
  found.clear();
  if (nodes_.empty() || k == 0) return;
  std::vector<std::pair<double, std::uint32_t>> best;  // sorted, at most k
  best.reserve(k + 1);
  const auto bound = [&] { return best.size() < k ? std::numeric_limits<double>::infinity() : best.back().first; };
  std::uint32_t stack[128];
  std::size_t depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const Node& node = nodes_[stack[--depth]];
    if (node.on == 0 || BoxDistance2(node.minX, node.minY, node.maxX, node.maxY, to) > bound()) continue;
    if (node.left == kLeaf) {
      for (std::uint32_t s = node.lo; s < node.hi; ++s) {
        if (on_[s] == 0 || owner[ids_[s]] == skipOwner) continue;
        const std::pair<double, std::uint32_t> entry{Distance2(points_[s], to), ids_[s]};
        if (best.size() == k && !(entry < best.back())) continue;
        best.insert(std::upper_bound(best.begin(), best.end(), entry), entry);
        if (best.size() > k) best.pop_back();
      }
      continue;
    }
    const Node& l = nodes_[node.left];
    const Node& r = nodes_[node.right];
    const bool leftFirst =
        BoxDistance2(l.minX, l.minY, l.maxX, l.maxY, to) <= BoxDistance2(r.minX, r.minY, r.maxX, r.maxY, to);
    stack[depth++] = leftFirst ? node.right : node.left;
    stack[depth++] = leftFirst ? node.left : node.right;
  }
  for (const auto& entry : best) found.push_back(entry.second);
}

}  // namespace dxfcut::contours
