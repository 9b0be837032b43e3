// SPDX-License-Identifier: MIT
#include "path/tabs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "geom/segment.h"
#include "path/contour_segments.h"

namespace dxfcut {
namespace {

std::string Shortest(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string Fixed1(double value) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

// The pieces of a contour's steps, in the direction they are cut; none when
// a step is of a kind without a path of its own (an INSERT).
std::optional<std::vector<geom::Segment>> PiecesOf(const Drawing& drawing, const CuttingPlan& plan,
                                                   const PlannedContour& contour) {
  std::vector<geom::Segment> all;
  for (std::uint32_t s = contour.firstStep; s < contour.endStep; ++s) {
    const Entity& entity = drawing[plan.steps[s].entity];
    if (entity.kind != kKindPath && entity.kind != kKindArc && entity.kind != kKindPolyline &&
        entity.kind != kKindLine) {
      return std::nullopt;
    }
    AppendStepSegments(drawing, plan.steps[s], all);
  }
  return all;
}

// Where a tab may be centred on one straight piece: [low, high] along the outline.
struct Stretch {
  std::size_t piece = 0;
  double low = 0.0;
  double high = 0.0;
};

struct Tab {
  std::size_t piece = 0;
  double centre = 0.0;  // along the outline
};

// The centres of the tabs on the outline of length `length`, pieces starting
// at `at`, each tab whole within [from, to] along them.
std::vector<Tab> TabCentres(const std::vector<geom::Segment>& pieces, const std::vector<double>& at, double length,
                            double from, double to, const TabRule& rule) {
  std::vector<Stretch> stretches;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const double low = std::max(at[k], from) + rule.width / 2;
    const double high = std::min(at[k + 1], to) - rule.width / 2;
    if (!pieces[k].arc && high >= low) stretches.push_back({k, low, high});
  }
  std::vector<Tab> tabs;
  const auto clear = [&](double centre) {
    return std::none_of(tabs.begin(), tabs.end(),
                        [&](const Tab& tab) { return std::abs(tab.centre - centre) < rule.width; });
  };
  for (int i = 0; i < rule.count; ++i) {
    const double target = (i + 0.5) * length / rule.count;
    double bestDistance = std::numeric_limits<double>::infinity();
    std::optional<Tab> best;
    for (const Stretch& stretch : stretches) {
      // The outline is closed: a stretch near its start is near its end too.
      for (const double wanted : {target - length, target, target + length}) {
        std::vector<double> spots{std::clamp(wanted, stretch.low, stretch.high)};
        // Beside a tab already on this stretch, when the nearest spot is taken.
        for (const Tab& tab : tabs) {
          if (tab.piece != stretch.piece) continue;
          for (const double beside : {tab.centre - rule.width, tab.centre + rule.width}) {
            if (beside >= stretch.low && beside <= stretch.high) spots.push_back(beside);
          }
        }
        for (const double spot : spots) {
          const double distance = std::abs(wanted - spot);
          if (distance < bestDistance && clear(spot)) {
            bestDistance = distance;
            best = Tab{stretch.piece, spot};
          }
        }
      }
    }
    if (best) tabs.push_back(*best);
  }
  std::sort(tabs.begin(), tabs.end(), [](const Tab& a, const Tab& b) { return a.centre < b.centre; });
  return tabs;
}

// Appends the outline's pieces as steps: runs of pieces as path entities,
// each tab a line entity between them.
void AppendWithTabs(Drawing& drawing, const Entity& head, const std::vector<geom::Segment>& pieces,
                    const std::vector<double>& at, const std::vector<Tab>& tabs, double width,
                    std::vector<PlanStep>& steps) {
  std::vector<geom::Segment> run;
  const auto flush = [&] {
    if (run.empty()) return;
    Entity path = head;
    path.x0 = run.front().start.x;
    path.y0 = run.front().start.y;
    path.x1 = run.back().end.x;
    path.y1 = run.back().end.y;
    steps.push_back({AddPath(drawing, path, PathShape{kKindPath, false, std::move(run)}), false, false});
    run.clear();
  };
  constexpr double kEmpty = 1e-9;  // mm: a piece of no length is left out
  std::size_t next = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const geom::Segment& piece = pieces[k];
    const double size = at[k + 1] - at[k];
    geom::Vec from = piece.start;
    double done = 0.0;  // along the piece
    for (; next < tabs.size() && tabs[next].piece == k; ++next) {
      const double start = tabs[next].centre - width / 2 - at[k];
      const double end = tabs[next].centre + width / 2 - at[k];
      const geom::Vec tabStart = start <= kEmpty ? piece.start : geom::PointOnSegment(piece, start / size);
      const geom::Vec tabEnd = end >= size - kEmpty ? piece.end : geom::PointOnSegment(piece, end / size);
      if (start - done > kEmpty) run.push_back(geom::LineSegment(from, tabStart));
      flush();
      Entity line = head;
      line.x0 = tabStart.x;
      line.y0 = tabStart.y;
      line.x1 = tabEnd.x;
      line.y1 = tabEnd.y;
      steps.push_back({AddLine(drawing, line), false, true});
      from = tabEnd;
      done = end;
    }
    if (done == 0.0) {
      run.push_back(piece);
    } else if (size - done > kEmpty) {
      run.push_back(geom::LineSegment(from, piece.end));
    }
  }
  flush();
}

// Along the first piece, how far the controller's cut goes on over it once
// the contour is closed; 0 without compensation.
double OverlapLength(const CuttingPlan& plan, std::size_t c, const std::vector<geom::Segment>& pieces) {
  if (c >= plan.compensation.size() || plan.compensation[c].side == Compensation::Off || pieces.empty()) return 0.0;
  const ContourCompensation& compensation = plan.compensation[c];
  const geom::Segment& first = pieces.front();
  const geom::Vec end{compensation.overlapX, compensation.overlapY};
  if (!first.arc) return std::hypot(end.x - first.start.x, end.y - first.start.y);
  const geom::Segment along = geom::ArcSegment(first.start, end, first.centre, first.ccw);
  return along.start.x == along.end.x && along.start.y == along.end.y ? 0.0 : geom::SegmentLength(along);
}

}  // namespace

