// SPDX-License-Identifier: MIT
// SPLINE: rational B-splines of any degree, and splines given only by fit
// points, as arcs and lines within a tolerance (mm).
#pragma once

#include <cstddef>
#include <vector>

#include "geom/segment.h"

namespace dxfcut::geom {

struct Spline {
  int degree = 3;
  std::vector<double> knots;    // control.size() + degree + 1 values, never decreasing
  std::vector<Vec> control;
  std::vector<double> weights;  // empty: all 1
  std::vector<Vec> fit;         // used when there are no usable control points
  Vec startTangent;
  Vec endTangent;
  bool hasStartTangent = false;
  bool hasEndTangent = false;
  bool closed = false;
};

// Degrees above this are refused: no drawing program writes them, and their
// basis functions lose all precision.
constexpr int kMaxSplineDegree = 25;

// Whether degree, knots, control points and weights define a curve: Done,
// NotFinite, or BadDefinition (degree below 1 or above the maximum, fewer
// than degree + 1 control points, a knot count other than controls + degree
// + 1, decreasing knots, an empty parameter range, an inner knot repeated
// more than degree times, so that the curve could jump, a weight not above 0).
[[nodiscard]] Outcome CheckSpline(const Spline& spline);

struct ParameterRange {
  double first = 0.0;
  double last = 0.0;
};

// knots[degree] .. knots[control count]: where the curve is defined.
ParameterRange SplineRange(const Spline& spline);

// The curve's point at parameter t (clamped to the range), by de Boor's
// algorithm on the weighted control points; NaN for a spline whose counts
// do not match.
Vec EvaluateSpline(const Spline& spline, double t);

// The cubic through the fit points as CAD programs build it: chord-length
// parameters, the inner fit parameters as knots, and end derivatives of the
// total chord length along the given end tangents, or along tangents
// estimated from five points (Akima) when none is given. A closed spline
// also passes through its first point at the end, with one tangent at that
// seam. Repeated fit points count once. Degenerate with fewer than two
// distinct points.
[[nodiscard]] Outcome InterpolateFitPoints(const Spline& spline, Spline& cubic);

// Appends arcs and lines no point of which is further than tolerance from
// the spline, each starting where the last ends. Uses the control points
// when they define a curve (empty knots counting as a clamped uniform
// vector), else the fit points.
[[nodiscard]] Outcome ApproximateSpline(const Spline& spline, double tolerance,
                                        std::vector<Segment>& out,
                                        std::size_t maxSegments = kMaxSegments);

}  // namespace dxfcut::geom
