// SPDX-License-Identifier: MIT
// The drawing of one conversion as values: entity records in one vector,
// what only some kinds hold in a table per kind, and every container (the
// main program, each block, each polyline's vertices) a list of indices.
// Nothing links to anything by pointer, so a drawing copies, moves and goes
// away as a whole, however deep its polylines nest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "geom/segment.h"
#include "geom/transform.h"
#include "model/keywords.h"

namespace dxfcut {

// An entity's place in Drawing::entities.
using EntityId = std::uint32_t;
inline constexpr EntityId kNoEntity = 0xFFFFFFFFu;

// Any entity of today's drawings (LWPOLYLINE, CIRCLE, ELLIPSE, SPLINE, and
// LINE, ARC, POLYLINE as profiles read them) as the lines and arcs it is
// cut along, in world millimetres.
inline constexpr std::int32_t kKindPath = 100;

// What every entity has: its two ends and its layer. LINE, every vertex of a
// polyline, and the head of every other kind, whose own fields sit in the
// drawing's table of that kind at `detail`.
struct Entity {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  std::uint32_t layer = 0;
  std::uint32_t layerName = 0;  // index into Drawing::layerNames
  std::uint32_t detail = 0;     // index into the table of its kind; 0 for a LINE
  std::int32_t kind = kKindLine;
};

// ARC: x0/y0 and x1/y1 of its entity are the points at the two angles.
struct Arc {
  double startAngle = 0.0;  // degrees
  double endAngle = 0.0;
  double radius = 0.0;
  double cx = 0.0;
  double cy = 0.0;
};

// POLYLINE: its vertices in drawing order. In the classic reading a record
// of any kind met while a polyline is open is its vertex, a POLYLINE too.
struct Polyline {
  std::vector<EntityId> vertices;
};

// INSERT: a reference to a block by name. The placement fields are read by
// profiles that place blocks; the classic reading leaves them.
struct Insert {
  std::optional<std::string> blockName;
  double scaleX = 1.0;
  double scaleY = 1.0;
  double rotation = 0.0;  // degrees
  std::int32_t columns = 1;
  std::int32_t rows = 1;
  double columnSpacing = 0.0;
  double rowSpacing = 0.0;
  geom::Transform extrusion;  // object to world coordinates
};

// A path entity (kKindPath): the x0/y0 and x1/y1 of its entity are its two
// ends. What AddPath takes; the drawing keeps it as a PathRun.
struct PathShape {
  std::int32_t sourceKind = kKindLine;  // the keyword it was read from
  bool closed = false;
  std::vector<geom::Segment> segments;
};

// A path as the drawing keeps it: its segments a run of the one vector of
// all paths' segments, so that a path costs no allocation of its own. In 16
// bytes: a drawing of today has one a segment once its paths are split.
struct PathRun {
  std::size_t first = 0;  // into Drawing::pathSegments
  std::uint32_t count = 0;
  std::int16_t sourceKind = kKindLine;  // a keyword's kind: far below 2^15
  bool closed = false;
};

// A path as it is read (Segment const) or edited in place (Segment): a view
// into the drawing, good until the next path is added.
template <typename SegmentType>
struct PathViewOf {
  std::int32_t sourceKind = kKindLine;
  bool closed = false;
  std::span<SegmentType> segments;

  // An edit reads as a view.
  operator PathViewOf<const SegmentType>() const
    requires(!std::is_const_v<SegmentType>)
  {
    return {sourceKind, closed, segments};
  }
};
using PathView = PathViewOf<const geom::Segment>;
using PathEdit = PathViewOf<geom::Segment>;

// A named group of entities from the BLOCKS section.
struct Block {
  std::optional<std::string> name;
  double baseX = 0.0;  // base point, read by profiles that place blocks
  double baseY = 0.0;
  std::vector<EntityId> entities;
};

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Drawing {
  std::vector<Entity> entities;
  std::vector<Arc> arcs;
  std::vector<Polyline> polylines;
  std::vector<Insert> inserts;
  std::vector<PathRun> paths;
  std::vector<geom::Segment> pathSegments;  // every path's, each a run

  std::vector<EntityId> main;  // the main program, in drawing order
  std::vector<Block> blocks;   // in reading order
  // Block by name. Of two blocks of one name both are kept; the later is found.
  std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> blockByName;

  // The drawing's units as read: millimetres per drawing unit, and how the
  // summary names them ("inch", "mm ($INSUNITS 4)").
  double mmPerUnit = 25.4;
  std::string unitsText = "inch";
  // Every layer name the drawing uses, as written (trimmed); "0" first, the
  // layer of an entity without group 8.
  std::vector<std::string> layerNames{"0"};

  const Entity& operator[](EntityId id) const { return entities[id]; }
  Entity& operator[](EntityId id) { return entities[id]; }
  const Arc& ArcOf(const Entity& entity) const { return arcs[entity.detail]; }
  Arc& ArcOf(const Entity& entity) { return arcs[entity.detail]; }
  const Polyline& PolylineOf(const Entity& entity) const { return polylines[entity.detail]; }
  Polyline& PolylineOf(const Entity& entity) { return polylines[entity.detail]; }
  const Insert& InsertOf(const Entity& entity) const { return inserts[entity.detail]; }
  Insert& InsertOf(const Entity& entity) { return inserts[entity.detail]; }
  PathView PathOf(const Entity& entity) const {
    const PathRun& path = paths[entity.detail];
    return {path.sourceKind, path.closed, std::span(pathSegments).subspan(path.first, path.count)};
  }
  PathEdit PathOf(const Entity& entity) {
    const PathRun& path = paths[entity.detail];
    return {path.sourceKind, path.closed, std::span(pathSegments).subspan(path.first, path.count)};
  }
};

// New records, in no container yet: the caller puts the id where it belongs.
EntityId AddLine(Drawing& drawing, const Entity& head = {});
EntityId AddArc(Drawing& drawing, const Entity& head = {}, const Arc& arc = {});
EntityId AddPolyline(Drawing& drawing, const Entity& head = {});
EntityId AddInsert(Drawing& drawing, const Entity& head = {}, Insert insert = {});
EntityId AddPath(Drawing& drawing, const Entity& head, PathShape path);
EntityId AddPath(Drawing& drawing, const Entity& head, std::int32_t sourceKind, bool closed,
                 std::span<const geom::Segment> segments);
// A path of segments [first, first + count) of drawing.pathSegments, which
// it takes over from the path that had them: no segment is copied.
EntityId AddPathOver(Drawing& drawing, const Entity& head, std::int32_t sourceKind, std::size_t first,
                     std::uint32_t count);
// The entity's path keeps only its first count segments.
void KeepFirstSegments(Drawing& drawing, const Entity& entity, std::uint32_t count);

// A new, unnamed block at the end of drawing.blocks; its index.
std::uint32_t AddBlock(Drawing& drawing);
// Names the block unless it already has a name; it becomes the block found by that name.
void NameBlockOnce(Drawing& drawing, std::uint32_t block, std::string_view text);
// The block found by name; null when there is none.
const Block* FindBlock(const Drawing& drawing, std::string_view name);

// The keyword of the entity as the listing names it.
const char* EntityName(const Drawing& drawing, const Entity& entity);

}  // namespace dxfcut
