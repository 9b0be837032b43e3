// SPDX-License-Identifier: MIT
// Inside the geometry library: arcs and lines fitted to a smooth parametric
// curve within a tolerance (biarcs, each piece checked against the curve).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geom/segment.h"

namespace dxfcut::geom::detail {

// A point of the curve with its first and second derivatives by the parameter.
struct CurvePoint {
  Vec p;
  Vec d1;
  Vec d2;
};

class CurveSource {
 public:
  virtual CurvePoint At(double t) const = 0;
  // The limit from below: where pieces meet at a corner the piece before
  // ends with its own tangent.
  virtual CurvePoint Before(double t) const { return At(t); }
  // out[i] = At(from + i * step); a curve may do this faster than point by point.
  virtual void Evenly(double from, double step, std::span<CurvePoint> out) const {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = At(from + static_cast<double>(i) * step);
  }
  // Curve samples the check of the piece [a, b] takes (splines: more where
  // the piece covers many knot spans).
  virtual int Samples(double /*a*/, double /*b*/) const { return 16; }

 protected:
  ~CurveSource() = default;
};

// Share of the tolerance the check allows, so that what the samples miss
// between them stays inside the tolerance.
constexpr double kCheckShare = 0.9;

// Appends segments following the curve through the pieces cuts[0]..cuts[1],
// cuts[1]..cuts[2], ... (increasing). Each segment starts where the previous
// one ends. Returns Done, Degenerate (nothing of any length), NotFinite,
// TooMany or ToleranceUnreachable; out is left as it was unless Done.
[[nodiscard]] Outcome FitCurve(const CurveSource& curve, std::span<const double> cuts,
                               double tolerance, std::size_t maxSegments,
                               std::vector<Segment>& out);

}  // namespace dxfcut::geom::detail
