#include "path/contour_path.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace dxfcut {

namespace {

// Splits path entities of several segments into one record a segment.
void SplitPaths(ConversionState& state) {
  Line* record = state.mainFirst;
  while (record != nullptr) {
    Line* following = record->next;
    if (record->kind == kKindPath) {
      auto& path = static_cast<PathEntity&>(*record);
      for (std::size_t i = 1; i < path.segments.size(); ++i) {
        auto* piece = new PathEntity;
        piece->sourceKind = path.sourceKind;
        piece->segments.push_back(path.segments[i]);
        piece->layer = path.layer;
        piece->layerName = path.layerName;
        piece->x0 = path.segments[i].start.x;
        piece->y0 = path.segments[i].start.y;
        piece->x1 = path.segments[i].end.x;
        piece->y1 = path.segments[i].end.y;
        // Linked right after the one before, in drawing order.
        Line* before = i == 1 ? record : record->next;
        for (std::size_t k = 2; k < i; ++k) before = before->next;
        piece->prev = before;
        piece->next = before->next;
        if (before->next != nullptr) {
          before->next->prev = piece;
        } else {
          state.mainLast = piece;
        }
        before->next = piece;
        ++state.primaryCount;
      }
      if (path.segments.size() > 1) {
        path.segments.resize(1);
        path.x1 = path.segments[0].end.x;
        path.y1 = path.segments[0].end.y;
      }
    }
    record = following;
  }
}

// Points along a segment, ends included, no chord further than 0.01 mm off.
void Sample(const geom::Segment& segment, std::vector<ContourPoint>& out) {
  out.push_back({segment.start.x, segment.start.y});
  if (segment.arc) {
    const double r = geom::Radius(segment);
    const double sweep = geom::SweepAngle(segment);
    const double step = r > 0.01 ? 2.0 * std::acos(std::max(-1.0, 1.0 - 0.01 / r)) : std::numbers::pi;
    const int count = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / std::max(step, 1e-3))), 1, 256);
    for (int k = 1; k < count; ++k) {
      const geom::Vec p = geom::PointOnSegment(segment, static_cast<double>(k) / count);
      out.push_back({p.x, p.y});
    }
  }
  out.push_back({segment.end.x, segment.end.y});
}

Piece PieceOf(const Line& entity) {
  Piece piece;
  piece.start = {entity.x0, entity.y0};
  piece.end = {entity.x1, entity.y1};
  if (entity.kind == kKindPath) {
    const auto& path = static_cast<const PathEntity&>(entity);
    for (const geom::Segment& segment : path.segments) {
      piece.length += geom::SegmentLength(segment);
      Sample(segment, piece.shape);
    }
  } else if (entity.kind == kKindArc) {
    const auto& arc = static_cast<const Arc&>(entity);
    const geom::Segment segment =
        geom::ArcSegment({arc.x0, arc.y0}, {arc.x1, arc.y1}, {arc.cx, arc.cy}, true);
    piece.length = geom::SegmentLength(segment);
    Sample(segment, piece.shape);
  } else if (entity.kind == kKindPolyline) {
    const auto& polyline = static_cast<const Polyline&>(entity);
    for (const Line* v = polyline.firstVertex; v != nullptr; v = v->next) {
      if (!piece.shape.empty()) {
        piece.length += std::hypot(v->x0 - piece.shape.back().x, v->y0 - piece.shape.back().y);
      }
      piece.shape.push_back({v->x0, v->y0});
    }
  } else {
    piece.length = std::hypot(entity.x1 - entity.x0, entity.y1 - entity.y0);
  }
  return piece;
}

std::string Mm(double v) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), std::floor(v * 10.0 + 0.5) / 10.0,
                                    std::chars_format::fixed, 1);
  return std::string(buffer, result.ptr);
}

std::string Place(ContourPoint at) { return Mm(at.x) + "/" + Mm(at.y); }

}  // namespace

Findings OrderContours(ConversionState& state, const ContourOptions& options, const Reports& reports) {
  SplitPaths(state);
  std::vector<Line*> entities;
  std::vector<Piece> pieces;
  for (Line* e = state.mainFirst; e != nullptr; e = e->next) {
    if (e->kind == kKindInsert) continue;  // placed already, or its block is missing
    entities.push_back(e);
    pieces.push_back(PieceOf(*e));
  }
  const ContourPlan plan = PlanContours(pieces, options);

  reports.screen.AddLogLine("Contours follow:");
  state.pathStart = nullptr;
  state.pathTail = nullptr;
  std::size_t number = 0;
  for (const Contour& contour : plan.contours) {
    ++number;
    bool first = true;
    for (const ContourStep& step : contour.steps) {
      Line& entity = *entities[step.piece];
      entity.used = true;
      entity.reversed = step.reversed;
      entity.startsContour = first;
      entity.pathNext = nullptr;
      if (state.pathTail != nullptr) {
        state.pathTail->pathNext = &entity;
      } else {
        state.pathStart = &entity;
      }
      state.pathTail = &entity;
      first = false;
    }
    const Line& head = *entities[contour.steps.front().piece];
    const ContourPoint from = head.reversed ? ContourPoint{head.x1, head.y1} : ContourPoint{head.x0, head.y0};
    const std::string line = "Contour " + std::to_string(number) + ": " + std::to_string(contour.steps.size()) +
                             (contour.steps.size() == 1 ? " piece" : " pieces") + ", " +
                             (contour.closed ? (contour.depth % 2 == 1 ? "closed, inside" : "closed") : "open") +
                             ", from " + Place(from);
    reports.screen.AddLogLine(line);
    reports.log << line << std::endl;
  }

  std::size_t junctions = 0;
  std::size_t duplicates = 0;
  std::size_t tiny = 0;
  for (const ContourNote& note : plan.notes) {
    std::string text;
    ProblemKind kind = ProblemKind::Junction;
    switch (note.kind) {
      case ContourNote::Junction:
        ++junctions;
        text = std::to_string(note.ends) + " ends meet at " + Place(note.at) + ": contours end and begin there";
        break;
      case ContourNote::Duplicate:
        ++duplicates;
        kind = ProblemKind::Duplicate;
        text = std::string(EntityName(*entities[note.piece])) + " drawn twice at " + Place(note.at) + ": cut once";
        break;
      case ContourNote::ZeroLength:
        ++tiny;
        kind = ProblemKind::LeftOut;
        text = std::string(EntityName(*entities[note.piece])) + " shorter than the join tolerance at " +
               Place(note.at) + ": not cut";
        break;
    }
    reports.log << "Note: " << text << std::endl;
    reports.Add({kind, text, true, note.at.x, note.at.y, false, 0, 0, false});
  }
  // The screen gets the counts: a drawing of symbols has junctions by the thousand.
  if (junctions > 0) reports.screen.AddLogLine("Note: " + std::to_string(junctions) + " junctions of three or more ends (contours end and begin there)");
  if (duplicates > 0) reports.screen.AddLogLine("Note: " + std::to_string(duplicates) + " entities drawn twice, cut once");
  if (tiny > 0) reports.screen.AddLogLine("Note: " + std::to_string(tiny) + " pieces shorter than the join tolerance, not cut");
  return Findings::Clean;
}

}  // namespace dxfcut
