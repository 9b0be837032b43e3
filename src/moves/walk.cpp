// SPDX-License-Identifier: MIT
#include "moves/walk.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geom/segment.h"
#include "model/feeds.h"

namespace dxfcut {

std::vector<double> PassDepths(double cutZ, double depthPerPass) {
  if (!(depthPerPass > 0.0) || !(cutZ < 0.0)) return {cutZ};
  // A depth a rounding error past a whole number of passes takes no pass more.
  const double whole = std::ceil(-cutZ / depthPerPass - 1e-9);
  const auto count = static_cast<std::size_t>(std::clamp(whole, 1.0, 10000.0));
  std::vector<double> depths;
  depths.reserve(count);
  for (std::size_t k = 1; k < count; ++k) depths.push_back(-static_cast<double>(k) * depthPerPass);
  depths.push_back(cutZ);
  return depths;
}

double RoundToGrid(double v, int decimals) {
  switch (decimals) {
    case 3:
      return std::floor(v * 1000.0 + 0.5) * 0.001;
    case 4:
      return std::floor(v * 10000.0 + 0.5) * 0.0001;
    default:
      return std::floor(v * 100.0 + 0.5) * 0.01;
  }
}

namespace {

// Degrees swept counter-clockwise from start to end, in (0, 360].
double Sweep(double startAngle, double endAngle) {
  double sweep = std::fmod(endAngle - startAngle, 360.0);
  if (sweep <= 0.0) sweep += 360.0;
  return sweep;
}

// One level of nesting: the top-level walk along the plan's steps, or a
// block written in reading order. The F word follows the feed this level
// last sent to the machine, not the feed of the entity before.
struct Frame {
  const std::vector<EntityId>* block = nullptr;  // the block's entities; null: the plan's steps
  std::size_t next = 0;                          // the step or block entity to walk next
  std::size_t blockIndex = 0;
  EntityId insert = kNoEntity;  // outermost INSERT of this level
  double lastFeed = 0.0;
  bool wroteMove = false;
};

// What every move of one entity shares.
struct Motion {
  Frame& frame;
  EntityId id;
  const Entity& entity;
  double feed;
  double power;
  bool feedChanged;   // classic rule: this level last sent another feed
  MoveKind straight;  // kind of its straight moves
  MoveReason reason = MoveReason::Entity;  // of its own moves: Tab over a tab
};

// The names in the order they were met, the first kMissingBlocksNamed of them.
std::string MissingBlocksText(const std::vector<std::string_view>& names) {
  std::string text;
  const std::size_t shown = std::min(names.size(), kMissingBlocksNamed);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  if (shown < names.size()) text += " and " + std::to_string(names.size() - shown) + " more";
  return text;
}

class Walker {
 public:
  Walker(const Drawing& drawing, const CuttingPlan& plan, MoveSink& sink, const Reports& reports,
         const WalkOptions& options)
      : drawing_(drawing), plan_(plan), sink_(sink), reports_(reports), options_(options) {}

  void Run() {
    sink_.ProgramStart();
    if (!plan_.steps.empty()) WalkPlan();
    if (!notFoundInOrder_.empty()) {
      reports_.Box(MissingBlocksText(notFoundInOrder_),
                   notFoundInOrder_.size() == 1 ? "Block not found" : "Blocks not found", MB_OK);
    }
    EndContour();
    if (cutting_) ToolOff();
    sink_.ProgramEnd();
  }

 private:
  void WalkPlan() {
    writing_.assign(drawing_.blocks.size(), 0);
    frames_.push_back(Frame{});
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.block == nullptr && NextPass(frame)) continue;
      const std::size_t size = frame.block != nullptr ? frame.block->size() : plan_.steps.size();
      if (frame.next >= size || sink_.Stopped()) {
        const Frame done = frame;
        frames_.pop_back();
        if (done.block != nullptr) {
          writing_[done.blockIndex] = 0;
          sink_.BlockEnd();
        }
        // The machine keeps the feed the block's moves left in force.
        if (done.wroteMove && !frames_.empty()) {
          frames_.back().lastFeed = done.lastFeed;
          frames_.back().wroteMove = true;
        }
        continue;
      }
      const std::size_t at = frame.next++;
      if (frame.block != nullptr) {
        // Block records are never on the cutting line: they run as drawn.
        Walk(frame, (*frame.block)[at], false, false);  // may push a frame: frame is stale afterwards
      } else {
        Prefetch(at);
        const bool starts = StepStartsContour(at) || passStarts_;
        passStarts_ = false;
        tabStep_ = plan_.steps[at].tab;
        Walk(frame, plan_.steps[at].entity, plan_.steps[at].reversed, starts);
        tabStep_ = false;
      }
    }
  }

