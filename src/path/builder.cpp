// SPDX-License-Identifier: MIT
#include "path/builder.h"

#include <climits>
#include <cmath>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "model/whole_mm.h"
#include "path/endpoint_index.h"

namespace dxfcut {

namespace {

// No entity is reachable at or beyond this distance (mm).
constexpr double kFarLimit = 99999.0;
// A displaced candidate nearer than this makes the junction ambiguous (mm).
constexpr double kAmbiguous = 0.2;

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

// Whole-number value as an int; values that do not fit are clamped (NaN is 0)
// so that no conversion is undefined.
int ClampToInt(double whole) {
  if (std::isnan(whole)) return 0;
  if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(whole);
}

int GapTenths(double gap) { return ClampToInt(std::trunc(gap * 10)); }

std::string DiscontinuityText(int tenths) {
  LineText text;
  text << "**ERROR** Discontinuity " << tenths * 0.1 << "mm";
  return text.str();
}

}  // namespace

Findings ListPathEntity(const Drawing& drawing, EntityId id, bool reversed, double gap, const Reports& reports,
                        const ProblemPlace& gapEnds) {
  const int tenths = GapTenths(gap);

  // With neither screen nor run log taking them, nothing written below would
  // show anywhere: skip composing the lines, which costs more than the whole
  // search on drawings with a gap at every place.
  const bool listed = reports.screen.Shows() || !reports.log.fail();
  if (!listed && reports.problems == nullptr) return tenths > 1 ? Findings::Errors : Findings::Clean;

  Findings found = Findings::Clean;
  if (tenths > 1) {
    const std::string report = DiscontinuityText(tenths);
    found = reports.Error(ProblemKind::Discontinuity, gapEnds, report, ' ' + report);
  }
  if (!listed) return found;

  // The longest line (clamped coordinates) stays well inside the 68
  // characters the on-screen listing allows.
  const Entity& entity = drawing[id];
  const int x0 = WholeMm<int>(entity.x0);
  const int y0 = WholeMm<int>(entity.y0);
  const int x1 = WholeMm<int>(entity.x1);
  const int y1 = WholeMm<int>(entity.y1);
  LineText line;
  line << EntityName(drawing, entity) << ' ';
  if (reversed) {
    line << x1 << '/' << y1 << " to " << x0 << '/' << y0;
  } else {
    line << x0 << '/' << y0 << " to " << x1 << '/' << y1;
  }
  const std::string listing = line.str();
  reports.Log(listing);
  reports.ScreenLine(listing);
  reports.Tag(id);
  reports.LogLine();
  return found;
}

namespace {

// One placement as a search found it.
struct Choice {
  std::uint32_t place = kNoPlace;  // index into drawing.main
  bool atEnd = false;
  double distance = 0.0;
  bool ambiguous = false;  // meaningful after the first place only
  static constexpr std::uint32_t kNoPlace = 0xFFFFFFFFu;
};

// Reports that the line cannot be completed, at the first entity not placed.
void ReportNotReached(const Drawing& drawing, const std::vector<std::uint8_t>& used, std::int32_t j,
                      const Reports& reports) {
  ProblemPlace place;
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i] == 0) {
      const Entity& e = drawing[drawing.main[i]];
      place = ProblemPlace::At(e.x0, e.y0);
      break;
    }
  }
  (void)reports.Error(ProblemKind::NotReached, place, "**ERROR** Unable to complete cutting line",
                      "Drawing entity " + std::to_string(j) + " not found");
}

