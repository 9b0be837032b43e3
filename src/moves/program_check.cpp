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

// The block an INSERT runs: the newest of its name, as the walk takes it.
class BlockNames {
 public:
  explicit BlockNames(const ConversionState& state) {
    for (const Block* block = state.blocks; block != nullptr; block = block->next) {
      if (block->name) index_.try_emplace(*block->name, block);
    }
  }
  const Block* Find(const Insert& insert) const {
    if (!insert.blockName) return nullptr;
    const auto found = index_.find(*insert.blockName);
    return found == index_.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<std::string_view, const Block*> index_;
};

// Lines one record writes itself; INSERTs are counted by their block.
std::uint64_t OwnLines(const Line& entity) {
  switch (entity.kind) {
    case kKindLine:
    case kKindArc:
      return 1;
    case kKindPolyline: {
      const auto count = static_cast<const Polyline&>(entity).vertexCount;
      return count > 1 ? static_cast<std::uint64_t>(count - 1) : 0;
    }
    case kKindPath:
      return static_cast<const PathEntity&>(entity).segments.size();
    default:
      return 0;
  }
}

// Counts blocks bottom-up with its own stack, so nesting of any depth needs
// no deep call stack; each block is counted once however often it is used.
class LineCounter {
 public:
  explicit LineCounter(const ConversionState& state) : names_(state) {}

  std::uint64_t OfChain(const Line* start, bool alongList, std::vector<const Insert*>* missing) {
    std::uint64_t lines = 0;
    for (const Line* entity = start; entity != nullptr; entity = alongList ? entity->next : entity->pathNext) {
      lines = Add(lines, OfEntity(*entity, missing));
    }
    return lines;
  }

 private:
  enum class Mark { Counting, Done };

  std::uint64_t OfEntity(const Line& entity, std::vector<const Insert*>* missing) {
    if (entity.kind != kKindInsert) return OwnLines(entity);
    const auto& insert = static_cast<const Insert&>(entity);
    const Block* block = names_.Find(insert);
    if (block == nullptr) {
      if (missing != nullptr) missing->push_back(&insert);
      return 0;
    }
    return Times(OfBlock(block, missing), Copies(insert));
  }

  std::uint64_t OfBlock(const Block* root, std::vector<const Insert*>* missing) {
    struct Visit {
      const Block* block;
      const Line* next;  // the record to look at next
      std::uint64_t lines;
      std::uint64_t copies;  // placed by the INSERT that entered it
    };
    std::vector<Visit> stack;
    const auto enter = [&](const Block* block, std::uint64_t copies) {
      marks_[block] = Mark::Counting;
      stack.push_back({block, block->first, 0, copies});
    };
    if (const auto known = Known(root)) return *known;
    enter(root, 1);
    std::uint64_t result = 0;
    while (!stack.empty()) {
      Visit& visit = stack.back();
      if (visit.next == nullptr) {
        marks_[visit.block] = Mark::Done;
        counts_[visit.block] = visit.lines;
        result = visit.lines;
        const std::uint64_t copies = visit.copies;
        stack.pop_back();
        if (!stack.empty()) stack.back().lines = Add(stack.back().lines, Times(result, copies));
        continue;
      }
      const Line& entity = *visit.next;
      visit.next = entity.next;
      if (entity.kind != kKindInsert) {
        visit.lines = Add(visit.lines, OwnLines(entity));
        continue;
      }
      const auto& insert = static_cast<const Insert&>(entity);
      const Block* inner = names_.Find(insert);
      if (inner == nullptr) {
        if (missing != nullptr) missing->push_back(&insert);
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

  BlockNames names_;
  std::unordered_map<const Block*, Mark> marks_;
  std::unordered_map<const Block*, std::uint64_t> counts_;
};

}  // namespace

std::uint64_t CountMoveLines(const ConversionState& state, const Line* start, bool alongList) {
  return LineCounter(state).OfChain(start, alongList, nullptr);
}

ProgramCheck CheckProgram(const ConversionState& state, std::uint64_t maxMoves, const Reports& reports) {
  return CheckProgramFrom(state, state.pathStart, false, maxMoves, reports);
}

ProgramCheck CheckProgramFrom(const ConversionState& state, const Line* start, bool alongList, std::uint64_t maxMoves,
                              const Reports& reports) {
  std::vector<const Insert*> missing;
  const std::uint64_t lines = LineCounter(state).OfChain(start, alongList, &missing);
  Findings found = Findings::Clean;
  std::unordered_set<std::string_view> reported;
  for (const Insert* insert : missing) {
    const std::string_view name = insert->blockName ? std::string_view(*insert->blockName) : "";
    if (!reported.insert(name).second) continue;
    const std::string text = "**ERROR** Block not found: " + std::string(name);
    reports.Add({ProblemKind::BlockNotFound, text, true, insert->x0, insert->y0});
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

}  // namespace dxfcut
