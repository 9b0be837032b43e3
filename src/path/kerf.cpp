// SPDX-License-Identifier: MIT
#include "path/kerf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "geom/offset.h"

namespace dxfcut {
namespace {

// Locale-free: "50.0" with one decimal, or the shortest text of a size ("2", "0.25").
std::string Fixed1(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}
std::string Shortest(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

geom::Segment Reversed(geom::Segment s) {
  std::swap(s.start, s.end);
  s.ccw = !s.ccw;
  return s;
}

// The pieces of one step, in the direction it is cut.
void AppendStep(const Drawing& drawing, const PlanStep& step, std::vector<geom::Segment>& out) {
  const Entity& entity = drawing[step.entity];
  std::vector<geom::Segment> pieces;
  if (entity.kind == kKindPath) {
    const PathView path = drawing.PathOf(entity);
    pieces.assign(path.segments.begin(), path.segments.end());
  } else if (entity.kind == kKindArc) {
    const Arc& arc = drawing.ArcOf(entity);
    pieces.push_back(geom::ArcSegment({entity.x0, entity.y0}, {entity.x1, entity.y1}, {arc.cx, arc.cy}, true));
  } else if (entity.kind == kKindPolyline) {
    const std::vector<EntityId>& vertices = drawing.PolylineOf(entity).vertices;
    for (std::size_t i = 1; i < vertices.size(); ++i) {
      const Entity& a = drawing[vertices[i - 1]];
      const Entity& b = drawing[vertices[i]];
      pieces.push_back(geom::LineSegment({a.x0, a.y0}, {b.x0, b.y0}));
    }
  } else {
    pieces.push_back(geom::LineSegment({entity.x0, entity.y0}, {entity.x1, entity.y1}));
  }
  if (step.reversed) {
    std::reverse(pieces.begin(), pieces.end());
    for (geom::Segment& s : pieces) s = Reversed(s);
  }
  out.insert(out.end(), pieces.begin(), pieces.end());
}

// Twice the signed area: positive for a counter-clockwise contour.
double TwiceArea(const std::vector<geom::Segment>& pieces) {
  double sum = 0.0;
  for (const geom::Segment& s : pieces) {
    const int samples = s.arc ? 16 : 1;
    geom::Vec a = s.start;
    for (int k = 1; k <= samples; ++k) {
      const geom::Vec b = geom::PointOnSegment(s, static_cast<double>(k) / samples);
      sum += geom::Cross(a, b);
      a = b;
    }
  }
  return sum;
}

struct Extent {
  double x0 = std::numeric_limits<double>::infinity();
  double y0 = std::numeric_limits<double>::infinity();
  double x1 = -std::numeric_limits<double>::infinity();
  double y1 = -std::numeric_limits<double>::infinity();
};

Extent ExtentOf(const std::vector<geom::Segment>& pieces) {
  Extent e;
  for (const geom::Segment& s : pieces) {
    for (int k = 0; k <= (s.arc ? 16 : 1); ++k) {
      const geom::Vec p = geom::PointOnSegment(s, k / (s.arc ? 16.0 : 1.0));
      e.x0 = std::min(e.x0, p.x);
      e.y0 = std::min(e.y0, p.y);
      e.x1 = std::max(e.x1, p.x);
      e.y1 = std::max(e.y1, p.y);
    }
  }
  return e;
}

}  // namespace

Planned CutToKerf(Drawing& drawing, CuttingPlan plan, std::span<const double> kerfByLayer,
                  const Reports& reports) {
  Planned out;
  out.plan.endX = plan.endX;
  out.plan.endY = plan.endY;
  std::vector<std::uint32_t> newIndex(plan.contours.size(), kNoContour);
  std::size_t open = 0;
  ProblemPlace firstOpen;
  std::vector<geom::Segment> drawn;
  for (std::size_t c = 0; c < plan.contours.size(); ++c) {
    PlannedContour contour = plan.contours[c];
    const auto keepAsDrawn = [&] {
      newIndex[c] = static_cast<std::uint32_t>(out.plan.contours.size());
      const auto first = static_cast<std::uint32_t>(out.plan.steps.size());
      out.plan.steps.insert(out.plan.steps.end(), plan.steps.begin() + contour.firstStep,
                            plan.steps.begin() + contour.endStep);
      contour.firstStep = first;
      contour.endStep = static_cast<std::uint32_t>(out.plan.steps.size());
      out.plan.contours.push_back(contour);
    };
    const double kerf = contour.layerName < kerfByLayer.size() ? kerfByLayer[contour.layerName] : 0.0;
    if (!(kerf > 0.0)) {
      keepAsDrawn();
      continue;
    }
    const std::string kerfText = Shortest(kerf) + " mm";
    if (!contour.closed || contour.firstStep == contour.endStep) {
      if (open++ == 0) firstOpen = ProblemPlace::At(contour.startX, contour.startY);
      keepAsDrawn();
      continue;
    }
    drawn.clear();
    for (std::uint32_t s = contour.firstStep; s < contour.endStep; ++s) AppendStep(drawing, plan.steps[s], drawn);
    const bool ccw = TwiceArea(drawn) > 0.0;
    // By the plan's side, so that parts inside a sheet border come out to size.
    const bool hole = contour.side == ContourSide::Hole;
    // The material is left of a counter-clockwise outline and right of a counter-clockwise hole.
    const double half = kerf / 2.0;
    const double distance = (ccw == hole) ? half : -half;
    geom::OffsetContour moved = geom::OffsetClosed(drawn, distance);
    if (moved.outcome != geom::OffsetOutcome::Done) {
      const Extent e = ExtentOf(drawn);
      const std::string what = hole ? "Hole" : "Outline";
      std::string text;
      ProblemPlace place;
      const double width = e.x1 - e.x0;
      const double height = e.y1 - e.y0;
      // A hole the kerf fills across is too small as a whole, not narrow in one place.
      if (moved.outcome == geom::OffsetOutcome::InsideOut && !(hole && std::min(width, height) <= kerf)) {
        place = ProblemPlace::At(moved.place.x, moved.place.y);
        text = "**ERROR** " + what + " at " + Fixed1(moved.place.x) + "/" + Fixed1(moved.place.y) +
               " is narrower there than the kerf (" + kerfText + "): it is left out";
      } else {
        const double cx = 0.5 * (e.x0 + e.x1);
        const double cy = 0.5 * (e.y0 + e.y1);
        place = ProblemPlace::At(cx, cy);
        const auto size = [](double v) { return Shortest(std::round(v * 1e3) / 1e3); };
        const bool round = std::abs(width - height) < 1e-3;
        const std::string sizeText = round ? size(width) : size(width) + " x " + size(height);
        text = "**ERROR** " + what + " at " + Fixed1(cx) + "/" + Fixed1(cy) + " (" + sizeText + " mm) is " +
               (round ? "smaller" : "narrower") + " than the kerf (" + kerfText + "): it is left out";
      }
      out.findings |= reports.Error(ProblemKind::NarrowerThanKerf, place, text);
      continue;
    }
    const Entity& head = drawing[plan.steps[contour.firstStep].entity];
    Entity pathHead;
    pathHead.layer = head.layer;
    pathHead.layerName = head.layerName;
    pathHead.x0 = moved.segments.front().start.x;
    pathHead.y0 = moved.segments.front().start.y;
    pathHead.x1 = moved.segments.back().end.x;
    pathHead.y1 = moved.segments.back().end.y;
    const EntityId id = AddPath(drawing, pathHead, PathShape{kKindPath, true, std::move(moved.segments)});
    newIndex[c] = static_cast<std::uint32_t>(out.plan.contours.size());
    contour.firstStep = static_cast<std::uint32_t>(out.plan.steps.size());
    out.plan.steps.push_back({id, false});
    contour.endStep = contour.firstStep + 1;
    contour.startX = pathHead.x0;
    contour.startY = pathHead.y0;
    out.plan.contours.push_back(contour);
  }
  // Parents by their new places; one left out hands its children to its own parent.
  for (PlannedContour& contour : out.plan.contours) {
    std::uint32_t parent = contour.parent;
    while (parent != kNoContour && newIndex[parent] == kNoContour) parent = plan.contours[parent].parent;
    contour.parent = parent == kNoContour ? kNoContour : newIndex[parent];
  }
  if (!out.plan.steps.empty()) {
    const Entity& last = drawing[out.plan.steps.back().entity];
    out.plan.endX = out.plan.steps.back().reversed ? last.x0 : last.x1;
    out.plan.endY = out.plan.steps.back().reversed ? last.y0 : last.y1;
  }
  if (open > 0) {
    const std::string text = "Note: " + std::to_string(open) +
                             (open == 1 ? " open contour is" : " open contours are") +
                             " cut on the line: an open contour has no side to move the kerf to";
    out.findings |= reports.Note(ProblemKind::OpenOnTheLine, firstOpen, text, text);
  }
  return out;
}

}  // namespace dxfcut
