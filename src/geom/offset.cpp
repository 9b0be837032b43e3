// SPDX-License-Identifier: MIT
#include "geom/offset.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace dxfcut::geom {
namespace {

// mm: ends closer than this are one point; far below any tolerance a profile takes.
constexpr double kSamePoint = 1e-7;
// A corner turning less than this (sine) is smooth: the moved pieces already meet.
constexpr double kSmooth = 1e-9;

Vec Unit(Vec p) {
  const double length = Length(p);
  return length > 0.0 ? (1.0 / length) * p : Vec{};
}

// Direction of travel at the start and at the end of a piece.
Vec StartTangent(const Segment& s) {
  if (!s.arc) return Unit(s.end - s.start);
  const Vec t = Unit(Perp(s.start - s.centre));
  return s.ccw ? t : -t;
}
Vec EndTangent(const Segment& s) {
  if (!s.arc) return Unit(s.end - s.start);
  const Vec t = Unit(Perp(s.end - s.centre));
  return s.ccw ? t : -t;
}

// The piece moved to its left by distance; none when an arc's radius goes to nothing.
std::optional<Segment> Moved(const Segment& s, double distance) {
  if (!s.arc) {
    const Vec n = distance * Perp(Unit(s.end - s.start));
    return LineSegment(s.start + n, s.end + n);
  }
  const double radius = Radius(s);
  // Left of travel points to the centre on a counter-clockwise arc.
  const double moved = s.ccw ? radius - distance : radius + distance;
  if (!(moved > kSamePoint)) return std::nullopt;
  const double k = moved / radius;
  return ArcSegment(s.centre + k * (s.start - s.centre), s.centre + k * (s.end - s.centre), s.centre, s.ccw);
}

// Points where the whole line or circle of a and that of b cross (at most two).
std::vector<Vec> Crossings(const Segment& a, const Segment& b) {
  std::vector<Vec> out;
  if (!a.arc && !b.arc) {
    const Vec da = a.end - a.start;
    const Vec db = b.end - b.start;
    const double den = Cross(da, db);
    if (std::abs(den) <= kSmooth * Length(da) * Length(db)) return out;
    out.push_back(a.start + (Cross(b.start - a.start, db) / den) * da);
    return out;
  }
  if (a.arc != b.arc) {
    const Segment& line = a.arc ? b : a;
    const Segment& arc = a.arc ? a : b;
    const Vec d = Unit(line.end - line.start);
    const Vec f = line.start - arc.centre;
    const double r = Radius(arc);
    const double along = -Dot(f, d);
    const double h = r * r - (Dot(f, f) - along * along);
    if (h < 0.0) return out;
    const double w = std::sqrt(h);
    out.push_back(line.start + (along - w) * d);
    out.push_back(line.start + (along + w) * d);
    return out;
  }
  const Vec between = b.centre - a.centre;
  const double d = Length(between);
  const double ra = Radius(a);
  const double rb = Radius(b);
  if (d <= kSamePoint || d > ra + rb || d < std::abs(ra - rb)) return out;
  const double x = (d * d + ra * ra - rb * rb) / (2.0 * d);
  const double y = std::sqrt(std::max(0.0, ra * ra - x * x));
  const Vec u = (1.0 / d) * between;
  out.push_back(a.centre + x * u + y * Perp(u));
  out.push_back(a.centre + x * u - y * Perp(u));
  return out;
}

// Whether p, a point of the piece's line or circle, lies on the piece itself.
bool OnPiece(const Segment& s, Vec p, double slack) {
  if (!s.arc) {
    const Vec d = s.end - s.start;
    const double f = Dot(p - s.start, d) / Dot(d, d);
    const double margin = slack / Length(d);
    return f >= -margin && f <= 1.0 + margin;
  }
  if (Length(p - s.start) <= slack || Length(p - s.end) <= slack) return true;
  const double sweep = std::abs(SweepAngle(s));
  const double to = std::abs(SweepAngle(ArcSegment(s.start, p, s.centre, s.ccw)));
  return to < sweep;
}

// The piece with a new end (or start) that is still ahead of its start (behind its end).
std::optional<Segment> Trimmed(Segment s, Vec p, bool end) {
  Segment t = s;
  (end ? t.end : t.start) = p;
  if (Length(t.end - t.start) <= kSamePoint) return std::nullopt;
  if (!s.arc) {
    if (Dot(t.end - t.start, s.end - s.start) <= 0.0) return std::nullopt;
    return t;
  }
  // An arc may only get shorter (or a hair longer, where the crossing is at its end).
  const double sweep = std::abs(SweepAngle(s));
  if (std::abs(SweepAngle(t)) > sweep + 1e-9) return std::nullopt;
  return t;
}

struct Kept {
  Segment moved;
  std::size_t index = 0;  // of the drawn piece
};

}  // namespace

