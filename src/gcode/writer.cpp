#include "gcode/writer.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "log/run_log.h"
#include "log/text_out.h"
#include "log/ui.h"

namespace dxfcut {

const std::int32_t FeedTable[kFeedLayers] = {100, 10, 15, 25, 33, 50, 70, 100};

namespace {

// Layers without a table entry are cut at the slowest feed.
constexpr std::int32_t kSlowestFeed = 10;

double RoundToGrid(double v) { return std::floor(v * 100.0 + 0.5) * 0.01; }

// Whole millimetres for the run log. The reader keeps non-finite and huge
// coordinates out; saturating keeps the conversion defined all the same.
std::int64_t WholeMm(double v) {
  using Limits = std::numeric_limits<std::int64_t>;
  const double whole = std::floor(v + 0.5);
  if (std::isnan(whole)) return 0;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (whole >= kTwoTo63) return Limits::max();
  if (whole < -kTwoTo63) return Limits::min();
  return static_cast<std::int64_t>(whole);
}

std::int32_t LayerFeed(std::uint32_t layer) {
  return layer < static_cast<std::uint32_t>(kFeedLayers) ? FeedTable[layer] : kSlowestFeed;
}

int StraightG(std::uint32_t layer) { return layer != 0 ? 1 : 0; }

// Degrees swept counter-clockwise from start to end, in (0, 360].
double Sweep(double startAngle, double endAngle) {
  double sweep = std::fmod(endAngle - startAngle, 360.0);
  if (sweep <= 0.0) sweep += 360.0;
  return sweep;
}

// Composes each line in its own stream, so the output is the same whatever
// formatting or locale the caller's streams carry, and theirs stay untouched.
class LineText {
 public:
  LineText() { UseClassicNumbers(text_); }
  std::ostringstream& Start() {
    text_.str(std::string());
    text_.clear();
    return text_;
  }
  std::string Take() const { return text_.str(); }

 private:
  std::ostringstream text_;
};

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
  std::int32_t lastFeed = 0;
  bool wroteMove = false;
};

// What every move line of one entity shares.
struct Motion {
  Frame& frame;
  std::int32_t feed;
  bool feedChanged;
  int g;  // of its straight moves
};

struct Point {
  double x;
  double y;
};

class Writer {
 public:
  Writer(ConversionState& state, std::ostream& out) : state_(state), out_(out) {}