// The placement loop shared by every search: find(first, tool) gives the
// entity to place next from the tool position. The line is a plan of one
// open contour.
template <typename Find>
Planned PlaceAll(const Drawing& drawing, const Reports& reports, Find&& find) {
  reports.ScreenLine("Sorted cutting line follows:");
  Planned planned;
  CuttingPlan& plan = planned.plan;  // its steps; the rest at the end
  std::vector<std::uint8_t> used(drawing.main.size(), 0);
  double toolX = 0.0;
  double toolY = 0.0;
  bool error = false;

  const auto count = static_cast<std::int32_t>(drawing.main.size());
  for (std::int32_t j = 0; j < count; ++j) {
    const bool first = plan.steps.empty();
    Choice choice = find(first, toolX, toolY, used);
    if (choice.place == Choice::kNoPlace) {
      ReportNotReached(drawing, used, j, reports);
      error = true;
      break;
    }
    const EntityId id = drawing.main[choice.place];
    const Entity& chosen = drawing[id];
    if (!first) {
      if (choice.ambiguous) {
        error = true;
        (void)reports.Error(ProblemKind::AmbiguousJunction, ProblemPlace::At(toolX, toolY), "**ERROR** Ambiguous vertex",
                            "Juction is too close to another: cutting line is ambiguous");
      }
    } else {
      choice.distance = 0.0;
    }
    used[choice.place] = 1;
    const bool reversed = choice.atEnd;
    plan.steps.push_back({id, reversed});
    const ProblemPlace gapEnds = reversed ? ProblemPlace::Between(toolX, toolY, chosen.x1, chosen.y1)
                                          : ProblemPlace::Between(toolX, toolY, chosen.x0, chosen.y0);
    if (HasErrors(ListPathEntity(drawing, id, reversed, choice.distance, reports, gapEnds))) error = true;
    toolX = reversed ? chosen.x0 : chosen.x1;
    toolY = reversed ? chosen.y0 : chosen.y1;
  }
  plan = LinePlan(drawing, std::move(plan.steps));
  planned.findings = error ? Findings::Errors : Findings::Clean;
  return planned;
}

}  // namespace

Planned BuildCuttingLineByScan(const Drawing& drawing, const Reports& reports) {
  const auto nearest = [&drawing](bool, double toolX, double toolY, const std::vector<std::uint8_t>& used) {
    double best = kFarLimit;
    double runnerUp = kFarLimit;
    Choice choice;
    for (std::uint32_t i = 0; i < used.size(); ++i) {
      if (used[i] != 0) continue;
      const Entity& e = drawing[drawing.main[i]];
      const double dStart = Manhattan(toolX, toolY, e.x0, e.y0);
      if (dStart < best) {
        runnerUp = best;
        best = dStart;
        choice.place = i;
        choice.atEnd = false;
      }
      const double dEnd = Manhattan(toolX, toolY, e.x1, e.y1);
      if (dEnd < best) {
        runnerUp = best;
        best = dEnd;
        choice.place = i;
        choice.atEnd = true;
      }
    }
    choice.distance = best;
    choice.ambiguous = runnerUp < kAmbiguous;
    return choice;
  };
  return PlaceAll(drawing, reports, nearest);
}

Planned BuildCuttingLine(const Drawing& drawing, const Reports& reports) {
  if (drawing.main.empty()) return BuildCuttingLineByScan(drawing, reports);
  EndpointIndex index(drawing);
  if (!index.usable()) return BuildCuttingLineByScan(drawing, reports);
  std::uint32_t hint = EndpointIndex::kNoHint;
  return PlaceAll(drawing, reports, [&drawing, &index, &hint](bool first, double toolX, double toolY,
                                                             const std::vector<std::uint8_t>&) {
    Choice choice;
    EndpointIndex::Found found;
    // The scan's runner-up is the least distance met before the choice in
    // scan order (or the far limit), so it is under the ambiguity limit
    // exactly when an earlier candidate is nearer than that limit.
    const double near = first ? 0.0 : kAmbiguous;
    if (!index.Nearest(toolX, toolY, kFarLimit, near, hint, found)) return choice;
    hint = found.partner;  // the tool moves there
    choice.place = EndpointIndex::MainIndex(found.key);
    // The record is placed and listed next; fetch it while the index is updated.
    __builtin_prefetch(&drawing[drawing.main[choice.place]]);
    choice.atEnd = (found.key & 1) != 0;
    choice.distance = found.distance;
    choice.ambiguous = found.earlierNear;
    index.RemoveEntity(found.slot);
    return choice;
  });
}

std::size_t CuttingLineIndexBytes(const Drawing& drawing) { return EndpointIndex(drawing).Bytes(); }

}  // namespace dxfcut
