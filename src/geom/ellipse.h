// SPDX-License-Identifier: MIT
// Ellipses and elliptic arcs as arcs and lines within a tolerance (mm).
#pragma once

#include <cstddef>
#include <vector>

#include "geom/segment.h"

namespace dxfcut::geom {

// The elliptic arc centre + u cos t + v sin t for t from t0 to t1 (t0 < t1,
// t1 - t0 at most 2pi); u and v are conjugate semi-diameters, so any affine
// image of a circle fits. Appends arcs and lines no point of which is
// further than tolerance from the curve, each starting where the last ends.
[[nodiscard]] Outcome ApproximateEllipticArc(Vec centre, Vec u, Vec v, double t0, double t1,
                                             double tolerance, std::vector<Segment>& out,
                                             std::size_t maxSegments = kMaxSegments);

// ELLIPSE as DXF gives it: major axis end point relative to the centre,
// ratio minor/major (minor axis a quarter turn counter-clockwise from the
// major), start and end parameter in radians, counter-clockwise from start
// to end. Equal parameters give nothing; parameters a whole turn apart give
// the whole ellipse. A ratio above 1 is the same curve with the axes swapped.
// Where the extrusion is (0,0,-1) the minor axis turns the other way:
// pass v = ratio * (major.y, -major.x) to ApproximateEllipticArc instead.
[[nodiscard]] Outcome ApproximateEllipse(Vec centre, Vec majorAxis, double ratio,
                                         double startParam, double endParam, double tolerance,
                                         std::vector<Segment>& out,
                                         std::size_t maxSegments = kMaxSegments);

}  // namespace dxfcut::geom
