#include "path/flatten.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geom/transform.h"

namespace dxfcut {

namespace {

using geom::Transform;

struct Expansion {
  const Block* block;
  Transform toWorld;
  std::uint32_t layer;  // of the outermost INSERT that placed it, for layer "0"
  std::size_t depth;    // entries of `open` that belong to this level's ancestors
};

class Flattener {
 public:
  Flattener(Drawing& drawing, double tolerance, const Reports& reports)
      : drawing_(drawing), tolerance_(tolerance), reports_(reports) {}

  // The main program without its INSERTs, the copies of their blocks after it.
  Findings Run() {
    std::vector<EntityId> kept;
    std::vector<EntityId> inserts;
    for (const EntityId id : drawing_.main) (drawing_[id].kind == kKindInsert ? inserts : kept).push_back(id);
    drawing_.main = std::move(kept);
    for (const EntityId id : inserts) Expand(id, Transform{}, drawing_[id].layerName);
    return errors_ ? Findings::Errors : Findings::Clean;
  }

 private:
  void Expand(EntityId outer, const Transform& parent, std::uint32_t layer) {
    std::vector<Expansion> stack;
    std::vector<const Block*> open;  // the chain of blocks being expanded
    Push(stack, open, outer, parent, layer, 0, outer);
    while (!stack.empty()) {
      const Expansion level = stack.back();
      stack.pop_back();
      open.resize(level.depth);
      open.push_back(level.block);
      // By index: Copy adds entities, which may move the vector's records.
      for (const EntityId id : level.block->entities) {
        const Entity entity = drawing_[id];
        const std::uint32_t entityLayer = entity.layerName == 0 ? level.layer : entity.layerName;
        if (entity.kind == kKindInsert) {
          Push(stack, open, id, level.toWorld, entityLayer, open.size(), outer);
        } else if (entity.kind == kKindPath) {
          Copy(id, level.toWorld, entityLayer, outer);
        }
      }
    }
  }

  void Push(std::vector<Expansion>& stack, const std::vector<const Block*>& open, EntityId insertId,
            const Transform& parent, std::uint32_t layer, std::size_t depth, EntityId outer) {
    const Entity at = drawing_[insertId];
    const Insert& insert = drawing_.InsertOf(at);
    if (!insert.blockName) return;
    const Block* block = FindBlock(drawing_, *insert.blockName);
    if (block == nullptr) return;  // CheckProgram reports it
    for (std::size_t i = 0; i < depth && i < open.size(); ++i) {
      if (open[i] == block) {
        if (selfReferring_.insert(*insert.blockName).second) {
          const std::string text = "**ERROR** Block refers to itself: " + *insert.blockName;
          reports_.screen.AddLogLine(text);
          reports_.log << text << '\n';
          reports_.Add({ProblemKind::BlockRefersToItself, text, true, at.x0, at.y0});
          errors_ = true;
        }
        return;
      }
    }
    const geom::Placements placements = geom::InsertPlacements(
        {block->baseX, block->baseY}, {at.x0, at.y0}, insert.scaleX, insert.scaleY, insert.rotation,
        insert.columns, insert.rows, insert.columnSpacing, insert.rowSpacing);
    // Not a silent loss: a scale or point beyond any number, or more copies than the cap.
    if (placements.outcome == geom::Outcome::NotFinite) ReportOutOfRange(outer, " is placed out of range");
    if (placements.outcome == geom::Outcome::TooMany) {
      ReportOutOfRange(outer, " has more than " + std::to_string(geom::kMaxPlacements) + " copies");
    }
    // Pushed in reverse, so the copies come out row by row as DXF lists them.
    for (auto it = placements.transforms.rbegin(); it != placements.transforms.rend(); ++it) {
      const Transform toWorld = geom::Compose(parent, geom::Compose(insert.extrusion, *it));
      stack.push_back({block, toWorld, layer, depth});
    }
  }

  void Copy(EntityId originalId, const Transform& toWorld, std::uint32_t layer, EntityId outer) {
    const Entity original = drawing_[originalId];
    const PathShape& shape = drawing_.PathOf(original);
    PathShape copy{.sourceKind = shape.sourceKind, .closed = shape.closed, .segments = {}};
    bool inRange = true;
    for (const geom::Segment& segment : shape.segments) {
      if (geom::TransformSegment(toWorld, segment, tolerance_, copy.segments) == geom::Outcome::NotFinite) {
        inRange = false;
      }
    }
    for (const geom::Segment& segment : copy.segments) inRange = inRange && geom::InCoordinateRange(segment);
    if (!inRange) {
      // A scale or offset that throws the block past the numbers a program
      // can hold: reported once per outermost INSERT, like a missing block.
      ReportOutOfRange(outer, " is placed out of range");
      return;
    }
    if (copy.segments.empty()) return;
    const Entity head{.x0 = copy.segments.front().start.x,
                      .y0 = copy.segments.front().start.y,
                      .x1 = copy.segments.back().end.x,
                      .y1 = copy.segments.back().end.y,
                      .layer = original.layer,
                      .layerName = layer};
    drawing_.main.push_back(AddPath(drawing_, head, std::move(copy)));
  }

  void ReportOutOfRange(EntityId outer, const std::string& why) {
    if (!outOfRange_.insert(outer).second) return;
    const Entity at = drawing_[outer];
    const std::string text =
        "**ERROR** Block " + drawing_.InsertOf(at).blockName.value_or(std::string()) + why + "; it is left out";
    reports_.screen.AddLogLine(text);
    reports_.log << text << '\n';
    reports_.Add({ProblemKind::LeftOut, text, true, at.x0, at.y0});
    errors_ = true;
  }

  Drawing& drawing_;
  double tolerance_;
  const Reports& reports_;
  std::unordered_set<std::string> selfReferring_;
  std::unordered_set<EntityId> outOfRange_;
  bool errors_ = false;
};

}  // namespace

Findings FlattenInserts(Drawing& drawing, double tolerance, const Reports& reports) {
  return Flattener(drawing, tolerance, reports).Run();
}

}  // namespace dxfcut