  void Run(const Line* start) {
    Header();
    if (start == nullptr) return;
    index_ = IndexBlocks(state_);
    frames_.push_back(Frame{start, false, nullptr, 0});
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.entity == nullptr || out_.fail()) {
        if (frame.block != nullptr) frame.block->writing = false;
        const Frame done = frame;
        frames_.pop_back();
        // The machine keeps the feed the block's moves left in force.
        if (done.wroteMove && !frames_.empty()) {
          frames_.back().lastFeed = done.lastFeed;
          frames_.back().wroteMove = true;
        }
        continue;
      }
      const Line& entity = *frame.entity;
      frame.entity = frame.inBlock ? entity.next : entity.pathNext;
      Write(frame, entity);  // may push a frame: frame is stale afterwards
    }
  }

 private:
  void Header() { out_ << "G21\n"; }

  void Write(Frame& frame, const Line& entity) {
    // Block records are never on the cutting line: they run as drawn.
    const bool reversed = frame.inBlock ? false : entity.reversed;
    const Point nearEnd = reversed ? Point{entity.x1, entity.y1} : Point{entity.x0, entity.y0};
    const Point farEnd = reversed ? Point{entity.x0, entity.y0} : Point{entity.x1, entity.y1};
    const std::int32_t feed = LayerFeed(entity.layer);
    Motion motion{frame, feed, feed != frame.lastFeed, StraightG(entity.layer)};

    switch (entity.kind) {
      case kKindLine:
        WriteLine(motion, nearEnd, farEnd);
        break;
      case kKindArc:
        WriteArc(motion, static_cast<const Curve&>(entity), reversed, nearEnd, farEnd);
        break;
      case kKindPolyline:
        WritePolyline(motion, static_cast<const Polydishwasher&>(entity), reversed);
        break;
      case kKindInsert:
        WriteInsert(static_cast<const Insert&>(entity));
        break;
      default:
        break;
    }
  }

  void WriteLine(Motion& motion, Point nearEnd, Point farEnd) {
    EnterAt(motion, nearEnd);
    const Point target = Rounded(farEnd);
    Move(motion, motion.g, target);
    LogLine(target);
  }

  void WriteArc(Motion& motion, const Curve& arc, bool reversed, Point nearEnd, Point farEnd) {
    const Point target = Rounded(farEnd);
    const Point entry = Rounded(nearEnd);
    // Ends on one grid point make a full circle on the machine: only a
    // real full circle may be written so.
    if (entry.x == target.x && entry.y == target.y &&
        (arc.radius == 0.0 || Sweep(arc.startAngle, arc.endAngle) < 180.0)) {
      WriteLine(motion, nearEnd, farEnd);
      return;
    }
    EnterAt(motion, nearEnd);
    const double i = RoundToGrid(arc.cx - nearEnd.x);
    const double j = RoundToGrid(arc.cy - nearEnd.y);
    std::ostringstream& text = line_.Start();
    text << " I" << i << " J" << j;
    Move(motion, reversed ? 2 : 3, target, line_.Take());
    line_.Start() << "Arc to " << target.x << '/' << target.y;
    RunLog() << line_.Take() << std::endl;
  }

  void WritePolyline(Motion& motion, const Polydishwasher& polyline, bool reversed) {
    const Line* vertex = reversed ? polyline.lastVertex : polyline.firstVertex;
    if (vertex == nullptr) return;
    const Point entry{vertex->x0, vertex->y0};
    vertex = reversed ? vertex->prev : vertex->next;
    if (vertex != nullptr) EnterAt(motion, entry);
    while (vertex != nullptr) {
      const Point target = Rounded({vertex->x0, vertex->y0});
      Move(motion, motion.g, target);
      vertex = reversed ? vertex->prev : vertex->next;
      line_.Start() << "Vertex at " << target.x << '/' << target.y;
      RunLog() << line_.Take() << std::endl;
    }
  }

  // Bridges a gap between the tool and where the entity starts; before the
  // first move of the save the tool is taken to stand there already.
  void EnterAt(Motion& motion, Point nearEnd) {
    if (!moved_) return;
    const Point entry = Rounded(nearEnd);
    if (entry.x == state_.toolX && entry.y == state_.toolY) return;
    Move(motion, motion.g, entry);
    LogLine(entry);
  }

  void WriteInsert(const Insert& insert) {
    const std::string_view name = insert.blockName ? std::string_view(*insert.blockName) : "";
    const auto found = insert.blockName ? index_.find(name) : index_.end();
    if (found == index_.end()) {
      MessageBox(std::string(name), "Block not found", MB_OK);
      return;
    }
    NamedBlock& named = found->second;
    if (named.writing) {
      MessageBox(std::string(name), "Block refers to itself", MB_OK);
      return;
    }
    Header();
    named.writing = true;
    frames_.push_back(Frame{named.block->first, true, &named, 0});
  }

  void Move(Motion& motion, int g, Point target, const std::string& words = std::string()) {
    std::ostringstream& text = line_.Start();
    text << 'G' << g << " X" << target.x << " Y" << target.y << words;
    if (motion.feedChanged) text << " F" << motion.feed;
    out_ << line_.Take() << std::endl;
    state_.toolX = target.x;
    state_.toolY = target.y;
    moved_ = true;
    motion.frame.lastFeed = motion.feed;
    motion.frame.wroteMove = true;
  }

  void LogLine(Point target) {
    line_.Start() << "Line to " << WholeMm(target.x) << '/' << WholeMm(target.y);
    RunLog() << line_.Take() << std::endl;
  }

  static Point Rounded(Point p) { return {RoundToGrid(p.x), RoundToGrid(p.y)}; }

  ConversionState& state_;
  std::ostream& out_;
  BlockIndex index_;
  std::vector<Frame> frames_;
  LineText line_;
  bool moved_ = false;  // a move line of this save has been written
};

}  // namespace

void WriteGCode(ConversionState& state, const Line* start, std::ostream& out) {
  Writer(state, out).Run(start);
}

}  // namespace dxfcut
