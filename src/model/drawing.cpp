// SPDX-License-Identifier: MIT
#include "model/drawing.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace dxfcut {

namespace {

// Callers add the row to the kind's table first and pass its index as detail. The head arrives by
// value, so the caller's copy keeps its own kind and detail. The id is the record's position, so
// it holds only while no earlier record is removed.
EntityId Push(Drawing& drawing, Entity head, std::int32_t kind, std::size_t detail) {
  head.kind = kind;
  head.detail = static_cast<std::uint32_t>(detail);
  drawing.entities.push_back(head);
  return static_cast<EntityId>(drawing.entities.size() - 1);
}

}  // namespace

EntityId AddLine(Drawing& drawing, const Entity& head) { return Push(drawing, head, kKindLine, 0); }

EntityId AddArc(Drawing& drawing, const Entity& head, const Arc& arc) {
  drawing.arcs.push_back(arc);
  return Push(drawing, head, kKindArc, drawing.arcs.size() - 1);
}

EntityId AddPolyline(Drawing& drawing, const Entity& head) {
  drawing.polylines.emplace_back();
  return Push(drawing, head, kKindPolyline, drawing.polylines.size() - 1);
}

EntityId AddInsert(Drawing& drawing, const Entity& head, Insert insert) {
  drawing.inserts.push_back(std::move(insert));
  return Push(drawing, head, kKindInsert, drawing.inserts.size() - 1);
}

EntityId AddPath(Drawing& drawing, const Entity& head, PathShape path) {
  return AddPath(drawing, head, path.sourceKind, path.closed, path.segments);
}

EntityId AddPath(Drawing& drawing, const Entity& head, std::int32_t sourceKind, bool closed,
                 std::span<const geom::Segment> segments) {
  const std::less<const geom::Segment*> before;
  // std::less orders pointers even into unrelated arrays, where a plain < is unspecified. With 10
  // segments held, a span starting at the fourth counts as own.
  const geom::Segment* held = drawing.pathSegments.data();
  const bool own = !segments.empty() && !before(segments.data(), held) &&
                   before(segments.data(), held + drawing.pathSegments.size());
  if (own) {
    // The drawing's own segments: copied first, as adding may move them.
    const std::vector<geom::Segment> copy(segments.begin(), segments.end());
    return AddPath(drawing, head, sourceKind, closed, copy);
  }
  // Read before the insert, while the size is still the index the new run will start at.
  const std::size_t first = drawing.pathSegments.size();
  drawing.pathSegments.insert(drawing.pathSegments.end(), segments.begin(), segments.end());
  drawing.paths.push_back({first, static_cast<std::uint32_t>(segments.size()), static_cast<std::int16_t>(sourceKind), closed});
  return Push(drawing, head, kKindPath, drawing.paths.size() - 1);
}

// Splitting a run of 5 at index 20 after 2 segments takes KeepFirstSegments with 2 and this with
// first 22 and count 3.
EntityId AddPathOver(Drawing& drawing, const Entity& head, std::int32_t sourceKind, std::size_t first,
                     std::uint32_t count) {
  drawing.paths.push_back({first, count, static_cast<std::int16_t>(sourceKind), false});
  return Push(drawing, head, kKindPath, drawing.paths.size() - 1);
}

// The minimum means a path never grows here. The cut segments stay in pathSegments, so the first
// index of other runs remains right. The entity must be a path, as detail is used without looking
// at kind.
void KeepFirstSegments(Drawing& drawing, const Entity& entity, std::uint32_t count) {
  PathRun& path = drawing.paths[entity.detail];
  path.count = std::min(path.count, count);
}

std::uint32_t AddBlock(Drawing& drawing) {
  drawing.blocks.emplace_back();
  return static_cast<std::uint32_t>(drawing.blocks.size() - 1);
}

// An empty text counts as a name too, and a later call then changes nothing.
void NameBlockOnce(Drawing& drawing, std::uint32_t block, std::string_view text) {
  Block& named = drawing.blocks[block];
  if (named.name) return;
  named.name.emplace(text);
  // Blocks are named in reading order, so the later of two with one name wins.
  drawing.blockByName.insert_or_assign(*named.name, block);
}

// The pointer leads into drawing.blocks, so adding a block may invalidate it.
const Block* FindBlock(const Drawing& drawing, std::string_view name) {
  const auto found = drawing.blockByName.find(name);
  return found == drawing.blockByName.end() ? nullptr : &drawing.blocks[found->second];
}

// kKindPath lies outside KeywordTable and would give "", so a path answers with the keyword it was
// read from, such as CIRCLE.
const char* EntityName(const Drawing& drawing, const Entity& entity) {
  return KindName(entity.kind == kKindPath ? drawing.PathOf(entity).sourceKind : entity.kind);
}

}  // namespace dxfcut
