// SPDX-License-Identifier: MIT
// Placements: INSERT (block base point, scale, rotation, arrays), nesting,
// extrusion direction, and the images of segments under them.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "geom/segment.h"

namespace dxfcut::geom {

// 2-D affine map x' = a x + c y + e, y' = b x + d y + f.
struct Transform {
  double a = 1.0;
  double b = 0.0;
  double c = 0.0;
  double d = 1.0;
  double e = 0.0;
  double f = 0.0;
};

// outer after inner: Apply(Compose(o, i), p) == Apply(o, Apply(i, p)).
Transform Compose(const Transform& outer, const Transform& inner);
Vec Apply(const Transform& transform, Vec p);
// Determinant below zero: the image of a counter-clockwise arc turns clockwise.
bool Mirrors(const Transform& transform);
// Uniform scale and rotation, perhaps mirrored: the largest and smallest
// stretch differ by at most relTol of the largest, so circles stay circles.
bool IsSimilarity(const Transform& transform, double relTol);

// Appends the image of segment. Under a map that stretches unevenly an arc
// becomes an elliptic arc, appended as arcs and lines within tolerance; the
// image starts and ends exactly at the images of the segment's ends.
// Degenerate for a segment of no length or a map that flattens the plane.
[[nodiscard]] Outcome TransformSegment(const Transform& transform, const Segment& segment,
                                       double tolerance, std::vector<Segment>& out,
                                       std::size_t maxSegments = kMaxSegments);

// Cap on the copies one INSERT array may place.
constexpr std::size_t kMaxPlacements = 1'000'000;

struct Placements {
  Outcome outcome = Outcome::Done;
  std::vector<Transform> transforms;  // empty unless Done
};

// The block-to-parent maps of an INSERT: block point p goes to
// insertion + R(rotation) (S (p - basePoint) + (column * columnSpacing, row * rowSpacing)),
// with S = diag(sx, sy) (a negative scale mirrors). Row by row, columns within a
// row. A count below 1 counts as 1; with a spacing of 0 that direction has
// one copy, since every copy would lie on the first.
[[nodiscard]] Placements InsertPlacements(Vec basePoint, Vec insertionPoint, double sx, double sy,
                                          double rotationDeg, int columns, int rows,
                                          double columnSpacing, double rowSpacing,
                                          std::size_t maxPlacements = kMaxPlacements);

// Object coordinates of an entity with extrusion direction (nx, ny, nz) to
// the world XY plane by the arbitrary axis algorithm, the object's z
// (elevation) included; (0,0,-1) gives x' = -x. Nothing for a zero or not
// finite direction.
[[nodiscard]] std::optional<Transform> ExtrusionToWorld(double nx, double ny, double nz,
                                                        double elevation = 0.0);

}  // namespace dxfcut::geom
