// SPDX-License-Identifier: MIT
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "par/slices.h"
#include "path/contour_parts.h"

namespace dxfcut::contours {

namespace {

// Build stops splitting at this many slots, so a range of 8 is one leaf and a range of 9 is split
// again.
constexpr std::uint32_t kLeafSize = 8;

// The cast rounds to the nearest float, which may land above v; one step down then keeps the box
// edge at or below the point. 0.1 becomes a float slightly above 0.1, so Down takes the float
// below it, while Up keeps it as it is.
float Down(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}

float Up(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

// Squared distance from p to the nearest place in the box, 0 inside it. No point in the box can be
// nearer, so the searches skip a node on this figure alone. For p = (5, 3) and a box from 0 to 2
// both ways: dx = 3, dy = 1, result 10.
template <typename Box>
inline double BoxDistance2(const Box& box, ContourPoint p) {
  double dx = 0, dy = 0;
  if (p.x < static_cast<double>(box.minX))
    dx = static_cast<double>(box.minX) - p.x;
  else if (p.x > static_cast<double>(box.maxX))
    dx = p.x - static_cast<double>(box.maxX);
  if (p.y < static_cast<double>(box.minY))
    dy = static_cast<double>(box.minY) - p.y;
  else if (p.y > static_cast<double>(box.maxY))
    dy = p.y - static_cast<double>(box.maxY);
  return dx * dx + dy * dy;
}

// Whether the ball around p of squared radius r2 lies inside the box, with a
// margin for the outward rounding of the box and of the Morton codes.
template <typename Box>
bool BallInside(const Box& box, ContourPoint p, double r2) {
  const double r = std::sqrt(r2);
  const double big = std::max({std::abs(static_cast<double>(box.minX)), std::abs(static_cast<double>(box.maxX)),
                               std::abs(static_cast<double>(box.minY)), std::abs(static_cast<double>(box.maxY))});
  // The margin grows with the coordinates, as float rounding does: with edges up to 1000 it is
  // about 0.001. Too large a margin only makes a search climb further; too small a one could end
  // it before a nearer point is seen.
  const double m = r + big * 0x1p-20;
  return p.x - m >= static_cast<double>(box.minX) && p.x + m <= static_cast<double>(box.maxX) &&
         p.y - m >= static_cast<double>(box.minY) && p.y + m <= static_cast<double>(box.maxY);
}

// Left squared, as are the box distances and bounds it is compared with; only BallInside needs the
// root.
double Distance2(ContourPoint a, ContourPoint b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

// Sorts by key from the lowest digit up, each pass stable, so entries of equal key stay in the
// order they came in. The comparison sort orders equal keys by their second member instead; both
// agree when the entries come in with that member ascending, as MortonSorted passes them.
void SortByKey(std::vector<std::pair<std::uint64_t, std::uint32_t>>& keyed, unsigned threads) {
  // Below this a comparison sort is quicker than four counting passes.
  constexpr std::size_t kRadixFrom = 4096;
  if (keyed.size() < kRadixFrom) {
    std::sort(keyed.begin(), keyed.end());
    return;
  }
  // Digits of 11 bits: 2048 places to write to in each pass stay in cache,
  // where 65536 missed at nearly every entry; only the key's bits in use
  // are passed over.
  constexpr int kDigitBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  constexpr std::uint64_t kMask = kBuckets - 1;
  const std::size_t n = keyed.size();
  // Each slice counts and places its own entries, after those of the slices
  // before it in every bucket: the order is that of one slice.
  const unsigned slices = par::ThreadsFor(n, threads, 1u << 13);
  // One place per slice, so the slices share no variable while they run; the results are joined
  // afterwards.
  std::vector<std::uint64_t> usedBy(slices, 0);
  par::ForSlices(n, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    std::uint64_t used = 0;
    for (std::size_t i = begin; i < end; ++i) used |= keyed[i].first;
    usedBy[slice] = used;
  });
  std::uint64_t used = 0;
  for (const std::uint64_t u : usedBy) used |= u;
  // Rounded up to whole digits: keys using 40 bits give (40 + 10) / 11 = 4 passes. If all keys are
  // 0 there are no digits, and the entries stay as they are.
  const int digits = (static_cast<int>(std::bit_width(used)) + kDigitBits - 1) / kDigitBits;
  const std::size_t row = static_cast<std::size_t>(digits) * kBuckets;
  std::vector<std::uint32_t> counts(slices * row, 0);  // slice s, digit d, bucket b
  const auto countDigits = [&](int from, int to) {
    par::ForSlices(n, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
      std::uint32_t* count = counts.data() + slice * row;
      for (std::size_t i = begin; i < end; ++i)
        for (int d = from; d < to; ++d) ++count[d * kBuckets + ((keyed[i].first >> (kDigitBits * d)) & kMask)];
    });
  };
  // Every digit at once; with several slices a slice's entries change after
  // each pass, so the later digits are counted again before theirs.
  countDigits(0, digits);
  // How many entries hold a digit value does not depend on their order, so these totals stay valid
  // through all passes, unlike the counts per slice.
  std::vector<std::uint32_t> total(row, 0);
  for (unsigned slice = 0; slice < slices; ++slice)
    for (std::size_t b = 0; b < row; ++b) total[b] += counts[slice * row + b];
  std::vector<std::pair<std::uint64_t, std::uint32_t>> other(n);
  // True while counts still match the entries each slice now holds. A skipped digit moves nothing
  // and so leaves it unchanged.
  bool counted = true;
  for (int d = 0; d < digits; ++d) {
    // A digit all entries share leaves the order as it is.
    if (total[d * kBuckets + ((keyed.front().first >> (kDigitBits * d)) & kMask)] == n) continue;
    if (!counted) {
      // Only this digit's row is cleared, in each slice, as countDigits adds to what is there.
      for (unsigned slice = 0; slice < slices; ++slice)
        std::fill_n(counts.begin() + static_cast<std::ptrdiff_t>(slice * row + d * kBuckets), kBuckets, 0u);
      countDigits(d, d + 1);
    }
    counted = slices == 1;
    std::uint32_t at = 0;
    // Turns counts into first places to write to, bucket by bucket and within a bucket slice by
    // slice. If two slices count 3 and 2 in bucket 0, then 4 and 1 in bucket 1, they start at 0
    // and 3, then at 5 and 9. Swapping the two loops would break the sort.
    for (std::size_t b = 0; b < kBuckets; ++b)
      for (unsigned slice = 0; slice < slices; ++slice) {
        std::uint32_t& count = counts[slice * row + d * kBuckets + b];
        const std::uint32_t c = count;
        count = at;
        at += c;
      }
    // Each slice has to cover the same entries here as when it was counted; then its places
    // overlap no other slice's, and no locking is needed.
    par::ForSlices(n, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
      std::uint32_t* count = counts.data() + slice * row + d * kBuckets;
      for (std::size_t i = begin; i < end; ++i) {
        const auto& entry = keyed[i];
        other[count[(entry.first >> (kDigitBits * d)) & kMask]++] = entry;
      }
    });
    // The next pass reads keyed, so the new order goes there and the old buffer is written over.
    // After the last pass the result is already in the caller's vector.
    keyed.swap(other);
  }
}

std::vector<std::pair<std::uint64_t, std::uint32_t>> MortonSorted(const std::vector<ContourPoint>& points,
                                                                  unsigned threads) {
  // Starts inside out, with minimum above maximum, so that the first finite point sets all four
  // edges and a slice without any leaves the joined span unchanged.
  struct Span {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
  };
  const unsigned slices = par::ThreadsFor(points.size(), threads, 1u << 13);
  std::vector<Span> spans(slices);
  par::ForSlices(points.size(), slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    Span span;
    for (std::size_t i = begin; i < end; ++i) {
      const ContourPoint p = points[i];
      // One infinite or NaN coordinate would spoil the scale for all the points, so such points do
      // not count towards the span.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      span = {std::min(span.minX, p.x), std::min(span.minY, p.y), std::max(span.maxX, p.x), std::max(span.maxY, p.y)};
    }
    spans[slice] = span;
  });
  Span all;
  for (const Span& span : spans)
    all = {std::min(all.minX, span.minX), std::min(all.minY, span.minY), std::max(all.maxX, span.maxX),
           std::max(all.maxY, span.maxY)};
  const double minX = all.minX, minY = all.minY;
  constexpr double kTop = 1048575.0;  // 20 bits a coordinate
  // One scale for both axes, from the longer side, keeps the cells of the grid square. A span of
  // 100 by 50 gives 10485.75, so x reaches 1048575 and y about half that. The tiny third value
  // prevents a division by zero when all points coincide.
  const double scale = kTop / std::max({all.maxX - minX, all.maxY - minY, 1e-300});
  // Moves bit i of v to bit 2i, leaving gaps for the other coordinate's bits: 5 (binary 101)
  // becomes 17 (binary 10001). Each step halves the size of the groups moved apart.
  const auto spread = [](std::uint64_t v) {
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
    v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
    v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
    v = (v | (v << 2)) & 0x3333333333333333ull;
    v = (v | (v << 1)) & 0x5555555555555555ull;
    return v;
  };
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(points.size());
  par::ForSlices(points.size(), slices, [&](std::size_t begin, std::size_t end, unsigned) {
    for (std::size_t i = begin; i < end; ++i) {
      const ContourPoint p = points[i];
      // A point that is not finite keeps key 0 and sorts to the front. It still gets an entry, so
      // each index occurs exactly once in the result, which the tree's slot tables rely on.
      std::uint64_t key = 0;
      if (std::isfinite(p.x) && std::isfinite(p.y)) {
        // The clamp keeps rounding from pushing a coordinate past 20 bits, where it would spill
        // beyond the 40 bits of the key.
        const auto qx = static_cast<std::uint64_t>(std::clamp((p.x - minX) * scale, 0.0, kTop));
        const auto qy = static_cast<std::uint64_t>(std::clamp((p.y - minY) * scale, 0.0, kTop));
        // x takes the even bits and y the odd ones: qx = 3 and qy = 1 give 5 | 2 = 7.
        key = spread(qx) | (spread(qy) << 1);
      }
      keyed[i] = {key, static_cast<std::uint32_t>(i)};
    }
  });
  SortByKey(keyed, threads);
  return keyed;
}

