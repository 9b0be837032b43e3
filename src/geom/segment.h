// SPDX-License-Identifier: MIT
// Cutting segments (straight lines and circular arcs) and the small vector
// arithmetic every curve of the geometry library is built from. Lengths are mm.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dxfcut::geom {

struct Vec {
  double x = 0.0;
  double y = 0.0;
};

inline Vec operator+(Vec p, Vec q) { return {p.x + q.x, p.y + q.y}; }
inline Vec operator-(Vec p, Vec q) { return {p.x - q.x, p.y - q.y}; }
inline Vec operator-(Vec p) { return {-p.x, -p.y}; }
inline Vec operator*(double k, Vec p) { return {k * p.x, k * p.y}; }
inline double Dot(Vec p, Vec q) { return p.x * q.x + p.y * q.y; }
inline double Cross(Vec p, Vec q) { return p.x * q.y - p.y * q.x; }
// Not hypot: this is in every inner loop, and inputs are bounded far below overflow.
inline double Length(Vec p) { return std::sqrt(p.x * p.x + p.y * p.y); }
// p turned a quarter turn counter-clockwise.
inline Vec Perp(Vec p) { return {-p.y, p.x}; }
inline bool IsFinite(Vec p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// mm: the farthest a point of a cutting path may lie from the origin on
// either axis, as the classic reading's whole millimetres in 32 bits allow.
// Beyond it the numbers of a program stop meaning what the drawing meant.
inline constexpr double kCoordinateLimit = 2147483647.0;
inline bool InCoordinateRange(Vec p) {
  return std::abs(p.x) <= kCoordinateLimit && std::abs(p.y) <= kCoordinateLimit;
}

// A straight line, or a circular arc from start to end about centre, turning
// counter-clockwise (ccw) or clockwise. An arc never has start == end: whole
// circles are written as two halves.
// The two flags together: 56 bytes, not 64 (a drawing keeps one a segment).
struct Segment {
  Vec start;
  Vec end;
  Vec centre;
  bool arc = false;
  bool ccw = true;
};

// Every point that a program of segment would name (ends, centre) is within
// kCoordinateLimit; false for NaN.
inline bool InCoordinateRange(const Segment& segment) {
  return InCoordinateRange(segment.start) && InCoordinateRange(segment.end) &&
         (!segment.arc || InCoordinateRange(segment.centre));
}

inline Segment LineSegment(Vec start, Vec end) { return {start, end, {}, false, true}; }
inline Segment ArcSegment(Vec start, Vec end, Vec centre, bool ccw) {
  return {start, end, centre, true, ccw};
}

// What an approximation or placement did. Unless the result is Done, nothing
// was appended to the output.
enum class Outcome : std::uint8_t {
  Done,           // appended; every point is within the tolerance of the true curve
  Degenerate,     // nothing to cut: zero length, a zero axis or scale, a collapsed ellipse
  NotFinite,      // an input or a point of the curve is NaN, infinite, or beyond kLargest
  BadDefinition,  // inconsistent data: knots, counts, weights, degree, tolerance
  TooMany,        // more segments or placements than the cap would be needed
  ToleranceUnreachable,  // finer than doubles resolve where the curve lies
};

// Coordinates beyond this count as not finite: their squares would overflow.
constexpr double kLargest = 1e150;

[[nodiscard]] const char* OutcomeName(Outcome outcome);

// Default cap on the segments one entity may turn into.
constexpr std::size_t kMaxSegments = 1'000'000;

// Signed angle the segment turns through, radians: in (0, 2pi) counter-clockwise,
// (-2pi, 0) clockwise, 0 for a line or an arc whose ends coincide.
double SweepAngle(const Segment& segment);
double Radius(const Segment& segment);
double SegmentLength(const Segment& segment);
// The point at fraction f (0..1) of the way along the segment.
Vec PointOnSegment(const Segment& segment, double f);

double DistanceToSegment(Vec p, const Segment& segment);
// Distance from p to the nearest of the segments; infinity when there are none.
double DistanceToSegments(Vec p, std::span<const Segment> segments);

// A whole circle as two half arcs starting at angle 0 (controllers dislike
// full-circle arcs).
[[nodiscard]] Outcome CircleSegments(Vec centre, double radius, bool ccw, std::vector<Segment>& out);

// The LWPOLYLINE/POLYLINE piece from p0 to p1 with the given bulge
// (tan(sweep / 4), positive counter-clockwise). A bulge of magnitude at most
// kStraightBulge, or not finite, gives a line.
constexpr double kStraightBulge = 1e-9;
Segment BulgeSegment(Vec p0, Vec p1, double bulge);

}  // namespace dxfcut::geom
