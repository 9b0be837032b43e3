// SPDX-License-Identifier: MIT
#include "path/flatten.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geom/transform.h"
#include "model/move_limit.h"

namespace dxfcut {

namespace {

using geom::Transform;

constexpr std::uint64_t kMostMoves = std::numeric_limits<std::uint64_t>::max();

struct Expansion {
  const Block* block;
  Transform toWorld;
  std::uint32_t layer;  // of the outermost INSERT that placed it, for layer "0"
  std::size_t depth;    // entries of `open` that belong to this level's ancestors
};

class Flattener {
 public:
  Flattener(Drawing& drawing, double tolerance, std::uint64_t maxMoves, const Reports& reports)
      : drawing_(drawing), tolerance_(tolerance), maxMoves_(maxMoves), reports_(reports) {}

  // The main program without its INSERTs, the copies of their blocks after it.
  Placed Run() {
    std::vector<EntityId> kept;
    std::vector<EntityId> inserts;
    for (const EntityId id : drawing_.main) {
      const Entity& entity = drawing_[id];
      if (entity.kind == kKindInsert) {
        inserts.push_back(id);
        continue;
      }
      kept.push_back(id);
      if (entity.kind == kKindPath) made_ += drawing_.PathOf(entity).segments.size();
    }
    drawing_.main = std::move(kept);
    for (const EntityId id : inserts) {
      if (!Within()) break;
      Expand(id, Transform{}, drawing_[id].layerName);
    }
    const bool over = made_ > maxMoves_ || placed_ > maxMoves_;
    if (made_ > maxMoves_) {
      (void)reports_.Error(ProblemKind::NotCut, {}, MoveLimitText(made_, stopped_, maxMoves_));
    } else if (placed_ > maxMoves_) {
      (void)reports_.Error(ProblemKind::NotCut, {}, PlacementLimitText(maxMoves_));
    }
    return {errors_ || over ? Findings::Errors : Findings::Clean, over, made_};
  }

 private:
  void Expand(EntityId outer, const Transform& parent, std::uint32_t layer) {
    std::vector<Expansion> stack;
    std::vector<const Block*> open;  // the chain of blocks being expanded
    Push(stack, open, outer, parent, layer, 0, outer);
    while (!stack.empty()) {
      if (!Within()) {
        stopped_ = true;
        return;
      }
      const Expansion level = stack.back();
      stack.pop_back();
      open.resize(level.depth);
      open.push_back(level.block);
      // By index: Copy adds entities, which may move the vector's records.
      for (const EntityId id : level.block->entities) {
        if (!Within()) break;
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
          (void)reports_.Error(ProblemKind::BlockRefersToItself, ProblemPlace::At(at.x0, at.y0),
                               "**ERROR** Block refers to itself: " + *insert.blockName);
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
    placed_ += placements.transforms.size();
    for (auto it = placements.transforms.rbegin(); it != placements.transforms.rend(); ++it) {
      const Transform toWorld = geom::Compose(parent, geom::Compose(insert.extrusion, *it));
      stack.push_back({block, toWorld, layer, depth});
    }
  }

  void Copy(EntityId originalId, const Transform& toWorld, std::uint32_t layer, EntityId outer) {
    const Entity original = drawing_[originalId];
    const PathView shape = drawing_.PathOf(original);
    PathShape copy{.sourceKind = shape.sourceKind, .closed = shape.closed, .segments = {}};
    bool inRange = true;
    for (const geom::Segment& segment : shape.segments) {
      // A curve that grows past what the limit leaves is over the limit
      // before it is made whole.
      const std::uint64_t room = maxMoves_ - std::min(maxMoves_, made_ + copy.segments.size());
      const std::size_t cap = room >= geom::kMaxSegments ? geom::kMaxSegments : static_cast<std::size_t>(room) + 1;
      const geom::Outcome outcome = geom::TransformSegment(toWorld, segment, tolerance_, copy.segments, cap);
      if (outcome == geom::Outcome::NotFinite) inRange = false;
      if (outcome == geom::Outcome::TooMany && cap <= room) continue;
      if (outcome == geom::Outcome::TooMany || made_ + copy.segments.size() > maxMoves_) {
        made_ = std::max<std::uint64_t>(made_ + copy.segments.size(), maxMoves_ == kMostMoves ? kMostMoves : maxMoves_ + 1);
        stopped_ = true;
        return;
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
    made_ += copy.segments.size();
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
    (void)reports_.Error(ProblemKind::LeftOut, ProblemPlace::At(at.x0, at.y0), text);
    errors_ = true;
  }

  // Under the limit: placing goes on.
  bool Within() const { return made_ <= maxMoves_ && placed_ <= maxMoves_; }

  Drawing& drawing_;
  double tolerance_;
  std::uint64_t maxMoves_;
  const Reports& reports_;
  std::uint64_t made_ = 0;    // segments of the program so far
  std::uint64_t placed_ = 0;  // block copies so far
  bool stopped_ = false;      // placing stopped before the end
  std::unordered_set<std::string> selfReferring_;
  std::unordered_set<EntityId> outOfRange_;
  bool errors_ = false;
};

}  // namespace

Placed FlattenInserts(Drawing& drawing, double tolerance, std::uint64_t maxMoves, const Reports& reports) {
  return Flattener(drawing, tolerance, maxMoves, reports).Run();
}

}  // namespace dxfcut