PointTree::PointTree(const std::vector<ContourPoint>& points, bool allOn, const std::vector<std::uint32_t>& tags,
                     unsigned threads)
    : PointTree(points, std::vector<std::uint8_t>(points.size(), allOn ? 1 : 0), tags, threads) {}

// on needs an entry for each point; tags needs one too, or may be empty. From here on a slot is a
// place in Morton order and an id is an index into points: slots_, on_ and leaf_ go by slot, slot_
// leads from id to slot.
PointTree::PointTree(const std::vector<ContourPoint>& points, const std::vector<std::uint8_t>& on,
                     const std::vector<std::uint32_t>& tags, unsigned threads)
    : slots_(points.size()), on_(points.size()), slot_(points.size()), leaf_(points.size()) {
  // Points in Morton order, split where the codes part: no partitioning,
  // and each node's points lie close together.
  const std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed = MortonSorted(points, threads);
  // The codes in slot order, needed only while building, for Split to search.
  std::vector<std::uint64_t> keys(keyed.size());
  par::ForSlices(keyed.size(), par::ThreadsFor(keyed.size(), threads, 1u << 13),
                 [&](std::size_t begin, std::size_t end, unsigned) {
                   for (std::size_t s = begin; s < end; ++s) {
                     const std::uint32_t id = keyed[s].second;
                     // Without tags all slots get tag 0, and NeighboursOf, which passes over slots
                     // of the asking point's tag, then finds nothing.
                     slots_[s] = {points[id], id, tags.empty() ? 0u : tags[id]};
                     // The ids are a permutation of the indices, so slices writing here never meet
                     // at one element.
                     slot_[id] = static_cast<std::uint32_t>(s);
                     on_[s] = on[id] != 0 ? 1 : 0;
                     keys[s] = keyed[s].first;
                   }
                 });
  nodes_.reserve(2 * (points.size() / kLeafSize + 1));
  if (points.empty()) return;
  const auto count = static_cast<std::uint32_t>(points.size());
  const unsigned slices = par::ThreadsFor(count, threads, 1u << 13);
  if (slices == 1) {
    // The root counts as a cell since no point lies outside it.
    Build(nodes_, keys, 0, count, kNone, true);
    return;
  }
  // The top levels split as Build splits them, into subtrees a few per
  // thread, built on their own and then put in place, renumbered: the
  // nodes are those one Build makes, in its order.
  struct Subtree {
    // Slots lo to hi with nodes numbered from 0; offset is where the first of them ends up in
    // nodes_.
    std::uint32_t lo, hi;
    bool cell;
    std::vector<Node> nodes;
    std::uint32_t offset = 0;
  };
  std::vector<Subtree> subtrees;
  // With 100000 points and 4 slices, ranges of up to 6250 slots become subtrees. The floor of 9
  // means that a range split here has at least 10 slots, so Build would have split it too and the
  // tree comes out the same.
  const std::uint32_t least = std::max<std::uint32_t>(count / (4 * slices), kLeafSize + 1);
  const auto plan = [&](auto&& self, std::uint32_t lo, std::uint32_t hi, bool cell) -> void {
    if (hi - lo <= least) {
      subtrees.push_back({lo, hi, cell, {}});
      return;
    }
    bool halves = false;
    const std::uint32_t mid = Split(keys, lo, hi, halves);
    self(self, lo, mid, halves);
    self(self, mid, hi, halves);
  };
  plan(plan, 0, count, true);
  // Subtrees cover separate slot ranges, so Build can fill leaf_ for them in parallel. The indices
  // it writes there are local to the subtree until the last loop adds the offset.
  par::ForSlices(subtrees.size(), slices, [&](std::size_t begin, std::size_t end, unsigned) {
    for (std::size_t k = begin; k < end; ++k) {
      Subtree& subtree = subtrees[k];
      Build(subtree.nodes, keys, subtree.lo, subtree.hi, kNone, subtree.cell);
    }
  });
  std::size_t next = 0;
  // Walks the same splits as plan, left before right, so next meets the subtrees in the order they
  // were pushed. Changing the order or the limit in one of the two means changing the other.
  const auto assemble = [&](auto&& self, std::uint32_t lo, std::uint32_t hi, std::uint32_t parent,
                            bool cell) -> std::uint32_t {
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    if (hi - lo <= least) {
      Subtree& subtree = subtrees[next++];
      subtree.offset = index;
      for (Node node : subtree.nodes) {
        // The subtree's root gets the real parent, the others shift by index: local parent 2 in a
        // subtree placed at 40 becomes 42. In an inner node, marked by b == kNone, a is the right
        // child and shifts as well; in a leaf a and b are slots and must not.
        node.parent = node.parent == kNone ? parent : node.parent + index;
        if (node.b == kNone) node.a += index;
        nodes_.push_back(node);
      }
      std::vector<Node>().swap(subtree.nodes);
      return index;
    }
    bool halves = false;
    const std::uint32_t mid = Split(keys, lo, hi, halves);
    // Takes up the index before the children are added, so the left child always follows at index
    // + 1 and needs no field of its own.
    nodes_.push_back({0, 0, 0, 0, parent, lo, hi, 0, 0});
    self(self, lo, mid, index, halves);
    const std::uint32_t right = self(self, mid, hi, index, halves);
    // References are taken only after both calls, as the calls append to nodes_ and may move its
    // storage.
    const Node& l = nodes_[index + 1];
    const Node& r = nodes_[right];
    Node& node = nodes_[index];
    node = {std::min(l.minX, r.minX),
            std::min(l.minY, r.minY),
            std::max(l.maxX, r.maxX),
            std::max(l.maxY, r.maxY),
            parent,
            right,
            kNone,
            static_cast<std::uint8_t>(l.on | r.on),
            cell ? std::uint8_t{1} : std::uint8_t{0}};
    return index;
  };
  assemble(assemble, 0, count, kNone, true);
  // Has to follow assemble, which sets the offsets.
  par::ForSlices(subtrees.size(), slices, [&](std::size_t begin, std::size_t end, unsigned) {
    for (std::size_t k = begin; k < end; ++k)
      for (std::uint32_t s = subtrees[k].lo; s < subtrees[k].hi; ++s) leaf_[s] += subtrees[k].offset;
  });
}