OffsetContour OffsetClosed(std::span<const Segment> drawn, double distance) {
  OffsetContour result;
  const std::size_t n = drawn.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (Length(drawn[(i + 1) % n].start - drawn[i].end) > kSamePoint) {
      result.outcome = OffsetOutcome::NotClosed;
      result.place = drawn[i].end;
      return result;
    }
  }
  std::vector<Kept> kept;
  kept.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (std::optional<Segment> moved = Moved(drawn[i], distance)) kept.push_back({*moved, i});
  }
  if (kept.empty()) {
    result.outcome = OffsetOutcome::Vanishes;
    result.place = n > 0 ? drawn[0].start : Vec{};
    return result;
  }
  const auto insideOut = [&](Vec place) {
    result.outcome = OffsetOutcome::InsideOut;
    result.place = place;
    result.segments.clear();
    return result;
  };

  // joins[k]: what goes between kept[k] and kept[k + 1]: trims of both, or an arc about the corner.
  std::vector<std::optional<Segment>> joins(kept.size());
  const std::size_t m = kept.size();
  for (std::size_t k = 0; k < m; ++k) {
    Kept& a = kept[k];
    Kept& b = kept[(k + 1) % m];
    const Vec corner = drawn[a.index].end;
    const bool skipped = (a.index + 1) % n != b.index;
    if (!skipped && Length(b.moved.start - a.moved.end) <= kSamePoint) {
      b.moved.start = a.moved.end;
      continue;
    }
    const Vec arriving = EndTangent(drawn[a.index]);
    const double turn = Cross(arriving, StartTangent(drawn[b.index]));
    if (!skipped && std::abs(turn) <= kSmooth && Dot(arriving, StartTangent(drawn[b.index])) < 0.0) {
      // A cusp: a point of material when the next piece curls back to the
      // material's side, to be gone round; a slit when it curls away.
      // Either piece may be the one that curls: a line lies on the common line.
      const Vec leaving = StartTangent(drawn[b.index]);
      const double side = Cross(arriving, PointOnSegment(drawn[b.index], 1e-3) - corner) +
                          Cross(leaving, PointOnSegment(drawn[a.index], 1.0 - 1e-3) - corner);
      if (side * distance < 0.0) {
        joins[k] = ArcSegment(a.moved.end, b.moved.start, corner, Cross(a.moved.end - corner, arriving) > 0.0);
        continue;
      }
    }
    // The moved pieces leave a gap on the outside of a corner, overlap on its inside.
    const bool convex = !skipped && turn * distance < 0.0;
    if (convex) {
      joins[k] = ArcSegment(a.moved.end, b.moved.start, corner, turn > 0.0);
      continue;
    }
    const Vec near = 0.5 * (a.moved.end + b.moved.start);
    std::optional<Vec> best;
    for (const Vec p : Crossings(a.moved, b.moved)) {
      if (!best || Length(p - near) < Length(*best - near)) best = p;
    }
    if (!best) return insideOut(corner);
    const std::optional<Segment> aEnd = Trimmed(a.moved, *best, true);
    const std::optional<Segment> bStart = Trimmed(b.moved, *best, false);
    if (!aEnd || !bStart) return insideOut(corner);
    a.moved = *aEnd;
    b.moved = *bStart;
  }
  for (std::size_t k = 0; k < m; ++k) {
    result.segments.push_back(kept[k].moved);
    if (joins[k]) result.segments.push_back(*joins[k]);
  }

  // Pieces that cross other than at their shared ends: where two far apart
  // parts of the contour come closer than twice the distance.
  struct Box {
    double x0, x1, y0, y1;
    std::size_t index;
  };
  std::vector<Box> boxes;
  boxes.reserve(result.segments.size());
  for (std::size_t i = 0; i < result.segments.size(); ++i) {
    const Segment& s = result.segments[i];
    Box box{std::min(s.start.x, s.end.x), std::max(s.start.x, s.end.x), std::min(s.start.y, s.end.y),
            std::max(s.start.y, s.end.y), i};
    if (s.arc) {
      const double r = Radius(s);
      box = {s.centre.x - r, s.centre.x + r, s.centre.y - r, s.centre.y + r, i};
    }
    boxes.push_back(box);
  }
  std::sort(boxes.begin(), boxes.end(), [](const Box& p, const Box& q) { return p.x0 < q.x0; });
  const std::size_t count = result.segments.size();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size() && boxes[j].x0 <= boxes[i].x1; ++j) {
      if (boxes[j].y0 > boxes[i].y1 || boxes[j].y1 < boxes[i].y0) continue;
      const std::size_t p = boxes[i].index;
      const std::size_t q = boxes[j].index;
      if ((p + 1) % count == q || (q + 1) % count == p) continue;
      const Segment& s = result.segments[p];
      const Segment& t = result.segments[q];
      for (const Vec x : Crossings(s, t)) {
        if (OnPiece(s, x, 0.0) && OnPiece(t, x, 0.0)) {
          // The drawn point nearest the crossing names the narrow place.
          Vec place = drawn[0].start;
          double nearest = Length(place - x);
          for (const Segment& d : drawn) {
            if (Length(d.start - x) < nearest) {
              nearest = Length(d.start - x);
              place = d.start;
            }
          }
          return insideOut(place);
        }
      }
    }
  }
  return result;
}

}  // namespace dxfcut::geom
