// SPDX-License-Identifier: MIT
#include "moves/program_check.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace dxfcut {

namespace {

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

// Tests before adding, because unsigned sums wrap: kSaturated - 5 plus 10 would come out as 4.
std::uint64_t Add(std::uint64_t a, std::uint64_t b) { return a > kSaturated - b ? kSaturated : a + b; }
std::uint64_t Times(std::uint64_t a, std::uint64_t b) { return b != 0 && a > kSaturated / b ? kSaturated : a * b; }

// The copies an INSERT places, as geom::InsertPlacements counts them: a
// direction without spacing has one. The classic reading leaves 1 x 1.
std::uint64_t Copies(const Insert& insert) {
  const std::uint64_t across = insert.columns < 1 || insert.columnSpacing == 0.0 ? 1 : static_cast<std::uint64_t>(insert.columns);
  const std::uint64_t down = insert.rows < 1 || insert.rowSpacing == 0.0 ? 1 : static_cast<std::uint64_t>(insert.rows);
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

// The block an INSERT names, by index; kNoBlock when it names none of the drawing.
std::uint32_t BlockOf(const Drawing& drawing, const Insert& insert) {
  const Block* block = insert.blockName ? FindBlock(drawing, *insert.blockName) : nullptr;
  return block == nullptr ? kNoBlock : static_cast<std::uint32_t>(block - drawing.blocks.data());
}

// Blocks that can reach themselves through INSERTs (Tarjan's components,
// with a stack of its own). Placing and writing skip a block already being
// placed further up, so what such a block makes depends on the chain above
// it: it is counted again in every context, where any other block is
// counted once.
std::vector<std::uint8_t> BlocksInCycles(const Drawing& drawing) {
  const std::size_t count = drawing.blocks.size();
  std::vector<std::vector<std::uint32_t>> next(count);
  std::vector<std::uint8_t> cyclic(count, 0);
  for (std::size_t b = 0; b < count; ++b) {
    for (const EntityId id : drawing.blocks[b].entities) {
      const Entity& entity = drawing[id];
      if (entity.kind != kKindInsert) continue;
      const std::uint32_t to = BlockOf(drawing, drawing.InsertOf(entity));
      if (to == kNoBlock) continue;
      if (to == b) cyclic[b] = 1;
      next[b].push_back(to);
    }
  }
  constexpr std::uint32_t kUnseen = 0xFFFFFFFFu;
  std::vector<std::uint32_t> order(count, kUnseen);
  std::vector<std::uint32_t> low(count, 0);
  std::vector<std::uint8_t> onStack(count, 0);
  std::vector<std::uint32_t> component;
  struct Visit {
    std::uint32_t block;
    std::size_t edge;
  };
  std::vector<Visit> calls;
  std::uint32_t counter = 0;
  for (std::uint32_t root = 0; root < count; ++root) {
    if (order[root] != kUnseen) continue;
    calls.push_back({root, 0});
    order[root] = low[root] = counter++;
    component.push_back(root);
    onStack[root] = 1;
    while (!calls.empty()) {
      Visit& visit = calls.back();
      const std::uint32_t b = visit.block;
      if (visit.edge < next[b].size()) {
        const std::uint32_t to = next[b][visit.edge++];
        if (order[to] == kUnseen) {
          order[to] = low[to] = counter++;
          component.push_back(to);
          onStack[to] = 1;
          calls.push_back({to, 0});  // visit is stale from here on
        } else if (onStack[to] != 0) {
          low[b] = std::min(low[b], order[to]);
        }
        continue;
      }
      calls.pop_back();
      if (!calls.empty()) low[calls.back().block] = std::min(low[calls.back().block], low[b]);
      if (low[b] != order[b]) continue;
      const std::size_t first = component.size() - 1 - static_cast<std::size_t>(std::distance(
                                    component.rbegin(), std::find(component.rbegin(), component.rend(), b)));
      const bool several = component.size() - first > 1;
      for (std::size_t i = first; i < component.size(); ++i) {
        onStack[component[i]] = 0;
        if (several) cyclic[component[i]] = 1;
      }
      component.resize(first);
    }
  }
  return cyclic;
}

// Counts what placing and writing make: move lines and block copies placed,
// with a stack of its own so that nesting of any depth needs no deep call
// stack. Blocks in no cycle are counted once, in time linear in the
// drawing; blocks in cycles are counted again in every context, and that
// stops as soon as the running total (what is sure to be made) passes the
// limit, so a runaway drawing costs no more time than the limit allows.
class LineCounter {
 public:
  LineCounter(const Drawing& drawing, std::uint64_t limit)
      : drawing_(drawing),
        limit_(limit),
        cyclic_(BlocksInCycles(drawing)),
        known_(drawing.blocks.size()),
        placing_(drawing.blocks.size(), 0) {}

  template <typename Ids>
  Counted OfList(const Ids& ids, std::vector<EntityId>* missing) {
    for (const auto& id : ids) {
      if (stop_ != Counted::Stop::Complete) break;
      const Entity& entity = drawing_[IdOf(id)];
      if (entity.kind != kKindInsert) {
        made_.lines = Add(made_.lines, OwnLines(drawing_, entity));
      } else {
        OfInsert(entity, IdOf(id), missing);
      }
    }
    if (stop_ == Counted::Stop::Complete && made_.lines <= limit_ && made_.placed > limit_) {
      stop_ = Counted::Stop::TooManyPlacements;
    }
    return {made_.lines, stop_};
  }

 private:
  struct Made {
    std::uint64_t lines = 0;
    std::uint64_t placed = 0;  // block copies
    bool known = false;
  };

  static EntityId IdOf(EntityId id) { return id; }
  static EntityId IdOf(const PlanStep& step) { return step.entity; }

  void OfInsert(const Entity& entity, EntityId id, std::vector<EntityId>* missing) {
    const Insert& insert = drawing_.InsertOf(entity);
    const std::uint32_t block = BlockOf(drawing_, insert);
    if (block == kNoBlock) {
      if (missing != nullptr) missing->push_back(id);
      return;
    }
    OfBlock(block, Copies(insert), missing);
  }

  struct Visit {
    std::uint32_t block;
    std::size_t next;          // the record to look at next
    Made made;                 // by one copy of the block, so far
    std::uint64_t copies;      // placed by the INSERT that entered it
    std::uint64_t multiplier;  // copies of this level in the program
  };

  // Adds what one copy of a level makes to it and to the running total.
  void Count(Visit& visit, std::uint64_t lines, std::uint64_t placed) {
    visit.made.lines = Add(visit.made.lines, lines);
    visit.made.placed = Add(visit.made.placed, placed);
    made_.lines = Add(made_.lines, Times(lines, visit.multiplier));
    made_.placed = Add(made_.placed, Times(placed, visit.multiplier));
  }

  void OfBlock(std::uint32_t root, std::uint64_t copies, std::vector<EntityId>* missing) {
    if (known_[root].known) {
      made_.lines = Add(made_.lines, Times(known_[root].lines, copies));
      made_.placed = Add(made_.placed, Times(Add(known_[root].placed, 1), copies));
      return;
    }
    std::vector<Visit> stack;
    std::size_t inCycles = 0;  // levels of the stack that are blocks in cycles
    const auto enter = [&](std::uint32_t block, std::uint64_t times, std::uint64_t above) {
      placing_[block] = 1;
      if (cyclic_[block] != 0) ++inCycles;
      stack.push_back({block, 0, {}, times, Times(times, above)});
    };
    made_.placed = Add(made_.placed, copies);
    enter(root, copies, 1);
    while (!stack.empty()) {
      if (inCycles > 0 && made_.lines > limit_) {
        stop_ = Counted::Stop::OverLimit;
        break;
      }
      if (inCycles > 0 && made_.placed > limit_) {
        stop_ = Counted::Stop::TooManyPlacements;
        break;
      }
      Visit& visit = stack.back();
      const std::vector<EntityId>& entities = drawing_.blocks[visit.block].entities;
      if (visit.next >= entities.size()) {
        const Visit done = visit;
        placing_[done.block] = 0;
        if (cyclic_[done.block] == 0) {
          known_[done.block] = {done.made.lines, done.made.placed, true};
        } else {
          --inCycles;
        }
        stack.pop_back();
        // The running total has them already.
        if (!stack.empty()) {
          Made& above = stack.back().made;
          above.lines = Add(above.lines, Times(done.made.lines, done.copies));
          above.placed = Add(above.placed, Times(Add(done.made.placed, 1), done.copies));
        }
        continue;
      }
      const EntityId id = entities[visit.next++];
      const Entity& entity = drawing_[id];
      if (entity.kind != kKindInsert) {
        Count(visit, OwnLines(drawing_, entity), 0);
        continue;
      }
      const Insert& insert = drawing_.InsertOf(entity);
      const std::uint32_t inner = BlockOf(drawing_, insert);
      const std::uint64_t times = Copies(insert);
      if (inner == kNoBlock) {
        if (missing != nullptr) missing->push_back(id);
      } else if (placing_[inner] != 0) {
        // Refers to a block being placed: placing and writing skip it.
      } else if (known_[inner].known) {
        Count(visit, Times(known_[inner].lines, times), Times(Add(known_[inner].placed, 1), times));
      } else {
        const std::uint64_t above = visit.multiplier;
        made_.placed = Add(made_.placed, Times(times, above));
        enter(inner, times, above);  // visit is stale from here on
      }
    }
    for (const Visit& left : stack) placing_[left.block] = 0;
  }

  const Drawing& drawing_;
  std::uint64_t limit_;
  std::vector<std::uint8_t> cyclic_;
  std::vector<Made> known_;            // by block, what one copy makes, for blocks in no cycle
  std::vector<std::uint8_t> placing_;  // by block: on the chain being counted
  Made made_;                          // the running total
  Counted::Stop stop_ = Counted::Stop::Complete;
};

// Errors for the missing blocks and a program over the limit.
ProgramCheck Check(const Drawing& drawing, const Counted& counted, const std::vector<EntityId>& missing,
                   std::uint64_t maxMoves, const Reports& reports);

}  // namespace

Counted CountMoveLines(const Drawing& drawing, const CuttingPlan& plan, std::uint64_t limit) {
  return LineCounter(drawing, limit).OfList(plan.steps, nullptr);
}

Counted CountDrawnMoveLines(const Drawing& drawing, std::uint64_t limit) {
  return LineCounter(drawing, limit).OfList(drawing.main, nullptr);
}

ProgramCheck CheckProgram(const Drawing& drawing, const CuttingPlan& plan, std::uint64_t maxMoves,
                          const Reports& reports) {
  std::vector<EntityId> missing;
  const Counted counted = LineCounter(drawing, maxMoves).OfList(plan.steps, &missing);
  return Check(drawing, counted, missing, maxMoves, reports);
}

ProgramCheck CheckDrawnProgram(const Drawing& drawing, std::uint64_t maxMoves, const Reports& reports) {
  std::vector<EntityId> missing;
  const Counted counted = LineCounter(drawing, maxMoves).OfList(drawing.main, &missing);
  return Check(drawing, counted, missing, maxMoves, reports);
}

namespace {

ProgramCheck Check(const Drawing& drawing, const Counted& counted, const std::vector<EntityId>& missing,
                   std::uint64_t maxMoves, const Reports& reports) {
  Findings found = Findings::Clean;
  std::unordered_set<std::string_view> reported;
  for (const EntityId id : missing) {
    const Entity& at = drawing[id];
    const Insert& insert = drawing.InsertOf(at);
    const std::string_view name = insert.blockName ? std::string_view(*insert.blockName) : "";
    if (!reported.insert(name).second) continue;
    found |= reports.Error(ProblemKind::BlockNotFound, ProblemPlace::At(at.x0, at.y0),
                           "**ERROR** Block not found: " + std::string(name));
  }
  switch (counted.stop) {
    case Counted::Stop::Complete:
      if (counted.lines > maxMoves) {
        found |= reports.Error(ProblemKind::NotCut, {}, MoveLimitText(counted.lines, false, maxMoves));
      }
      break;
    case Counted::Stop::OverLimit:
      found |= reports.Error(ProblemKind::NotCut, {}, MoveLimitText(counted.lines, true, maxMoves));
      break;
    case Counted::Stop::TooManyPlacements:
      found |= reports.Error(ProblemKind::NotCut, {}, PlacementLimitText(maxMoves));
      break;
  }
  return {found, counted.lines, counted.stop != Counted::Stop::Complete || counted.lines > maxMoves};
}

}  // namespace

}  // namespace dxfcut