// Needs sorted keys and at least two slots; both halves are then non-empty. For codes 4, 5, 6, 7
// the first and last differ in 3, whose top bit is 2, so the split falls before 6. cell is false
// for equal codes: halves by count may overlap, so a point of one can lie in the box of the other.
std::uint32_t PointTree::Split(const std::vector<std::uint64_t>& keys, std::uint32_t lo, std::uint32_t hi, bool& cell) {
  // Split where the highest bit of the codes changes: the two halves of a
  // quadrant. Equal codes are halved by count.
  std::uint32_t mid = lo + (hi - lo) / 2;
  const std::uint64_t differ = keys[lo] ^ keys[hi - 1];
  cell = differ != 0;
  if (differ != 0) {
    const std::uint64_t bit = std::uint64_t{1} << (63 - std::countl_zero(differ));
    mid = static_cast<std::uint32_t>(
        std::partition_point(keys.begin() + lo, keys.begin() + hi, [bit](std::uint64_t k) { return (k & bit) == 0; }) -
        keys.begin());
  }
  return mid;
}

// Appends the subtree for slots lo to hi in preorder and returns its root's index within nodes. A
// leaf keeps its slot range in a and b; an inner node has its right child in a and kNone in b.
std::uint32_t PointTree::Build(std::vector<Node>& nodes, const std::vector<std::uint64_t>& keys, std::uint32_t lo,
                               std::uint32_t hi, std::uint32_t parent, bool cell) {
  const auto index = static_cast<std::uint32_t>(nodes.size());
  nodes.push_back({0, 0, 0, 0, parent, lo, hi, 0, cell ? std::uint8_t{1} : std::uint8_t{0}});
  if (hi - lo <= kLeafSize) {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    std::uint32_t on = 0;
    for (std::uint32_t s = lo; s < hi; ++s) {
      on += on_[s];
      const ContourPoint p = slots_[s].p;
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
      leaf_[s] = index;
    }
    Node& node = nodes[index];
    node.on = on != 0 ? 1 : 0;
    // The box is gathered in doubles and rounded outwards once at the end, so it still holds the
    // leaf's points as floats. Parents take the minimum and maximum of these floats and need no
    // rounding.
    node.minX = Down(minX);
    node.minY = Down(minY);
    node.maxX = Up(maxX);
    node.maxY = Up(maxY);
    return index;
  }
  bool halves = false;
  const std::uint32_t mid = Split(keys, lo, hi, halves);
  Build(nodes, keys, lo, mid, index, halves);
  const std::uint32_t right = Build(nodes, keys, mid, hi, index, halves);
  // Safe to refer to only now: the calls above may have moved the storage of nodes.
  const Node& l = nodes[index + 1];
  const Node& r = nodes[right];
  Node& node = nodes[index];
  node.minX = std::min(l.minX, r.minX);
  node.minY = std::min(l.minY, r.minY);
  node.maxX = std::max(l.maxX, r.maxX);
  node.maxY = std::max(l.maxY, r.maxY);
  node.on = static_cast<std::uint8_t>(l.on | r.on);
  node.a = right;
  node.b = kNone;
  return index;
}