Planned PlaceTabs(Drawing& drawing, CuttingPlan plan, std::span<const TabRule> rulesByLayer,
                  const Reports& reports) {
  Planned out;
  out.plan.endX = plan.endX;
  out.plan.endY = plan.endY;
  out.plan.contours.reserve(plan.contours.size());
  std::vector<double> at;
  for (std::size_t c = 0; c < plan.contours.size(); ++c) {
    const PlannedContour& drawn = plan.contours[c];
    PlannedContour contour = drawn;
    contour.firstStep = static_cast<std::uint32_t>(out.plan.steps.size());
    const TabRule rule = contour.layerName < rulesByLayer.size() ? rulesByLayer[contour.layerName] : TabRule{};
    // The leads stay as they are, first and last; tabs go on the contour between them.
    PlannedContour body = drawn;
    if (drawn.leadIn != kNoEntity && body.firstStep < body.endStep && plan.steps[body.firstStep].entity == drawn.leadIn) {
      ++body.firstStep;
    }
    if (drawn.leadOut != kNoEntity && body.firstStep < body.endStep &&
        plan.steps[body.endStep - 1].entity == drawn.leadOut) {
      --body.endStep;
    }
    std::optional<std::vector<geom::Segment>> pieces;
    if (contour.closed && contour.side == ContourSide::Outline && rule.count > 0 && rule.width > 0.0 &&
        body.firstStep < body.endStep) {
      pieces = PiecesOf(drawing, plan, body);
    }
    std::vector<Tab> tabs;
    if (pieces) {
      at.assign(1, 0.0);
      for (const geom::Segment& piece : *pieces) at.push_back(at.back() + geom::SegmentLength(piece));
      // Off what is cut twice: the start, which the overcut or the
      // controller's overlap goes over again, and the overcut itself.
      const double length = at.back() - contour.overcut;
      const double from = std::max(contour.overcut, OverlapLength(plan, c, *pieces));
      tabs = TabCentres(*pieces, at, length, from, length, rule);
      if (tabs.size() < static_cast<std::size_t>(rule.count)) {
        const std::string text = "Note: outline at " + Fixed1(contour.startX) + "/" + Fixed1(contour.startY) + ": " +
                                 std::to_string(rule.count - static_cast<int>(tabs.size())) + " of " +
                                 std::to_string(rule.count) + " tabs left out, no straight stretch left for a tab of " +
                                 Shortest(rule.width) + " mm";
        out.findings |= reports.Note(ProblemKind::TabsLeftOut, ProblemPlace::At(contour.startX, contour.startY),
                                     text, text);
      }
    }
    if (tabs.empty()) {
      out.plan.steps.insert(out.plan.steps.end(), plan.steps.begin() + drawn.firstStep,
                            plan.steps.begin() + drawn.endStep);
    } else {
      out.plan.steps.insert(out.plan.steps.end(), plan.steps.begin() + drawn.firstStep,
                            plan.steps.begin() + body.firstStep);
      const Entity head = drawing[plan.steps[body.firstStep].entity];
      Entity shared;
      shared.layer = head.layer;
      shared.layerName = head.layerName;
      AppendWithTabs(drawing, shared, *pieces, at, tabs, rule.width, out.plan.steps);
      out.plan.steps.insert(out.plan.steps.end(), plan.steps.begin() + body.endStep,
                            plan.steps.begin() + drawn.endStep);
    }
    contour.endStep = static_cast<std::uint32_t>(out.plan.steps.size());
    out.plan.contours.push_back(contour);
  }
  out.plan.compensation = std::move(plan.compensation);
  return out;
}

}  // namespace dxfcut
