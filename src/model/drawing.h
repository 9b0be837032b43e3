// The in-memory drawing of one conversion: entity records, blocks and the
// shared conversion state. Records are plain data linked through their own
// prev/next fields; behaviour lives in free functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geom/segment.h"
#include "geom/transform.h"
#include "model/keywords.h"

namespace dxfcut {

// LINE entity, and every vertex of a polyline.
struct Line {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  std::uint32_t layer = 0;
  bool used = false;
  bool reversed = false;
  Line* prev = nullptr;
  Line* next = nullptr;
  Line* pathNext = nullptr;
  std::int32_t kind = kKindLine;
  std::uint32_t layerName = 0;  // index into ConversionState::layerNames
  bool startsContour = false;   // separate contours: the tool travels to it
};

// ARC entity. While its record is read, x0/y0 hold the centre; FinishArc
// turns them into the endpoints and moves the centre to cx/cy.
struct Arc : Line {
  Arc() { kind = kKindArc; }
  double startAngle = 0.0;
  double endAngle = 0.0;
  double radius = 0.0;
  double cx = 0.0;
  double cy = 0.0;
};

// POLYLINE entity; owns its vertex list.
struct Polyline : Line {
  Polyline() { kind = kKindPolyline; }
  Line* firstVertex = nullptr;
  Line* lastVertex = nullptr;
  std::int32_t vertexCount = 0;
};

// INSERT entity: a reference to a block by name. The placement fields are
// read by profiles that place blocks; the classic reading leaves them.
struct Insert : Line {
  Insert() { kind = kKindInsert; }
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

// Any entity of today's drawings (LWPOLYLINE, CIRCLE, ELLIPSE, SPLINE, and
// LINE, ARC, POLYLINE as profiles read them) as the lines and arcs it is
// cut along, in world millimetres. x0/y0 and x1/y1 are its two ends.
inline constexpr std::int32_t kKindPath = 100;

struct PathEntity : Line {
  PathEntity() { kind = kKindPath; }
  std::int32_t sourceKind = kKindLine;  // the keyword it was read from
  bool closed = false;
  std::vector<geom::Segment> segments;
};

// The keyword of the entity as the listing names it.
inline const char* EntityName(const Line& entity) {
  return KindName(entity.kind == kKindPath ? static_cast<const PathEntity&>(entity).sourceKind : entity.kind);
}

// A named group of entity records from the BLOCKS section.
struct Block {
  std::optional<std::string> name;
  double baseX = 0.0;  // base point, read by profiles that place blocks
  double baseY = 0.0;
  std::int32_t count = 0;
  Block* next = nullptr;  // the block started before this one
  Line* last = nullptr;
  Line* first = nullptr;
};

struct ConversionState {
  Line* mainFirst = nullptr;
  Line* mainLast = nullptr;
  std::int32_t primaryCount = 0;
  Block* blocks = nullptr;  // newest first; the head is the current block
  Line* currentEntity = nullptr;
  Polyline* currentPolyline = nullptr;
  bool recordOpen = false;
  bool inBlock = false;
  bool inBlocksSection = false;
  bool inEntitiesSection = false;
  Line* pathStart = nullptr;
  Line* pathTail = nullptr;
  double toolX = 0.0;
  double toolY = 0.0;
  // The drawing's units as read: millimetres per drawing unit, and how the
  // summary names them ("inch", "mm ($INSUNITS 4)").
  double mmPerUnit = 25.4;
  std::string unitsText = "inch";

  // Every layer name the drawing uses, as written (trimmed); "0" first, the
  // layer of an entity without group 8.
  std::vector<std::string> layerNames{"0"};

  // Records that joined no list: nothing reads them, but they are owned here
  // so that ResetDrawing can release them.
  std::vector<Line*> unlisted;

  ConversionState() = default;
  ConversionState(const ConversionState&) = delete;
  ConversionState& operator=(const ConversionState&) = delete;
  ~ConversionState();
};

// Creating records. Each sets state.recordOpen; a new Block also becomes the
// head of state.blocks and sets state.inBlock.
Line* NewLine(ConversionState& state);
Arc* NewArc(ConversionState& state);
Polyline* NewPolyline(ConversionState& state);
Insert* NewInsert(ConversionState& state);
PathEntity* NewPath(ConversionState& state);
Block* NewBlock(ConversionState& state);

// Links a newly created record into the open polyline, the main program or the
// current block (the first that applies) and makes it currentEntity.
Line* AppendEntity(ConversionState& state, Line* record);

// Names the block unless it already has a name.
void NameBlockOnce(Block* block, std::string_view text);

// Releases the whole drawing and clears the reading state; keeps the tool
// position.
void ResetDrawing(ConversionState& state);

}  // namespace dxfcut
