// SPDX-License-Identifier: MIT
#include "geom/segment.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace dxfcut::geom {

// Measures lines and arcs, builds circles and bulge pieces from them, and gives outcomes printable
// names. An arc stores no angle or radius: both are worked out on demand from its three points,
// and arc length and interpolation build on that signed sweep. The distance functions use sign
// tests instead of angles.
const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Done: return "done";
    case Outcome::Degenerate: return "degenerate";
    case Outcome::NotFinite: return "not finite";
    case Outcome::BadDefinition: return "bad definition";
    case Outcome::TooMany: return "too many segments";
    case Outcome::ToleranceUnreachable: return "tolerance finer than the numbers resolve";
  }
  return "unknown";
}

double SweepAngle(const Segment& segment) {
  if (!segment.arc) return 0.0;
  const Vec from = segment.start - segment.centre;
  const Vec to = segment.end - segment.centre;
  // atan2 gives the short way round, so a full turn is added or taken off when its sign disagrees
  // with ccw. From (1, 0) to (0, -1) it gives -pi/2; counter-clockwise that becomes 3pi/2.
  double angle = std::atan2(Cross(from, to), Dot(from, to));
  constexpr double kTurn = 2.0 * std::numbers::pi;
  if (segment.ccw && angle < 0.0) angle += kTurn;
  if (!segment.ccw && angle > 0.0) angle -= kTurn;
  return angle;
}

double Radius(const Segment& segment) {
  // Measured at the start only; an end at another distance from the centre goes unnoticed.
  return segment.arc ? Length(segment.start - segment.centre) : 0.0;
}

double SegmentLength(const Segment& segment) {
  if (!segment.arc) return Length(segment.end - segment.start);
  return Radius(segment) * std::abs(SweepAngle(segment));
}

Vec PointOnSegment(const Segment& segment, double f) {
  if (!segment.arc) return segment.start + f * (segment.end - segment.start);
  const double angle = f * SweepAngle(segment);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const Vec r = segment.start - segment.centre;
  // Turns the start's radius vector, so f = 1 reaches the stored end only up to rounding.
  return segment.centre + Vec{c * r.x - s * r.y, s * r.x + c * r.y};
}

namespace {

// Whether direction p lies within the counter-clockwise turn from `from` to
// `to`; sign tests only, since this runs for every sample of every fit.
bool WithinTurn(Vec from, Vec to, Vec p) {
  const double fromP = Cross(from, p);
  const double pTo = Cross(p, to);
  // Up to half a turn p must pass both tests; beyond it, failing both means p is in the gap.
  if (Cross(from, to) >= 0.0) return fromP >= 0.0 && pTo >= 0.0;
  return fromP >= 0.0 || pTo >= 0.0;
}

}  // namespace

double DistanceToSegment(Vec p, const Segment& segment) {
  if (!segment.arc) {
    const Vec d = segment.end - segment.start;
    const double dd = Dot(d, d);
    // A line of zero length is measured as its start point, avoiding a division by zero.
    double f = dd > 0.0 ? Dot(p - segment.start, d) / dd : 0.0;
    f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
    return Length(p - (segment.start + f * d));
  }
  const Vec from = segment.start - segment.centre;
  const Vec to = segment.end - segment.centre;
  const Vec rel = p - segment.centre;
  // A clockwise arc covers the same directions as the counter-clockwise one from its end to its
  // start.
  const bool within = segment.ccw ? WithinTurn(from, to, rel) : WithinTurn(to, from, rel);
  if (within) return std::abs(Length(rel) - Length(from));
  const double toStart = Length(p - segment.start);
  const double toEnd = Length(p - segment.end);
  return toStart < toEnd ? toStart : toEnd;
}

double DistanceToSegments(Vec p, std::span<const Segment> segments) {
  double best = std::numeric_limits<double>::infinity();
  for (const Segment& segment : segments) {
    const double d = DistanceToSegment(p, segment);
    if (!(d >= best)) best = d;  // a NaN distance sticks
  }
  return best;
}

Outcome CircleSegments(Vec centre, double radius, bool ccw, std::vector<Segment>& out) {
  if (!IsFinite(centre) || !std::isfinite(radius)) return Outcome::NotFinite;
  if (!(radius > 0.0)) return Outcome::Degenerate;
  const Vec east = centre + Vec{radius, 0.0};
  const Vec west = centre - Vec{radius, 0.0};
  // Both checks come before the first append, so a failure leaves out untouched.
  out.push_back(ArcSegment(east, west, centre, ccw));
  out.push_back(ArcSegment(west, east, centre, ccw));
  return Outcome::Done;
}

Segment BulgeSegment(Vec p0, Vec p1, double bulge) {
  const Vec chord = p1 - p0;
  const double length = Length(chord);
  if (!std::isfinite(bulge) || std::abs(bulge) <= kStraightBulge || !(length > 0.0)) {
    return LineSegment(p0, p1);
  }
  // The centre sits off the chord's midpoint by chord (1 - b^2) / (4 b), to
  // the left of the direction of travel for a positive bulge.
  const double offset = (1.0 - bulge * bulge) / (4.0 * bulge);
  // Perp(chord) keeps the chord's length, so offset is a plain ratio. Chord (0, 0) to (2, 0) with
  // bulge 0.5 gives offset 0.375 and centre (1, 0.75); beyond magnitude 1 the centre changes
  // sides.
  const Vec centre = 0.5 * (p0 + p1) + offset * Perp(chord);
  return ArcSegment(p0, p1, centre, bulge > 0.0);
}

}  // namespace dxfcut::geom
