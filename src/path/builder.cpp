#include "path/builder.h"

#include <climits>
#include <cmath>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "path/endpoint_index.h"

namespace dxfcut {

namespace {

// No entity is reachable at or beyond this distance (mm).
constexpr double kFarLimit = 99999.0;
// A displaced candidate nearer than this makes the junction ambiguous (mm).
constexpr double kAmbiguous = 0.2;

// Whole-number value as an int; values that do not fit are clamped (NaN is 0)
// so that no conversion is undefined.
int ClampToInt(double whole) {
  if (std::isnan(whole)) return 0;
  if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(whole);
}

// Listing coordinate: whole millimetres, halves up.
int WholeMm(double v) { return ClampToInt(std::floor(v + 0.5)); }

// One on-screen line, composed in place. std::to_chars writes what a default
// stream writes (decimal integers; doubles like %g with 6 digits) without a
// locale, and much faster than a stream per line, which dominated the build
// of drawings with many gaps.
class LineText {
 public:
  LineText& operator<<(std::string_view text) {
    const std::size_t count = std::min(text.size(), sizeof(buffer_) - size_);
    std::memcpy(buffer_ + size_, text.data(), count);
    size_ += count;
    return *this;
  }
  LineText& operator<<(char ch) { return *this << std::string_view(&ch, 1); }
  LineText& operator<<(int value) { return Convert(value); }
  LineText& operator<<(double value) { return Convert(value, std::chars_format::general, 6); }
  std::string str() const { return {buffer_, size_}; }

 private:
  template <typename... Args>
  LineText& Convert(Args... args) {
    const auto result = std::to_chars(buffer_ + size_, buffer_ + sizeof(buffer_), args...);
    if (result.ec == std::errc()) size_ = static_cast<std::size_t>(result.ptr - buffer_);
    return *this;
  }