std::vector<std::uint32_t> PointTree::TreeOrder() const {
  std::vector<std::uint32_t> order(slots_.size());
  for (std::size_t s = 0; s < slots_.size(); ++s) order[s] = slots_[s].id;
  return order;
}

void PointTree::SetOn(std::size_t point, bool on) {
  const std::uint32_t slot = slot_[point];
  // Without a change no node's flag can change either.
  if ((on_[slot] != 0) == on) return;
  on_[slot] = on ? 1 : 0;
  // A node is on while a point below it is: the walk up ends at the first
  // node that stays as it was, mostly a level or two up, as the points
  // switched together lie together.
  std::uint32_t n = leaf_[slot];
  if (on) {
    // An ancestor of a node that is on is on already, so the climb may stop there.
    for (; n != kNone && nodes_[n].on == 0; n = nodes_[n].parent) nodes_[n].on = 1;
    return;
  }
  // The leaf goes off only when its last slot does; likewise an inner node goes off only when both
  // its children, n + 1 and a, are off.
  for (std::uint32_t s = nodes_[n].a; s < nodes_[n].b; ++s)
    if (on_[s] != 0) return;
  nodes_[n].on = 0;
  for (n = nodes_[n].parent; n != kNone; n = nodes_[n].parent) {
    if (nodes_[n + 1].on != 0 || nodes_[nodes_[n].a].on != 0) return;
    nodes_[n].on = 0;
  }
}