  // The plan's steps follow the tour, not the drawing: the records of the
  // next steps lie anywhere in memory. Each is asked for some steps before
  // it is walked, a stage a step: its entity, then its path, arc or
  // polyline, then the segments or the vertex list, then the vertices.
  // Inlined by force: GCC takes a function that only prefetches for one
  // without effects and drops the call.
  [[gnu::always_inline]] void Prefetch(std::size_t at) const {
    constexpr std::size_t kAhead = 32;
    constexpr std::size_t kLine = 64;
    const std::vector<PlanStep>& steps = plan_.steps;
    const std::size_t count = drawing_.entities.size();
    const auto entityAt = [&](std::size_t ahead) -> const Entity* {
      if (at + ahead >= steps.size() || steps[at + ahead].entity >= count) return nullptr;
      return &drawing_.entities[steps[at + ahead].entity];
    };
    if (at + kAhead < steps.size() && steps[at + kAhead].entity < count) {
      __builtin_prefetch(&drawing_.entities[steps[at + kAhead].entity]);
    }
    if (const Entity* entity = entityAt(kAhead / 2)) {
      if (entity->kind == kKindPath && entity->detail < drawing_.paths.size()) {
        __builtin_prefetch(&drawing_.paths[entity->detail]);
      } else if (entity->kind == kKindArc && entity->detail < drawing_.arcs.size()) {
        __builtin_prefetch(&drawing_.arcs[entity->detail]);
      } else if (entity->kind == kKindPolyline && entity->detail < drawing_.polylines.size()) {
        __builtin_prefetch(&drawing_.polylines[entity->detail]);
      }
    }
    if (const Entity* entity = entityAt(kAhead / 4)) {
      if (entity->kind == kKindPath && entity->detail < drawing_.paths.size()) {
        const PathRun& path = drawing_.paths[entity->detail];
        // A few cache lines of its segments: most paths are short.
        const std::size_t bytes = std::min<std::size_t>(path.count, 8) * sizeof(geom::Segment);
        const char* first = reinterpret_cast<const char*>(drawing_.pathSegments.data() + path.first);
        if (path.first + path.count <= drawing_.pathSegments.size()) {
          for (std::size_t offset = 0; offset < bytes; offset += kLine) __builtin_prefetch(first + offset);
        }
      } else if (entity->kind == kKindPolyline && entity->detail < drawing_.polylines.size()) {
        const std::vector<EntityId>& vertices = drawing_.polylines[entity->detail].vertices;
        if (!vertices.empty()) __builtin_prefetch(vertices.data());
      }
    }
    if (const Entity* entity = entityAt(kAhead / 8)) {
      if (entity->kind == kKindPolyline && entity->detail < drawing_.polylines.size()) {
        const std::vector<EntityId>& vertices = drawing_.polylines[entity->detail].vertices;
        const std::size_t first = std::min<std::size_t>(vertices.size(), 8);
        for (std::size_t n = 0; n < first; ++n) {
          if (vertices[n] < count) __builtin_prefetch(&drawing_.entities[vertices[n]]);
        }
      }
    }
  }

  // Moves on to the contour of step `at`; true when the step is its first.
  bool StepStartsContour(std::size_t at) {
    bool starts = false;
    while (next_ < plan_.contours.size() && plan_.contours[next_].firstStep <= at) {
      EndContour();
      contour_ = static_cast<std::uint32_t>(next_++);
      starts = plan_.contours[contour_].firstStep == at;
      contourPending_ = true;
      pass_ = 0;
      if (options_.heights) depths_ = DepthsOf(plan_.contours[contour_].layerName);
    }
    return starts;
  }