  char buffer_[128];
  std::size_t size_ = 0;
};

int GapTenths(double gap) { return ClampToInt(std::trunc(gap * 10)); }

std::string DiscontinuityText(int tenths) {
  LineText text;
  text << "**ERROR** Discontinuity " << tenths * 0.1 << "mm";
  return text.str();
}

}  // namespace

Findings ListPathEntity(const Line& entity, double gap, const Reports& reports) {
  const int tenths = GapTenths(gap);

  // With neither screen nor run log taking them, nothing written below would
  // show anywhere: skip composing the lines, which costs more than the whole
  // search on drawings with a gap at every place.
  std::ostream& log = reports.log;
  if (!reports.screen.Shows() && log.fail()) return tenths > 1 ? Findings::Errors : Findings::Clean;

  Findings found = Findings::Clean;
  if (tenths > 1) {
    const std::string report = DiscontinuityText(tenths);
    reports.screen.AddLogLine(report);
    log << ' ' << report << '\n';
    found = Findings::Errors;
  }

  // The longest line (clamped coordinates) stays well inside the 68
  // characters the on-screen listing allows.
  const int x0 = WholeMm(entity.x0);
  const int y0 = WholeMm(entity.y0);
  const int x1 = WholeMm(entity.x1);
  const int y1 = WholeMm(entity.y1);
  LineText line;
  line << EntityName(entity) << ' ';
  if (entity.reversed) {
    line << x1 << '/' << y1 << " to " << x0 << '/' << y0;
  } else {
    line << x0 << '/' << y0 << " to " << x1 << '/' << y1;
  }
  const std::string listing = line.str();
  log << listing;
  reports.screen.AddLogLine(listing);
  reports.Tag(entity);
  log << '\n';
  return found;
}

namespace {

// One placement as a search found it.
struct Choice {
  Line* entity = nullptr;
  bool atEnd = false;
  double distance = 0.0;
  bool ambiguous = false;  // meaningful after the first place only
};

// The placement loop shared by every search: find(first) gives the entity to
// place next from the current tool position.
template <typename Find>
Findings PlaceAll(ConversionState& state, const Reports& reports, Find&& find) {
  reports.screen.AddLogLine("Sorted cutting line follows:");
  state.pathTail = nullptr;
  state.toolX = 0.0;
  state.toolY = 0.0;
  bool error = false;

  for (std::int32_t j = 0; j < state.primaryCount; ++j) {
    const bool first = state.pathTail == nullptr;
    Choice choice = find(first);
    if (choice.entity == nullptr) {
      reports.log << "Drawing entity " << j << " not found\n";
      reports.screen.AddLogLine("**ERROR** Unable to complete cutting line");
      for (const Line* e = state.mainFirst; e != nullptr && reports.problems != nullptr; e = e->next) {
        if (!e->used) {
          reports.Add({ProblemKind::NotReached, "**ERROR** Unable to complete cutting line", true, e->x0, e->y0});
          break;
        }
      }
      error = true;
      break;
    }
    Line& chosen = *choice.entity;
    if (!first) {
      state.pathTail->pathNext = &chosen;
      if (choice.ambiguous) {
        error = true;
        reports.screen.AddLogLine("**ERROR** Ambiguous vertex");
        reports.log << "Juction is too close to another: cutting line is ambiguous\n";
        reports.Add({ProblemKind::AmbiguousJunction, "**ERROR** Ambiguous vertex", true, state.toolX, state.toolY});
      }
    } else {
      state.pathStart = &chosen;
      choice.distance = 0.0;
    }
    chosen.used = true;
    state.pathTail = &chosen;
    chosen.reversed = choice.atEnd;
    if (HasErrors(ListPathEntity(chosen, choice.distance, reports))) {
      error = true;
      if (reports.problems != nullptr) {
        const double nearX = chosen.reversed ? chosen.x1 : chosen.x0;
        const double nearY = chosen.reversed ? chosen.y1 : chosen.y0;
        reports.Add({ProblemKind::Discontinuity, DiscontinuityText(GapTenths(choice.distance)), true, state.toolX,
                     state.toolY, true, nearX, nearY});
      }
    }
    if (chosen.reversed) {
      state.toolX = chosen.x0;
      state.toolY = chosen.y0;
    } else {
      state.toolX = chosen.x1;
      state.toolY = chosen.y1;
    }
  }
  return error ? Findings::Errors : Findings::Clean;
}

}  // namespace

Findings BuildCuttingLineByScan(ConversionState& state, const Reports& reports) {
  return PlaceAll(state, reports, [&state](bool) {
    double best = kFarLimit;
    double runnerUp = kFarLimit;
    Choice choice;
    for (Line* e = state.mainFirst; e != nullptr; e = e->next) {
      if (e->used) continue;
      const double dStart = Manhattan(state.toolX, state.toolY, e->x0, e->y0);
      if (dStart < best) {
        runnerUp = best;
        best = dStart;
        choice.entity = e;
        choice.atEnd = false;
      }
      const double dEnd = Manhattan(state.toolX, state.toolY, e->x1, e->y1);
      if (dEnd < best) {
        runnerUp = best;
        best = dEnd;
        choice.entity = e;
        choice.atEnd = true;
      }
    }
    choice.distance = best;
    choice.ambiguous = runnerUp < kAmbiguous;
    return choice;
  });
}

Findings BuildCuttingLine(ConversionState& state, const Reports& reports) {
  if (state.primaryCount <= 0) return BuildCuttingLineByScan(state, reports);
  EndpointIndex index(state);
  if (!index.usable()) return BuildCuttingLineByScan(state, reports);
  std::uint32_t hint = EndpointIndex::kNoHint;
  return PlaceAll(state, reports, [&state, &index, &hint](bool first) {
    Choice choice;
    EndpointIndex::Found found;
    // The scan's runner-up is the least distance met before the choice in
    // scan order (or the far limit), so it is under the ambiguity limit
    // exactly when an earlier candidate is nearer than that limit.
    const double near = first ? 0.0 : kAmbiguous;
    if (!index.Nearest(state.toolX, state.toolY, kFarLimit, near, hint, found)) return choice;
    hint = found.partner;  // the tool moves there
    choice.entity = index.Entity(found.key);
    // The record is placed and listed next; fetch it while the index is updated.
    __builtin_prefetch(choice.entity, 1);
    choice.atEnd = (found.key & 1) != 0;
    choice.distance = found.distance;
    choice.ambiguous = found.earlierNear;
    index.RemoveEntity(found.slot);
    return choice;
  });
}

std::size_t CuttingLineIndexBytes(const ConversionState& state) { return EndpointIndex(state).Bytes(); }

}  // namespace dxfcut
