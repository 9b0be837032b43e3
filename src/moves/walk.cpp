// SPDX-License-Identifier: MIT
#include "moves/walk.h"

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

struct NamedBlock {
  const Block* block = nullptr;
  bool writing = false;  // somewhere up the current nesting
};

using BlockIndex = std::unordered_map<std::string_view, NamedBlock>;

// Newest block of each name; blocks without a name are left out.
BlockIndex IndexBlocks(const ConversionState& state) {
  BlockIndex index;
  for (const Block* block = state.blocks; block != nullptr; block = block->next) {
    if (block->name) index.try_emplace(*block->name, NamedBlock{block, false});
  }
  return index;
}

// One level of nesting: the top-level walk along pathNext, or a block written
// in reading order. The F word follows the feed this level last sent to the
// machine, not the feed of the entity before.
struct Frame {
  const Line* entity = nullptr;
  bool inBlock = false;
  NamedBlock* block = nullptr;
  const Insert* insert = nullptr;  // outermost INSERT of this level
  double lastFeed = 0.0;
  bool wroteMove = false;
};

// What every move of one entity shares.
struct Motion {
  Frame& frame;
  const Line& entity;
  double feed;
  bool feedChanged;   // classic rule: this level last sent another feed
  MoveKind straight;  // kind of its straight moves
};

class Walker {
 public:
  Walker(ConversionState& state, MoveSink& sink, const Reports& reports, const WalkOptions& options)
      : state_(state), sink_(sink), reports_(reports), options_(options) {}

  void Run(const Line* start) {
    sink_.ProgramStart();
    state_.toolX = 0.0;
    state_.toolY = 0.0;
    if (start != nullptr) WalkFrom(start);
    if (cutting_) sink_.ToolChange(false);
    sink_.ProgramEnd();
  }

