// SPDX-License-Identifier: MIT
#include "path/contour_segments.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace dxfcut {

// Turns planned steps into directed lines and arcs, reshapes such runs, and stores them again as
// drawing entities. AppendStepSegments unfolds one step and applies its reversal, and
// ContourSegments strings a contour's steps into one run. The functions that measure, split,
// restart or shorten a run take that order and each piece's start and end as the cutting
// direction. Only AddPathStep changes the drawing.
geom::Segment Reversed(geom::Segment segment) {
  std::swap(segment.start, segment.end);
  segment.ccw = !segment.ccw;
  return segment;
}

void AppendStepSegments(const Drawing& drawing, const PlanStep& step, std::vector<geom::Segment>& out) {
  const Entity& entity = drawing[step.entity];
  const std::size_t first = out.size();
  if (entity.kind == kKindPath) {
    const PathView path = drawing.PathOf(entity);
    const auto& segments = path.segments;
    out.insert(out.end(), segments.begin(), segments.end());
  } else if (entity.kind == kKindArc) {
    const Arc& arc = drawing.ArcOf(entity);
    out.push_back(geom::ArcSegment({entity.x0, entity.y0}, {entity.x1, entity.y1}, {arc.cx, arc.cy}, true));
  } else if (entity.kind == kKindPolyline) {
    const std::vector<EntityId>& vertices = drawing.PolylineOf(entity).vertices;
    // Starting at 1 gives one line fewer than there are vertices, so an empty or single-vertex
    // polyline adds nothing. No line is added from the last vertex back to the first.
    for (std::size_t i = 1; i < vertices.size(); ++i) {
      const Entity& a = drawing[vertices[i - 1]];
      const Entity& b = drawing[vertices[i]];
      out.push_back(geom::LineSegment({a.x0, a.y0}, {b.x0, b.y0}));
    }
  } else {
    out.push_back(geom::LineSegment({entity.x0, entity.y0}, {entity.x1, entity.y1}));
  }
  // Both the order and each piece's own ends must flip: A-B, B-C becomes C-B, B-A. Only the tail
  // from first is touched, since out may already hold earlier steps.
  if (step.reversed) {
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    for (std::size_t i = first; i < out.size(); ++i) out[i] = Reversed(out[i]);
  }
}

std::vector<geom::Segment> ContourSegments(const Drawing& drawing, const CuttingPlan& plan,
                                           const PlannedContour& contour) {
  std::vector<geom::Segment> pieces;
  for (std::uint32_t s = contour.firstStep; s < contour.endStep; ++s) AppendStepSegments(drawing, plan.steps[s], pieces);
  return pieces;
}

double TwiceArea(const std::vector<geom::Segment>& pieces) {
  double sum = 0.0;
  for (const geom::Segment& s : pieces) {
    // Shoelace sum: a unit square from the origin, counter-clockwise, gives 0 + 1 + 1 + 0 = 2. The
    // result is independent of the origin only if the run closes.
    sum += geom::Cross(s.start, s.end);
    // An arc adds the circular segment between it and its chord: r^2 (t - sin t) for a signed sweep t.
    if (s.arc) {
      const double r = geom::Radius(s);
      const double t = geom::SweepAngle(s);
      // Two half circles of radius 1 have chords that cancel, and each adds pi, giving 2 pi, twice
      // the disc's area. A negative sweep subtracts instead.
      sum += r * r * (t - std::sin(t));
    }
  }
  return sum;
}

namespace {

geom::Vec Unit(geom::Vec v) {
  const double length = geom::Length(v);
  return length > 0.0 ? (1.0 / length) * v : geom::Vec{};
}

// Direction of travel at point p of the arc.
geom::Vec ArcTangent(const geom::Segment& arc, geom::Vec p) {
  const geom::Vec radial = geom::Perp(p - arc.centre);
  return Unit(arc.ccw ? radial : -radial);
}

}  // namespace

geom::Vec StartTangent(const geom::Segment& segment) {
  return segment.arc ? ArcTangent(segment, segment.start) : Unit(segment.end - segment.start);
}

geom::Vec EndTangent(const geom::Segment& segment) {
  return segment.arc ? ArcTangent(segment, segment.end) : Unit(segment.end - segment.start);
}

SplitPieces SplitSegment(const geom::Segment& segment, double f) {
  const geom::Vec at = geom::PointOnSegment(segment, f);
  // Both parts start as full copies so that an arc keeps its centre and sense; only the shared
  // point is replaced.
  SplitPieces pieces{segment, segment};
  pieces.first.end = at;
  pieces.second.start = at;
  return pieces;
}

std::vector<geom::Segment> StartedAt(const std::vector<geom::Segment>& closed, double at) {
  double walked = 0.0;
  for (std::size_t i = 0; i < closed.size(); ++i) {
    const double length = geom::SegmentLength(closed[i]);
    // The last piece is never skipped, so a distance at or past the total length stays in it and
    // ends in the whole run in its old order.
    if (at >= walked + length && i + 1 < closed.size()) {
      walked += length;
      continue;
    }
    std::vector<geom::Segment> out;
    out.reserve(closed.size() + 1);
    const double f = length > 0.0 ? (at - walked) / length : 0.0;
    // A start within a micrometre of a vertex is that vertex: no sliver piece.
    const double slack = length > 0.0 ? 1e-6 / length : 1.0;
    if (f <= slack) {
      out.insert(out.end(), closed.begin() + static_cast<std::ptrdiff_t>(i), closed.end());
      out.insert(out.end(), closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (f >= 1.0 - slack) {
      out.insert(out.end(), closed.begin() + static_cast<std::ptrdiff_t>(i + 1), closed.end());
      out.insert(out.end(), closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(i + 1));
    } else {
      // With two 10 mm pieces and at = 15, f is 0.5: the run opens with the second half of piece
      // two, then piece one, then the first half of piece two.
      const SplitPieces split = SplitSegment(closed[i], f);
      out.push_back(split.second);
      out.insert(out.end(), closed.begin() + static_cast<std::ptrdiff_t>(i + 1), closed.end());
      out.insert(out.end(), closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(i));
      out.push_back(split.first);
    }
    return out;
  }
  // Reached only for an empty run, as the last piece always returns above.
  return closed;
}

std::vector<geom::Segment> FirstLength(const std::vector<geom::Segment>& pieces, double length) {
  std::vector<geom::Segment> out;
  double walked = 0.0;
  for (const geom::Segment& s : pieces) {
    if (walked >= length) break;
    const double each = geom::SegmentLength(s);
    // The tolerance avoids a sliver cut and means a piece that is split is longer than 1e-6, so
    // the division is sound. For pieces of 4 and 10 and a length of 6, the second is split at 0.2.
    if (walked + each <= length + 1e-6) {
      out.push_back(s);
    } else {
      out.push_back(SplitSegment(s, (length - walked) / each).first);
    }
    walked += each;
  }
  return out;
}

// Needs at least one piece, because the head's ends come from the first and last; they are read
// before pieces is moved from. The step is not reversed, as the pieces already run in cutting
// order.
PlanStep AddPathStep(Drawing& drawing, const Entity& like, std::vector<geom::Segment> pieces, bool closed) {
  Entity head;
  head.layer = like.layer;
  head.layerName = like.layerName;
  head.x0 = pieces.front().start.x;
  head.y0 = pieces.front().start.y;
  head.x1 = pieces.back().end.x;
  head.y1 = pieces.back().end.y;
  return {AddPath(drawing, head, PathShape{kKindPath, closed, std::move(pieces)}), false};
}

}  // namespace dxfcut
