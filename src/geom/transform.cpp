// SPDX-License-Identifier: MIT
#include "geom/transform.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "geom/ellipse.h"

namespace dxfcut::geom {

namespace {

bool IsFinite(const Transform& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
         std::isfinite(t.e) && std::isfinite(t.f);
}

// Largest and smallest stretch of the linear part (its singular values).
struct Stretch {
  double largest = 0.0;
  double smallest = 0.0;
};

Stretch Stretches(const Transform& t) {
  const double n1 = t.a * t.a + t.b * t.b;
  const double n2 = t.c * t.c + t.d * t.d;
  const double cross = t.a * t.c + t.b * t.d;
  const double spread = std::hypot(n1 - n2, 2.0 * cross);
  const double largest = std::sqrt(0.5 * (n1 + n2 + spread));
  // The smaller one from the determinant: the difference would cancel.
  const double det = std::abs(t.a * t.d - t.b * t.c);
  return {largest, largest > 0.0 ? det / largest : 0.0};
}

// Cosine and sine of an angle in degrees, exact at quarter turns so that
// rotated drawings keep their zeros.
struct CosSin {
  double c = 1.0;
  double s = 0.0;
};

CosSin CosSinDegrees(double degrees) {
  double turn = std::fmod(degrees, 360.0);
  if (turn < 0.0) turn += 360.0;
  if (turn == 0.0) return {1.0, 0.0};
  if (turn == 90.0) return {0.0, 1.0};
  if (turn == 180.0) return {-1.0, 0.0};
  if (turn == 270.0) return {0.0, -1.0};
  const double radians = turn * (std::numbers::pi / 180.0);
  return {std::cos(radians), std::sin(radians)};
}

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

Vec3 Cross3(Vec3 p, Vec3 q) {
  return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

Vec3 Unit3(Vec3 p) {
  const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return {p.x / length, p.y / length, p.z / length};
}

}  // namespace

Transform Compose(const Transform& o, const Transform& i) {
  return {o.a * i.a + o.c * i.b, o.b * i.a + o.d * i.b,       o.a * i.c + o.c * i.d,
          o.b * i.c + o.d * i.d, o.a * i.e + o.c * i.f + o.e, o.b * i.e + o.d * i.f + o.f};
}

Vec Apply(const Transform& t, Vec p) {
  return {t.a * p.x + t.c * p.y + t.e, t.b * p.x + t.d * p.y + t.f};
}

bool Mirrors(const Transform& t) { return t.a * t.d - t.b * t.c < 0.0; }

bool IsSimilarity(const Transform& t, double relTol) {
  const Stretch stretch = Stretches(t);
  return stretch.largest > 0.0 && stretch.largest - stretch.smallest <= relTol * stretch.largest;
}

Outcome TransformSegment(const Transform& t, const Segment& segment, double tolerance,
                         std::vector<Segment>& out, std::size_t maxSegments) {
  if (!IsFinite(t) || !IsFinite(segment.start) || !IsFinite(segment.end) ||
      (segment.arc && !IsFinite(segment.centre)) || std::isnan(tolerance)) {
    return Outcome::NotFinite;
  }
  const Stretch stretch = Stretches(t);
  if (!(stretch.smallest > 1e-12 * stretch.largest)) return Outcome::Degenerate;
  const Vec start = Apply(t, segment.start);
  const Vec end = Apply(t, segment.end);
  if (segment.start.x == segment.end.x && segment.start.y == segment.end.y) {
    return Outcome::Degenerate;
  }
  if (!segment.arc) {
    out.push_back(LineSegment(start, end));
    return Outcome::Done;
  }
  // Rounding alone keeps a similarity's image an arc: an arc whose ends lie at
  // different radii would be refused by the controller.
  if (IsSimilarity(t, 1e-9)) {
    out.push_back(ArcSegment(start, end, Apply(t, segment.centre), segment.ccw != Mirrors(t)));
    return Outcome::Done;
  }
  const Vec radial = segment.start - segment.centre;
  const double radius = Length(radial);
  const double from = std::atan2(radial.y, radial.x);
  const double sweep = SweepAngle(segment);
  // The image of the circle is centre' + u cos t + v sin t; a clockwise arc
  // runs along t = -angle, which turns v round.
  const Vec u = radius * Vec{t.a, t.b};
  const Vec v = radius * Vec{t.c, t.d};
  const bool ccw = sweep > 0.0;
  const std::size_t first = out.size();
  const Outcome outcome =
      ApproximateEllipticArc(Apply(t, segment.centre), u, ccw ? v : -v, ccw ? from : -from,
                             (ccw ? from : -from) + std::abs(sweep), tolerance, out, maxSegments);
  if (outcome == Outcome::Done) {
    out[first].start = start;
    out.back().end = end;
  }
  return outcome;
}

Placements InsertPlacements(Vec basePoint, Vec insertionPoint, double sx, double sy,
                            double rotationDeg, int columns, int rows, double columnSpacing,
                            double rowSpacing, std::size_t maxPlacements) {
  if (!IsFinite(basePoint) || !IsFinite(insertionPoint) || !std::isfinite(sx) ||
      !std::isfinite(sy) || !std::isfinite(rotationDeg) || !std::isfinite(columnSpacing) ||
      !std::isfinite(rowSpacing)) {
    return {Outcome::NotFinite, {}};
  }
  if (sx == 0.0 || sy == 0.0) return {Outcome::Degenerate, {}};
  const std::int64_t across = columns < 1 || columnSpacing == 0.0 ? 1 : columns;
  const std::int64_t down = rows < 1 || rowSpacing == 0.0 ? 1 : rows;
  if (static_cast<std::uint64_t>(across * down) > maxPlacements) return {Outcome::TooMany, {}};

  const CosSin r = CosSinDegrees(rotationDeg);
  Transform placed{r.c * sx, r.s * sx, -r.s * sy, r.c * sy, 0.0, 0.0};
  const Vec shift = insertionPoint - Vec{placed.a * basePoint.x + placed.c * basePoint.y,
                                         placed.b * basePoint.x + placed.d * basePoint.y};
  Placements result;
  result.transforms.reserve(static_cast<std::size_t>(across * down));
  for (std::int64_t row = 0; row < down; ++row) {
    for (std::int64_t column = 0; column < across; ++column) {
      // The grid turns with the block but is not scaled with it.
      const double gx = static_cast<double>(column) * columnSpacing;
      const double gy = static_cast<double>(row) * rowSpacing;
      placed.e = shift.x + (r.c * gx - r.s * gy);
      placed.f = shift.y + (r.s * gx + r.c * gy);
      result.transforms.push_back(placed);
    }
  }
  return result;
}

std::optional<Transform> ExtrusionToWorld(double nx, double ny, double nz, double elevation) {
  if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(nz) || !std::isfinite(elevation)) {
    return std::nullopt;
  }
  if (nx == 0.0 && ny == 0.0 && nz == 0.0) return std::nullopt;
  // Scaled first so that squaring a huge component cannot overflow.
  const double largest = std::fmax(std::abs(nx), std::fmax(std::abs(ny), std::abs(nz)));
  const Vec3 n = Unit3({nx / largest, ny / largest, nz / largest});
  // The arbitrary axis algorithm: x from world y (near the poles) or world z.
  constexpr double kPolar = 1.0 / 64.0;
  const Vec3 ax = Unit3(std::abs(n.x) < kPolar && std::abs(n.y) < kPolar
                            ? Cross3({0.0, 1.0, 0.0}, n)
                            : Cross3({0.0, 0.0, 1.0}, n));
  const Vec3 ay = Unit3(Cross3(n, ax));
  return Transform{ax.x, ax.y, ay.x, ay.y, elevation * n.x, elevation * n.y};
}

}  // namespace dxfcut::geom