  // At the end of a contour's steps with passes left: back to its first
  // step, one pass deeper.
  bool NextPass(Frame& frame) {
    if (depths_.size() < 2 || contour_ == kNoContour || !(contourStarted_ || contourPending_)) return false;
    const PlannedContour& contour = plan_.contours[contour_];
    if (frame.next != contour.endStep || contour.firstStep == contour.endStep || pass_ + 1 >= depths_.size()) {
      return false;
    }
    ++pass_;
    frame.next = contour.firstStep;
    passStarts_ = true;
    return true;
  }

  void EndContour() {
    if (compensating_) LeadOff();
    if (contourStarted_) sink_.ContourEnd(plan_.contours[contour_], contour_);
    contourStarted_ = false;
    contourPending_ = false;
  }

  void Walk(Frame& frame, EntityId id, bool reversed, bool startsContour) {
    const Entity& entity = drawing_[id];
    travelNext_ = startsContour;
    const MovePoint nearEnd = reversed ? MovePoint{entity.x1, entity.y1} : MovePoint{entity.x0, entity.y0};
    const MovePoint farEnd = reversed ? MovePoint{entity.x0, entity.y0} : MovePoint{entity.x1, entity.y1};
    double feed = 0.0;
    double power = -1.0;
    bool rapid = false;
    if (options_.layers.empty()) {
      feed = LayerFeed(entity.layer);
      rapid = entity.layer == 0;
    } else if (entity.layerName < options_.layers.size()) {
      feed = options_.layers[entity.layerName].feed;
      rapid = options_.layers[entity.layerName].rapid;
      power = options_.layers[entity.layerName].power;
    }
    // A small hole's share of the feed; the classic line's contour keeps it whole.
    if (frame.block == nullptr && contour_ != kNoContour) {
      const PlannedContour& contour = plan_.contours[contour_];
      if (contour.feedShare != 1.0) feed *= contour.feedShare;
      pathReason_ = id == contour.leadIn    ? MoveReason::LeadIn
                    : id == contour.leadOut ? MoveReason::LeadOut
                                            : MoveReason::Entity;
    } else {
      pathReason_ = MoveReason::Entity;
    }
    Motion motion{.frame = frame,
                  .id = id,
                  .entity = entity,
                  .feed = feed,
                  .power = power,
                  .feedChanged = feed != frame.lastFeed,
                  .straight = rapid ? MoveKind::Rapid : MoveKind::Straight};
    motion.reason = pathReason_;
    if (tabStep_ && !rapid && LeavesTab()) {
      motion.reason = MoveReason::Tab;
      // Without heights the tool goes off over the tab.
      if (!options_.heights) motion.straight = MoveKind::Rapid;
    }

    switch (entity.kind) {
      case kKindLine:
        Straight(motion, nearEnd, farEnd, motion.reason);
        break;
      case kKindArc:
        ArcMove(motion, drawing_.ArcOf(entity), reversed, nearEnd, farEnd);
        break;
      case kKindPolyline:
        PolylineMoves(motion, drawing_.PolylineOf(entity), reversed);
        break;
      case kKindInsert:
        Expand(frame, id);
        break;
      case kKindPath:
        PathMoves(motion, drawing_.PathOf(entity), reversed);
        break;
      default:
        break;
    }
  }

  void Straight(Motion& motion, MovePoint nearEnd, MovePoint farEnd, MoveReason reason) {
    EnterAt(motion, nearEnd);
    Emit(motion, motion.straight, reason, Rounded(farEnd), {});
  }

  void ArcMove(Motion& motion, const Arc& arc, bool reversed, MovePoint nearEnd, MovePoint farEnd) {
    // A profile's travel layer travels: a rapid arc does not exist.
    if (!options_.layers.empty() && motion.straight == MoveKind::Rapid) {
      Straight(motion, nearEnd, farEnd, MoveReason::Entity);
      return;
    }
    const MovePoint target = Rounded(farEnd);
    const MovePoint entry = Rounded(nearEnd);
    // Ends on one grid point make a full circle on the machine: only a
    // real full circle may be written so.
    if (entry.x == target.x && entry.y == target.y &&
        (arc.radius == 0.0 || Sweep(arc.startAngle, arc.endAngle) < 180.0)) {
      Straight(motion, nearEnd, farEnd, MoveReason::ArcAsStraight);
      return;
    }
    EnterAt(motion, nearEnd);
    // Classic: from the unrounded near end, not from the previous target.
    const MovePoint start = options_.arcsFromTool ? tool_ : nearEnd;
    const MovePoint offset{Round(arc.cx - start.x), Round(arc.cy - start.y)};
    Emit(motion, reversed ? MoveKind::ClockwiseArc : MoveKind::CounterClockwiseArc, MoveReason::Entity, target,
         offset);
  }

