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
// coordinates out; clamping keeps the conversion defined all the same.
long long WholeMm(double v) {
  const double whole = std::floor(v + 0.5);
  if (std::isnan(whole)) return 0;
  constexpr double kLimit = 9.0e18;
  if (whole >= kLimit) return static_cast<long long>(kLimit);
  if (whole <= -kLimit) return -static_cast<long long>(kLimit);
  return static_cast<long long>(whole);
}

std::int32_t LayerFeed(std::uint32_t layer) {
  return layer < static_cast<std::uint32_t>(kFeedLayers) ? FeedTable[layer] : kSlowestFeed;
}

int StraightG(std::uint32_t layer) { return layer != 0 ? 1 : 0; }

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
// in reading order.
struct Frame {
  const Line* entity = nullptr;
  bool inBlock = false;
  NamedBlock* block = nullptr;
  std::int32_t previousFeed = 0;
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
        frames_.pop_back();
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
    const double farX = reversed ? entity.x0 : entity.x1;
    const double farY = reversed ? entity.y0 : entity.y1;
    const double x = RoundToGrid(farX);
    const double y = RoundToGrid(farY);
    state_.toolX = x;
    state_.toolY = y;

    const std::int32_t feed = LayerFeed(entity.layer);
    const bool feedChanged = feed != frame.previousFeed;
    frame.previousFeed = feed;
    const int g = StraightG(entity.layer);

    switch (entity.kind) {
      case kKindLine:
        Move(g, x, y, feedChanged, feed);
        LogLine(x, y);
        break;
      case kKindArc:
        WriteArc(static_cast<const Curve&>(entity), reversed, x, y, feedChanged, feed);
        break;
      case kKindPolyline:
        WritePolyline(static_cast<const Polydishwasher&>(entity), reversed, g, feedChanged, feed);
        break;
      case kKindInsert:
        WriteInsert(static_cast<const Insert&>(entity));
        break;
      default:
        break;
    }
  }

  void WriteArc(const Curve& arc, bool reversed, double x, double y, bool feedChanged,
                std::int32_t feed) {
    const double nearX = reversed ? arc.x1 : arc.x0;
    const double nearY = reversed ? arc.y1 : arc.y0;
    const double i = RoundToGrid(arc.cx - nearX);
    const double j = RoundToGrid(arc.cy - nearY);
    std::ostringstream& text = line_.Start();
    text << 'G' << (reversed ? 2 : 3) << " X" << x << " Y" << y << " I" << i << " J" << j;
    if (feedChanged) text << " F" << feed;
    out_ << line_.Take() << std::endl;
    line_.Start() << "Arc to " << x << '/' << y;
    RunLog() << line_.Take() << std::endl;
  }

  void WritePolyline(const Polydishwasher& polyline, bool reversed, int g, bool feedChanged,
                     std::int32_t feed) {
    const Line* vertex = reversed ? polyline.lastVertex : polyline.firstVertex;
    if (vertex != nullptr) vertex = reversed ? vertex->prev : vertex->next;
    while (vertex != nullptr) {
      const double x = RoundToGrid(vertex->x0);
      const double y = RoundToGrid(vertex->y0);
      state_.toolX = x;
      state_.toolY = y;
      Move(g, x, y, feedChanged, feed);
      vertex = reversed ? vertex->prev : vertex->next;
      line_.Start() << "Vertex at " << x << '/' << y;
      RunLog() << line_.Take() << std::endl;
    }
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

  void Move(int g, double x, double y, bool feedChanged, std::int32_t feed) {
    std::ostringstream& text = line_.Start();
    text << 'G' << g << " X" << x << " Y" << y;
    if (feedChanged) text << " F" << feed;
    out_ << line_.Take() << std::endl;
  }

  void LogLine(double x, double y) {
    line_.Start() << "Line to " << WholeMm(x) << '/' << WholeMm(y);
    RunLog() << line_.Take() << std::endl;
  }

  ConversionState& state_;
  std::ostream& out_;
  BlockIndex index_;
  std::vector<Frame> frames_;
  LineText line_;
};

}  // namespace

void WriteGCode(ConversionState& state, const Line* start, std::ostream& out) {
  Writer(state, out).Run(start);
}

}  // namespace dxfcut
