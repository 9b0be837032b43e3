// SPDX-License-Identifier: MIT
// How far a path of segments strays from a curve, measured apart from the
// library: its own arc arithmetic, dense samples of the curve and a search
// on the curve's parameter for each point of the path.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "geom/segment.h"

namespace dxfcut::geom::test {

using CurveFn = std::function<Vec(double)>;

struct Deviation {
  double curveToPath = 0.0;  // largest distance from a curve point to the path
  double pathToCurve = 0.0;  // largest distance from a path point to the curve
  double Worst() const { return curveToPath > pathToCurve ? curveToPath : pathToCurve; }
};

// Distance from p to one segment by angles (atan2), not by the library's sign tests.
double PlainDistance(Vec p, const Segment& segment);
// The point at fraction f along the segment, by angles.
Vec PlainPointAlong(const Segment& segment, double f);

// The curve for t in [t0, t1] against the path, sampled at curveSamples
// parameters and pathSamples points per segment.
Deviation Measure(const CurveFn& curve, double t0, double t1, const std::vector<Segment>& path,
                  int curveSamples = 20000, int pathSamples = 64);

// Empty when the path is one chain from curve(t0) to curve(t1): each segment
// starting exactly where the last ends, the ends within 1e-9 of the curve's,
// every arc's ends at one radius; else what is wrong.
std::string ChainProblem(const CurveFn& curve, double t0, double t1,
                         const std::vector<Segment>& path);

}  // namespace dxfcut::geom::test
