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
  Flattener(ConversionState& state, double tolerance, const Reports& reports)
      : state_(state), tolerance_(tolerance), reports_(reports) {
    for (const Block* block = state.blocks; block != nullptr; block = block->next) {
      if (block->name) blocks_.try_emplace(*block->name, block);
    }
  }

  Findings Run() {
    Line* record = state_.mainFirst;
    while (record != nullptr) {
      Line* following = record->next;
      if (record->kind == kKindInsert) {
        Unlink(record);
        Expand(static_cast<const Insert&>(*record), Transform{}, record->layerName);
      }
      record = following;
    }
    return errors_ ? Findings::Errors : Findings::Clean;
  }

 private:
  void Expand(const Insert& outer, const Transform& parent, std::uint32_t layer) {
    std::vector<Expansion> stack;
    std::vector<const Block*> open;  // the chain of blocks being expanded
    Push(stack, open, outer, parent, layer, 0, outer);
    while (!stack.empty()) {
      const Expansion level = stack.back();
      stack.pop_back();
      open.resize(level.depth);
      open.push_back(level.block);
      for (const Line* entity = level.block->first; entity != nullptr; entity = entity->next) {
        const std::uint32_t entityLayer = entity->layerName == 0 ? level.layer : entity->layerName;
        if (entity->kind == kKindInsert) {
          Push(stack, open, static_cast<const Insert&>(*entity), level.toWorld, entityLayer, open.size(), outer);
        } else if (entity->kind == kKindPath) {
          Copy(static_cast<const PathEntity&>(*entity), level.toWorld, entityLayer, outer);
        }
      }
    }
  }

  void Push(std::vector<Expansion>& stack, const std::vector<const Block*>& open, const Insert& insert,
            const Transform& parent, std::uint32_t layer, std::size_t depth, const Insert& outer) {
    if (!insert.blockName) return;
    const auto found = blocks_.find(*insert.blockName);
    if (found == blocks_.end()) return;  // CheckProgram reports it
    const Block* block = found->second;
    for (std::size_t i = 0; i < depth && i < open.size(); ++i) {
      if (open[i] == block) {
        if (selfReferring_.insert(*insert.blockName).second) {
          const std::string text = "**ERROR** Block refers to itself: " + *insert.blockName;
          reports_.screen.AddLogLine(text);
          reports_.log << text << '\n';
          reports_.Add({ProblemKind::BlockRefersToItself, text, true, insert.x0, insert.y0});
          errors_ = true;
        }
        return;
      }
    }
    const geom::Placements placements = geom::InsertPlacements(
        {block->baseX, block->baseY}, {insert.x0, insert.y0}, insert.scaleX, insert.scaleY, insert.rotation,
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

  void Copy(const PathEntity& original, const Transform& toWorld, std::uint32_t layer, const Insert& outer) {
    auto* copy = new PathEntity;
    copy->sourceKind = original.sourceKind;
    copy->closed = original.closed;
    bool inRange = true;
    for (const geom::Segment& segment : original.segments) {
      if (geom::TransformSegment(toWorld, segment, tolerance_, copy->segments) == geom::Outcome::NotFinite) {
        inRange = false;
      }
    }
    for (const geom::Segment& segment : copy->segments) inRange = inRange && geom::InCoordinateRange(segment);
    if (!inRange) {
      // A scale or offset that throws the block past the numbers a program
      // can hold: reported once per outermost INSERT, like a missing block.
      ReportOutOfRange(outer, " is placed out of range");
      delete copy;
      return;
    }
    if (copy->segments.empty()) {
      delete copy;
      return;
    }
    copy->x0 = copy->segments.front().start.x;
    copy->y0 = copy->segments.front().start.y;
    copy->x1 = copy->segments.back().end.x;
    copy->y1 = copy->segments.back().end.y;
    copy->layerName = layer;
    copy->layer = original.layer;
    Append(copy);
  }

  void ReportOutOfRange(const Insert& outer, const std::string& why) {
    if (!outOfRange_.insert(&outer).second) return;
    const std::string text = "**ERROR** Block " + outer.blockName.value_or(std::string()) + why + "; it is left out";
    reports_.screen.AddLogLine(text);
    reports_.log << text << '\n';
    reports_.Add({ProblemKind::LeftOut, text, true, outer.x0, outer.y0});
    errors_ = true;
  }

  void Unlink(Line* record) {
    if (record->prev != nullptr) {
      record->prev->next = record->next;
    } else {
      state_.mainFirst = record->next;
    }
    if (record->next != nullptr) {
      record->next->prev = record->prev;
    } else {
      state_.mainLast = record->prev;
    }
    record->prev = nullptr;
    record->next = nullptr;
    --state_.primaryCount;
    state_.unlisted.push_back(record);
  }

  void Append(Line* record) {
    record->prev = state_.mainLast;
    record->next = nullptr;
    if (state_.mainLast != nullptr) {
      state_.mainLast->next = record;
    } else {
      state_.mainFirst = record;
    }
    state_.mainLast = record;
    ++state_.primaryCount;
  }

  ConversionState& state_;
  double tolerance_;
  const Reports& reports_;
  std::unordered_map<std::string_view, const Block*> blocks_;
  std::unordered_set<std::string> selfReferring_;
  std::unordered_set<const Insert*> outOfRange_;
  bool errors_ = false;
};

}  // namespace

Findings FlattenInserts(ConversionState& state, double tolerance, const Reports& reports) {
  return Flattener(state, tolerance, reports).Run();
}

}  // namespace dxfcut