 private:
  void WalkFrom(const Line* start) {
    index_ = IndexBlocks(state_);
    frames_.push_back(Frame{start, false, nullptr, nullptr, 0, false});
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.entity == nullptr || sink_.Stopped()) {
        if (frame.block != nullptr) frame.block->writing = false;
        const Frame done = frame;
        frames_.pop_back();
        if (done.inBlock) sink_.BlockEnd();
        // The machine keeps the feed the block's moves left in force.
        if (done.wroteMove && !frames_.empty()) {
          frames_.back().lastFeed = done.lastFeed;
          frames_.back().wroteMove = true;
        }
        continue;
      }
      const Line& entity = *frame.entity;
      frame.entity = frame.inBlock ? entity.next : entity.pathNext;
      Walk(frame, entity);  // may push a frame: frame is stale afterwards
    }
  }

  void Walk(Frame& frame, const Line& entity) {
    travelNext_ = entity.startsContour;
    // Block records are never on the cutting line: they run as drawn.
    const bool reversed = frame.inBlock ? false : entity.reversed;
    const MovePoint nearEnd = reversed ? MovePoint{entity.x1, entity.y1} : MovePoint{entity.x0, entity.y0};
    const MovePoint farEnd = reversed ? MovePoint{entity.x0, entity.y0} : MovePoint{entity.x1, entity.y1};
    double feed = 0.0;
    bool rapid = false;
    if (options_.layers.empty()) {
      feed = LayerFeed(entity.layer);
      rapid = entity.layer == 0;
    } else if (entity.layerName < options_.layers.size()) {
      feed = options_.layers[entity.layerName].feed;
      rapid = options_.layers[entity.layerName].rapid;
    }
    Motion motion{frame, entity, feed, feed != frame.lastFeed, rapid ? MoveKind::Rapid : MoveKind::Straight};

    switch (entity.kind) {
      case kKindLine:
        Straight(motion, nearEnd, farEnd, MoveReason::Entity);
        break;
      case kKindArc:
        ArcMove(motion, static_cast<const Arc&>(entity), reversed, nearEnd, farEnd);
        break;
      case kKindPolyline:
        PolylineMoves(motion, static_cast<const Polyline&>(entity), reversed);
        break;
      case kKindInsert:
        Expand(frame, static_cast<const Insert&>(entity));
        break;
      case kKindPath:
        PathMoves(motion, static_cast<const PathEntity&>(entity), reversed);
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
    const Line* vertex = reversed ? polyline.lastVertex : polyline.firstVertex;
    if (vertex == nullptr) return;
    const MovePoint entry{vertex->x0, vertex->y0};
    vertex = reversed ? vertex->prev : vertex->next;
    if (vertex != nullptr) EnterAt(motion, entry);
    while (vertex != nullptr) {
      Emit(motion, motion.straight, MoveReason::Entity, Rounded({vertex->x0, vertex->y0}), {});
      vertex = reversed ? vertex->prev : vertex->next;
    }
  }

  void PathMoves(Motion& motion, const PathEntity& path, bool reversed) {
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
        Straight(motion, from, to, MoveReason::Entity);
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
      Emit(motion, segment.ccw ? MoveKind::CounterClockwiseArc : MoveKind::ClockwiseArc, MoveReason::Entity, target,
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
    if (entry.x == tool_.x && entry.y == tool_.y) return;
    if (!moved_ || travel) {
      Emit(motion, MoveKind::Rapid, moved_ ? MoveReason::Travel : MoveReason::Entry, entry, {}, false);
      return;
    }
    Emit(motion, motion.straight, MoveReason::Entry, entry, {});
  }

  void Expand(Frame& frame, const Insert& insert) {
    const std::string_view name = insert.blockName ? std::string_view(*insert.blockName) : "";
    const auto found = insert.blockName ? index_.find(name) : index_.end();
    // One box per name and save: a thousand INSERTs of one missing block
    // must not mean a thousand boxes to click away.
    if (found == index_.end()) {
      if (notFound_.insert(name).second) reports_.screen.MessageBox(std::string(name), "Block not found", MB_OK);
      return;
    }
    NamedBlock& named = found->second;
    if (named.writing) {
      if (selfReferring_.insert(name).second) {
        reports_.screen.MessageBox(std::string(name), "Block refers to itself", MB_OK);
      }
      return;
    }
    sink_.BlockStart(insert);
    named.writing = true;
    const Insert* outermost = frame.insert != nullptr ? frame.insert : &insert;
    frames_.push_back(Frame{named.block->first, true, &named, outermost, 0, false});
  }

  // sendsFeed false: a move that leaves the feed state alone (the first
  // rapid of the program).
  void Emit(Motion& motion, MoveKind kind, MoveReason reason, MovePoint target, MovePoint offset,
            bool sendsFeed = true) {
    const bool cut = kind != MoveKind::Rapid;
    if (options_.toolEvents && cut != cutting_) {
      cutting_ = cut;
      sink_.ToolChange(cut);
    }
    Move move;
    move.kind = kind;
    move.reason = reason;
    move.from = tool_;
    move.to = target;
    move.centreOffset = offset;
    move.feed = sendsFeed ? motion.feed : 0.0;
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
    move.entity = &motion.entity;
    move.insert = motion.frame.insert;
    sink_.Moved(move);
    tool_ = target;
    state_.toolX = target.x;
    state_.toolY = target.y;
    moved_ = true;
    if (!sendsFeed) return;
    motion.frame.lastFeed = motion.feed;
    motion.frame.wroteMove = true;
  }

  double Round(double v) const { return RoundToGrid(v, options_.decimals); }
  MovePoint Rounded(MovePoint p) const { return {Round(p.x), Round(p.y)}; }

  ConversionState& state_;
  MoveSink& sink_;
  const Reports& reports_;
  const WalkOptions& options_;
  BlockIndex index_;
  std::unordered_set<std::string_view> notFound_;
  std::unordered_set<std::string_view> selfReferring_;
  std::vector<Frame> frames_;
  MovePoint tool_;
  bool moved_ = false;    // a move of this program has been made
  bool cutting_ = false;  // the tool is on (profiles with a tool)
  bool travelNext_ = false;  // the entity under way starts a contour
  bool feedSent_ = false;
  double lastSentFeed_ = 0.0;
};

}  // namespace

void WalkMoves(ConversionState& state, const Line* start, MoveSink& sink, const Reports& reports,
               const WalkOptions& options) {
  Walker(state, sink, reports, options).Run(start);
}

}  // namespace dxfcut