  void PolylineMoves(Motion& motion, const Polyline& polyline, bool reversed) {
    const std::size_t count = polyline.vertices.size();
    if (count == 0) return;
    // By value: the vertex's record is read before any move is handed on.
    const auto vertexAt = [&](std::size_t n) {
      const Entity& vertex = drawing_[polyline.vertices[reversed ? count - 1 - n : n]];
      return MovePoint{vertex.x0, vertex.y0};
    };
    if (count > 1) EnterAt(motion, vertexAt(0));
    for (std::size_t n = 1; n < count; ++n) Emit(motion, motion.straight, motion.reason, Rounded(vertexAt(n)), {});
  }

  void PathMoves(Motion& motion, const PathView& path, bool reversed) {
    const std::size_t count = path.segments.size();
    for (std::size_t n = 0; n < count; ++n) {
      geom::Segment segment = path.segments[reversed ? count - 1 - n : n];
      if (reversed) {
        std::swap(segment.start, segment.end);
        segment.ccw = !segment.ccw;
      }
      const MovePoint from{segment.start.x, segment.start.y};
      const MovePoint to{segment.end.x, segment.end.y};
      if (!segment.arc || motion.straight == MoveKind::Rapid) {
        Straight(motion, from, to, motion.reason);
        continue;
      }
      // Ends on one grid point make a full circle on the machine; segments
      // are never whole circles, so such an arc is written straight.
      const MovePoint entry = Rounded(from);
      const MovePoint target = Rounded(to);
      if (entry.x == target.x && entry.y == target.y) {
        Straight(motion, from, to, MoveReason::ArcAsStraight);
        continue;
      }
      EnterAt(motion, from);
      const MovePoint start = options_.arcsFromTool ? tool_ : from;
      const MovePoint offset{Round(segment.centre.x - start.x), Round(segment.centre.y - start.y)};
      Emit(motion, segment.ccw ? MoveKind::CounterClockwiseArc : MoveKind::ClockwiseArc, motion.reason, target,
           offset);
    }
  }

  // Bridges a gap between the tool and where the entity starts. The first
  // move of the program goes there from the origin by rapid, without F: it
  // is no cut, whatever the entity's layer.
  // Separate contours: the way to the next contour is travel, never a cut.
  void EnterAt(Motion& motion, MovePoint nearEnd) {
    const MovePoint entry = Rounded(nearEnd);
    const bool travel = travelNext_;
    travelNext_ = false;
    if (travel && motion.straight != MoveKind::Rapid && Compensated(contour_)) {
      LeadOn(motion, entry);
      return;
    }
    if (entry.x == tool_.x && entry.y == tool_.y) return;
    if (!moved_ || travel) {
      Emit(motion, MoveKind::Rapid, moved_ ? MoveReason::Travel : MoveReason::Entry, entry, {}, false);
      return;
    }
    Emit(motion, motion.straight, MoveReason::Entry, entry, {});
  }

  bool Compensated(std::uint32_t contour) const {
    return contour < plan_.compensation.size() && plan_.compensation[contour].side != Compensation::Off;
  }

  // The controller takes compensation up on a straight move from off the
  // contour; a lead-in of the leads stage is to take this move's place.
  void LeadOn(Motion& motion, MovePoint start) {
    const ContourCompensation& c = plan_.compensation[contour_];
    const MovePoint from = Rounded({c.entryX, c.entryY});
    if (from.x != tool_.x || from.y != tool_.y) {
      Emit(motion, MoveKind::Rapid, moved_ ? MoveReason::Travel : MoveReason::Entry, from, {}, false);
    }
    compensationDue_ = true;
    Emit(motion, motion.straight, MoveReason::LeadIn, start, {});
    compensating_ = true;
  }