// Improves best and bestId with the points that are on below root. Both carry over from earlier
// calls, so NearestFrom can search one subtree after another under an ever tighter bound.
void PointTree::Descend(std::uint32_t root, ContourPoint to, double& best, std::uint32_t& bestId) const {
  // Each step takes one entry and puts back at most two, so the depth grows by at most one a
  // level. Levels are limited by the 40 code bits and then the halvings of a 32-bit count, well
  // within 256.
  std::uint32_t stack[256];
  std::size_t depth = 0;
  stack[depth++] = root;
  while (depth > 0) {
    const std::uint32_t index = stack[--depth];
    const Node& node = nodes_[index];
    // A box exactly at the best distance is still opened, as it may hold an equally near point
    // with a lower id, which wins the tie.
    if (node.on == 0 || BoxDistance2(node, to) > best) continue;
    if (node.b != kNone) {
      for (std::uint32_t s = node.a; s < node.b; ++s) {
        if (on_[s] == 0) continue;
        const double d = Distance2(slots_[s].p, to);
        if (d < best || (d == best && slots_[s].id < bestId)) {
          best = d;
          bestId = slots_[s].id;
        }
      }
      continue;
    }
    const std::uint32_t left = index + 1;
    const std::uint32_t right = node.a;
    // The nearer child is pushed last and so taken first; what it finds often rules out the other.
    const bool leftFirst = BoxDistance2(nodes_[left], to) <= BoxDistance2(nodes_[right], to);
    stack[depth++] = leftFirst ? right : left;
    stack[depth++] = leftFirst ? left : right;
  }
}

