#include "moves/program_check.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dxfcut {

namespace {

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t Add(std::uint64_t a, std::uint64_t b) { return a > kSaturated - b ? kSaturated : a + b; }
std::uint64_t Times(std::uint64_t a, std::uint64_t b) { return b != 0 && a > kSaturated / b ? kSaturated : a * b; }

// The copies an INSERT places, as geom::InsertPlacements counts them: a
// direction without spacing has one. The classic reading leaves 1 x 1.
std::uint64_t Copies(const Insert& insert) {
  const std::uint64_t across = insert.columns < 1 || insert.columnSpacing == 0.0 ? 1 : insert.columns;
  const std::uint64_t down = insert.rows < 1 || insert.rowSpacing == 0.0 ? 1 : insert.rows;
  return across * down;
}

// Lines one record writes itself; INSERTs are counted by their block.
std::uint64_t OwnLines(const Drawing& drawing, const Entity& entity) {
  switch (entity.kind) {
    case kKindLine:
    case kKindArc:
      return 1;
    case kKindPolyline: {
      const std::size_t count = drawing.PolylineOf(entity).vertices.size();
      return count > 1 ? static_cast<std::uint64_t>(count - 1) : 0;
    }
    case kKindPath:
      return drawing.PathOf(entity).segments.size();
    default:
      return 0;
  }
}

// Counts blocks bottom-up with its own stack, so nesting of any depth needs
// no deep call stack; each block is counted once however often it is used.
class LineCounter {
 public:
  explicit LineCounter(const Drawing& drawing) : drawing_(drawing) {}

  template <typename Ids>
  std::uint64_t OfList(const Ids& ids, std::vector<EntityId>* missing) {
    std::uint64_t lines = 0;
    for (const auto& id : ids) lines = Add(lines, OfEntity(IdOf(id), missing));
    return lines;
  }

 private:
  enum class Mark { Counting, Done };

  static EntityId IdOf(EntityId id) { return id; }
  static EntityId IdOf(const PlanStep& step) { return step.entity; }

  const Block* Find(const Insert& insert) const {
    return insert.blockName ? FindBlock(drawing_, *insert.blockName) : nullptr;
  }

  std::uint64_t OfEntity(EntityId id, std::vector<EntityId>* missing) {
    const Entity& entity = drawing_[id];
    if (entity.kind != kKindInsert) return OwnLines(drawing_, entity);
    const Insert& insert = drawing_.InsertOf(entity);
    const Block* block = Find(insert);
    if (block == nullptr) {
      if (missing != nullptr) missing->push_back(id);
      return 0;
    }
    return Times(OfBlock(block, missing), Copies(insert));
  }

  std::uint64_t OfBlock(const Block* root, std::vector<EntityId>* missing) {
    struct Visit {
      const Block* block;
      std::size_t next;  // the record to look at next
      std::uint64_t lines;
      std::uint64_t copies;  // placed by the INSERT that entered it
    };
    std::vector<Visit> stack;
    const auto enter = [&](const Block* block, std::uint64_t copies) {
      marks_[block] = Mark::Counting;
      stack.push_back({block, 0, 0, copies});
    };
    if (const auto known = Known(root)) return *known;
    enter(root, 1);
    std::uint64_t result = 0;
    while (!stack.empty()) {
      Visit& visit = stack.back();
      if (visit.next >= visit.block->entities.size()) {
        marks_[visit.block] = Mark::Done;
        counts_[visit.block] = visit.lines;
        result = visit.lines;
        const std::uint64_t copies = visit.copies;
        stack.pop_back();
        if (!stack.empty()) stack.back().lines = Add(stack.back().lines, Times(result, copies));
        continue;
      }
      const EntityId id = visit.block->entities[visit.next++];
      const Entity& entity = drawing_[id];
      if (entity.kind != kKindInsert) {
        visit.lines = Add(visit.lines, OwnLines(drawing_, entity));
        continue;
      }
      const Insert& insert = drawing_.InsertOf(entity);
      const Block* inner = Find(insert);
      if (inner == nullptr) {
        if (missing != nullptr) missing->push_back(id);
        continue;
      }
      const auto mark = marks_.find(inner);
      if (mark == marks_.end()) {
        enter(inner, Copies(insert));  // visit is stale from here on
      } else if (mark->second == Mark::Done) {
        visit.lines = Add(visit.lines, Times(counts_[inner], Copies(insert)));
      }  // else it refers to itself: the walk skips it
    }
    return result;
  }

  std::optional<std::uint64_t> Known(const Block* block) const {
    const auto mark = marks_.find(block);
    if (mark == marks_.end()) return std::nullopt;
    if (mark->second == Mark::Counting) return 0;
    return counts_.at(block);
  }

  const Drawing& drawing_;
  std::unordered_map<const Block*, Mark> marks_;
  std::unordered_map<const Block*, std::uint64_t> counts_;
};

// Errors for the missing blocks and a program over the limit.
ProgramCheck Check(const Drawing& drawing, std::uint64_t lines, const std::vector<EntityId>& missing,
                   std::uint64_t maxMoves, const Reports& reports);

}  // namespace

std::uint64_t CountMoveLines(const Drawing& drawing, const CuttingPlan& plan) {
  return LineCounter(drawing).OfList(plan.steps, nullptr);
}

std::uint64_t CountDrawnMoveLines(const Drawing& drawing) {
  return LineCounter(drawing).OfList(drawing.main, nullptr);
}

ProgramCheck CheckProgram(const Drawing& drawing, const CuttingPlan& plan, std::uint64_t maxMoves,
                          const Reports& reports) {
  std::vector<EntityId> missing;
  const std::uint64_t lines = LineCounter(drawing).OfList(plan.steps, &missing);
  return Check(drawing, lines, missing, maxMoves, reports);
}

ProgramCheck CheckDrawnProgram(const Drawing& drawing, std::uint64_t maxMoves, const Reports& reports) {
  std::vector<EntityId> missing;
  const std::uint64_t lines = LineCounter(drawing).OfList(drawing.main, &missing);
  return Check(drawing, lines, missing, maxMoves, reports);
}

namespace {

ProgramCheck Check(const Drawing& drawing, std::uint64_t lines, const std::vector<EntityId>& missing,
                   std::uint64_t maxMoves, const Reports& reports) {
  Findings found = Findings::Clean;
  std::unordered_set<std::string_view> reported;
  for (const EntityId id : missing) {
    const Entity& at = drawing[id];
    const Insert& insert = drawing.InsertOf(at);
    const std::string_view name = insert.blockName ? std::string_view(*insert.blockName) : "";
    if (!reported.insert(name).second) continue;
    const std::string text = "**ERROR** Block not found: " + std::string(name);
    reports.Add({ProblemKind::BlockNotFound, text, true, at.x0, at.y0});
    reports.screen.AddLogLine(text);
    reports.log << text << '\n';
    found = Findings::Errors;
  }
  if (lines > maxMoves) {
    const std::string count = lines == kSaturated ? "more than " + std::to_string(kSaturated) : std::to_string(lines);
    const std::string text = "**ERROR** The program would have " + count + " move lines, more than the limit of " +
                             std::to_string(maxMoves);
    reports.Add({ProblemKind::NotCut, text});
    reports.screen.AddLogLine(text);
    reports.log << text << '\n';
    found = Findings::Errors;
  }
  return {found, lines, lines > maxMoves};
}

}  // namespace

}  // namespace dxfcut