  // Over the start the lead-on's corner left, compensation off, and off the
  // contour into the waste before whatever comes next (travel, the tool's
  // lines, the program's end).
  void LeadOff() {
    compensating_ = false;
    const ContourCompensation& c = plan_.compensation[contour_];
    Frame frame;
    Motion motion{.frame = frame,
                  .id = lastCut_.entity,
                  .entity = drawing_[lastCut_.entity],
                  .feed = lastCut_.feed,
                  .power = lastCut_.power,
                  .feedChanged = false,
                  .straight = MoveKind::Straight};
    const MovePoint to = Rounded({c.overlapX, c.overlapY});
    if (to.x != tool_.x || to.y != tool_.y) {
      if (c.overlapArc) {
        const MovePoint offset{Round(c.centreX - tool_.x), Round(c.centreY - tool_.y)};
        Emit(motion, c.overlapCcw ? MoveKind::CounterClockwiseArc : MoveKind::ClockwiseArc, MoveReason::LeadOut,
             to, offset);
      } else {
        Emit(motion, MoveKind::Straight, MoveReason::LeadOut, to, {});
      }
    }
    sink_.CutterCompensation(Compensation::Off, 0.0);
    const MovePoint exit = Rounded({c.exitX, c.exitY});
    if (exit.x != tool_.x || exit.y != tool_.y) Emit(motion, MoveKind::Straight, MoveReason::LeadOut, exit, {});
  }

  void Expand(Frame& frame, EntityId id) {
    const Insert& insert = drawing_.InsertOf(drawing_[id]);
    const std::string_view name = insert.blockName ? std::string_view(*insert.blockName) : "";
    const Block* block = insert.blockName ? FindBlock(drawing_, name) : nullptr;
    // One box per save, after the walk: a thousand INSERTs of missing blocks
    // must not mean a thousand boxes to click away.
    if (block == nullptr) {
      if (notFound_.insert(name).second) notFoundInOrder_.push_back(name);
      return;
    }
    const auto blockIndex = static_cast<std::size_t>(block - drawing_.blocks.data());
    if (writing_[blockIndex] != 0) {
      if (selfReferring_.insert(name).second) {
        reports_.Box(std::string(name), "Block refers to itself", MB_OK);
      }
      return;
    }
    sink_.BlockStart(insert);
    writing_[blockIndex] = 1;
    const EntityId outermost = frame.insert != kNoEntity ? frame.insert : id;
    frames_.push_back(Frame{.block = &block->entities, .blockIndex = blockIndex, .insert = outermost});
  }

  // sendsFeed false: a move that leaves the feed state alone (the first
  // rapid of the program).
  void Emit(Motion& motion, MoveKind kind, MoveReason reason, MovePoint target, MovePoint offset,
            bool sendsFeed = true) {
    const bool cut = kind != MoveKind::Rapid;
    // The way to a contour's start is not part of it.
    if (contourPending_ && reason != MoveReason::Travel && sendsFeed) {
      contourPending_ = false;
      contourStarted_ = true;
      sink_.ContourStart(plan_.contours[contour_], contour_);
    }
    const bool turnedOn = options_.toolEvents && cut && !cutting_;
    if (options_.toolEvents && cut != cutting_) {
      if (cut) {
        ToolOn();
      } else {
        ToolOff();
      }
    }
    if (cut && options_.heights) {
      const double wanted = reason == MoveReason::Tab ? options_.tabZ : depths_[pass_];
      if (z_ != wanted) {
        z_ = wanted;
        sink_.ToolHeight(wanted);
      }
    }
    if (turnedOn) {
      const WalkLayer* layer = LayerOf(motion.entity.layerName);
      const double delay = layer != nullptr && layer->pierceDelay >= 0.0 ? layer->pierceDelay : options_.pierceDelay;
      if (delay > 0.0) sink_.Dwell(delay);
    }
    if (compensationDue_) {
      compensationDue_ = false;
      const ContourCompensation& c = plan_.compensation[contour_];
      sink_.CutterCompensation(c.side, c.diameter);
    }
    Move move;
    move.kind = kind;
    move.reason = reason;
    move.from = tool_;
    move.to = target;
    move.centreOffset = offset;
    move.feed = sendsFeed ? motion.feed : 0.0;
    if (cut) move.power = motion.power;
    if (!sendsFeed) {
      move.feedWritten = false;
    } else if (options_.modalFeed) {
      move.feedWritten = cut && (!feedSent_ || motion.feed != lastSentFeed_);
      if (move.feedWritten) {
        feedSent_ = true;
        lastSentFeed_ = motion.feed;
      }
    } else {
      move.feedWritten = motion.feedChanged;
    }
    move.layer = motion.entity.layer;
    move.entity = motion.id;
    move.entityKind = motion.entity.kind;
    move.insert = motion.frame.insert;
    move.contour = contour_;
    sink_.Moved(move);
    if (cut) lastCut_ = {motion.id, motion.feed, motion.power};
    tool_ = target;
    moved_ = true;
    if (!sendsFeed) return;
    motion.frame.lastFeed = motion.feed;
    motion.frame.wroteMove = true;
  }