// found means something only when this returns true.
bool PointTree::Nearest(ContourPoint to, std::size_t& found) const {
  if (nodes_.empty() || nodes_[0].on == 0) return false;
  double best = std::numeric_limits<double>::infinity();
  std::uint32_t bestId = kNone;
  Descend(0, to, best, bestId);
  found = bestId;
  return bestId != kNone;
}

// Gives what Nearest gives for the point's position, but starts at its leaf. The point itself
// takes part while it is on, at distance 0.
bool PointTree::NearestFrom(std::size_t point, std::size_t& found) const {
  if (nodes_.empty() || nodes_[0].on == 0) return false;
  const std::uint32_t from = slot_[point];
  const ContourPoint to = slots_[from].p;
  double best = std::numeric_limits<double>::infinity();
  std::uint32_t bestId = kNone;
  // Upwards from the point's leaf, as in NeighboursOf; the tool is mostly
  // near what it cut last, so the search mostly ends a few levels up.
  std::uint32_t below = leaf_[from];
  Descend(below, to, best, bestId);
  for (std::uint32_t up = nodes_[below].parent; up != kNone; below = up, up = nodes_[up].parent) {
    // All points in below have been searched. If the ball up to the best one fits inside its box,
    // nothing elsewhere can be nearer. Halves of equal codes are passed over, as their boxes do
    // not shut out other points.
    if (nodes_[below].cell != 0 && bestId != kNone && BallInside(nodes_[below], to, best)) break;
    // The other child of up: the right one if below is the left, which sits at up + 1, and
    // otherwise the left.
    Descend(below == up + 1 ? nodes_[up].a : up + 1, to, best, bestId);
  }
  found = bestId;
  return bestId != kNone;
}