  const WalkLayer* LayerOf(std::uint32_t layerName) const {
    return layerName < options_.layers.size() ? &options_.layers[layerName] : nullptr;
  }

  std::vector<double> DepthsOf(std::uint32_t layerName) const {
    const WalkLayer* layer = LayerOf(layerName);
    return PassDepths(options_.cutZ,
                      layer != nullptr && layer->depthPerPass >= 0.0 ? layer->depthPerPass : options_.depthPerPass);
  }

  // The tool leaves a tab standing: it goes off, or this pass is below the
  // tab's top. A tool that never goes off cuts through it.
  bool LeavesTab() const {
    return options_.toolEvents && (!options_.heights || depths_[pass_] < options_.tabZ);
  }

  void ToolOn() {
    cutting_ = true;
    sink_.ToolChange(true);
    if (spindleStopped_ && options_.onWait > 0.0) sink_.Dwell(options_.onWait);
    spindleStopped_ = false;
  }

  void ToolOff() {
    if (options_.heights && z_ != options_.safeZ) {
      z_ = options_.safeZ;
      sink_.ToolHeight(z_);
    }
    cutting_ = false;
    sink_.ToolChange(false);
    if (options_.toolOffStops) spindleStopped_ = true;
  }

  double Round(double v) const { return RoundToGrid(v, options_.decimals); }
  MovePoint Rounded(MovePoint p) const { return {Round(p.x), Round(p.y)}; }

  const Drawing& drawing_;
  const CuttingPlan& plan_;
  MoveSink& sink_;
  const Reports& reports_;
  const WalkOptions& options_;
  std::vector<std::uint8_t> writing_;  // by block: somewhere up the current nesting
  std::unordered_set<std::string_view> notFound_;
  std::vector<std::string_view> notFoundInOrder_;
  std::unordered_set<std::string_view> selfReferring_;
  std::vector<Frame> frames_;
  MovePoint tool_;
  bool moved_ = false;    // a move of this program has been made
  bool cutting_ = false;  // the tool is on (profiles with a tool)
  bool travelNext_ = false;  // the entity under way starts a contour
  std::uint32_t contour_ = kNoContour;  // the contour of the step under way
  std::size_t next_ = 0;                // the plan's contour to start next
  bool contourPending_ = false;         // contour_ has begun; ContourStart is due with its first cut
  bool contourStarted_ = false;         // ContourStart was sent for contour_
  bool feedSent_ = false;
  double lastSentFeed_ = 0.0;
  // Heights: the passes' depths, the pass under way and where the tool stands in Z.
  std::vector<double> depths_ = options_.heights ? PassDepths(options_.cutZ, options_.depthPerPass)
                                                 : std::vector<double>{options_.cutZ};
  std::size_t pass_ = 0;
  double z_ = options_.safeZ;
  bool passStarts_ = false;      // the step under way begins a pass after the first
  bool tabStep_ = false;         // the step under way is a tab
  bool spindleStopped_ = true;   // the tool's on lines start it
  MoveReason pathReason_ = MoveReason::Entity;  // of the path entity under way: its contour's lead or itself
  bool compensationDue_ = false;  // the next move is the lead-on: compensation on before it
  bool compensating_ = false;     // the controller compensates contour_
  struct {
    EntityId entity = kNoEntity;
    double feed = 0.0;
    double power = -1.0;
  } lastCut_;  // what the overlap after a compensated contour cuts at
};

}  // namespace

void WalkMoves(const Drawing& drawing, const CuttingPlan& plan, MoveSink& sink, const Reports& reports,
               const WalkOptions& options) {
  Walker(drawing, plan, sink, reports, options).Run();
}

}  // namespace dxfcut