// Fills found with up to k ids, nearest first and lower id first on a tie, from points that are on
// and have another tag. It may hold fewer than k.
void PointTree::NeighboursOf(std::size_t point, std::size_t k, std::vector<std::uint32_t>& found) const {
  found.clear();
  // The arrays below have a fixed size, so a larger k is cut down to it.
  k = std::min(k, kMostNeighbours);
  if (k == 0) return;
  const std::uint32_t from = slot_[point];
  const ContourPoint to = slots_[from].p;
  const std::uint32_t tag = slots_[from].tag;
  double bestD[kMostNeighbours];
  std::uint32_t bestId[kMostNeighbours];
  std::size_t have = 0;
  // Infinite until k are found, so no subtree is ruled out by distance too early.
  const auto bound = [&] { return have < k ? std::numeric_limits<double>::infinity() : bestD[have - 1]; };
  const auto scan = [&](const Node& leaf) {
    for (std::uint32_t s = leaf.a; s < leaf.b; ++s) {
      if (on_[s] == 0 || slots_[s].tag == tag) continue;
      const double d = Distance2(slots_[s].p, to);
      const std::uint32_t id = slots_[s].id;
      if (have == k && !(d < bestD[k - 1] || (d == bestD[k - 1] && id < bestId[k - 1]))) continue;
      // Insertion into a sorted list: a new entry takes a free place or that of the last, then
      // moves forward past the worse ones. With k = 3 and distances 1, 4, 9, a new 2 drops the 9
      // and gives 1, 2, 4.
      std::size_t at = have < k ? have++ : k - 1;
      for (; at > 0 && (d < bestD[at - 1] || (d == bestD[at - 1] && id < bestId[at - 1])); --at) {
        bestD[at] = bestD[at - 1];
        bestId[at] = bestId[at - 1];
      }
      bestD[at] = d;
      bestId[at] = id;
    }
  };
  // From the point's own leaf upwards: each ancestor's other child is
  // searched, most of them cut off by the bound at once.
  std::uint32_t stack[256];
  std::uint32_t below = leaf_[from];
  scan(nodes_[below]);
  for (std::uint32_t up = nodes_[below].parent; up != kNone; below = up, up = nodes_[up].parent) {
    // Every point outside a node's cell lies outside its box.
    if (nodes_[below].cell != 0 && have == k && BallInside(nodes_[below], to, bestD[k - 1])) break;
    std::size_t depth = 0;
    stack[depth++] = below == up + 1 ? nodes_[up].a : up + 1;
    while (depth > 0) {
      const std::uint32_t index = stack[--depth];
      const Node& node = nodes_[index];
      if (node.on == 0 || BoxDistance2(node, to) > bound()) continue;
      if (node.b != kNone) {
        scan(node);
        continue;
      }
      const std::uint32_t left = index + 1;
      const std::uint32_t right = node.a;
      const bool leftFirst = BoxDistance2(nodes_[left], to) <= BoxDistance2(nodes_[right], to);
      stack[depth++] = leftFirst ? right : left;
      stack[depth++] = leftFirst ? left : right;
    }
  }
  found.assign(bestId, bestId + have);
}

}  // namespace dxfcut::contours
