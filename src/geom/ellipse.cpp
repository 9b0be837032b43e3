// SPDX-License-Identifier: MIT
#include "geom/ellipse.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "geom/fit.h"

namespace dxfcut::geom {

namespace {

constexpr double kTurn = 2.0 * std::numbers::pi;
// Parameters this close to a whole turn apart mean the whole ellipse: files
// round 2pi (6.28318530718 is 4e-13 above it).
constexpr double kWholeTurnSlack = 1e-9;

class EllipseCurve final : public detail::CurveSource {
 public:
  EllipseCurve(Vec centre, Vec u, Vec v) : centre_(centre), u_(u), v_(v) {}
  detail::CurvePoint At(double t) const override {
    const double c = std::cos(t);
    const double s = std::sin(t);
    const Vec radial = c * u_ + s * v_;
    return {centre_ + radial, c * v_ - s * u_, -radial};
  }
  // Turning by a fixed step instead of a cosine and sine per point.
  void Evenly(double from, double step, std::span<detail::CurvePoint> out) const override {
    const double cs = std::cos(step);
    const double ss = std::sin(step);
    double c = std::cos(from);
    double s = std::sin(from);
    for (detail::CurvePoint& at : out) {
      const Vec radial = c * u_ + s * v_;
      at = {centre_ + radial, c * v_ - s * u_, -radial};
      const double next = c * cs - s * ss;
      s = s * cs + c * ss;
      c = next;
    }
  }

 private:
  Vec centre_;
  Vec u_;
  Vec v_;
};

bool ValidTolerance(double tolerance) { return std::isfinite(tolerance) && tolerance > 0.0; }

bool Bounded(Vec p) { return std::abs(p.x) <= kLargest && std::abs(p.y) <= kLargest; }

}  // namespace

Outcome ApproximateEllipticArc(Vec centre, Vec u, Vec v, double t0, double t1, double tolerance,
                               std::vector<Segment>& out, std::size_t maxSegments) {
  if (!Bounded(centre) || !Bounded(u) || !Bounded(v) || !std::isfinite(t0) ||
      !std::isfinite(t1) || std::isnan(tolerance)) {
    return Outcome::NotFinite;
  }
  if (!ValidTolerance(tolerance) || t1 < t0 || t1 - t0 > kTurn + kWholeTurnSlack) {
    return Outcome::BadDefinition;
  }
  // Parallel axes (relative to their size, so that tiny ellipses still count).
  const double size = std::max({std::abs(u.x), std::abs(u.y), std::abs(v.x), std::abs(v.y)});
  const Vec su = size > 0.0 ? (1.0 / size) * u : u;
  const Vec sv = size > 0.0 ? (1.0 / size) * v : v;
  if (!(t1 > t0) || !(std::abs(Cross(su, sv)) > 1e-12 * (Dot(su, su) + Dot(sv, sv)))) {
    return Outcome::Degenerate;
  }
  // Pieces of at most half a turn: a biarc can follow half of a near-circle.
  const double span = t1 - t0;
  const int pieces = std::max(1, static_cast<int>(std::ceil(span / std::numbers::pi - 1e-9)));
  std::vector<double> cuts;
  for (int i = 0; i < pieces; ++i) cuts.push_back(t0 + span * (static_cast<double>(i) / pieces));
  cuts.push_back(t1);

  const std::size_t first = out.size();
  const Outcome outcome =
      detail::FitCurve(EllipseCurve(centre, u, v), cuts, tolerance, maxSegments, out);
  // A whole ellipse closes exactly, whatever cos and sin give at its end.
  if (outcome == Outcome::Done && span >= kTurn - kWholeTurnSlack) out.back().end = out[first].start;
  return outcome;
}

Outcome ApproximateEllipse(Vec centre, Vec majorAxis, double ratio, double startParam,
                           double endParam, double tolerance, std::vector<Segment>& out,
                           std::size_t maxSegments) {
  if (!Bounded(centre) || !Bounded(majorAxis) || !std::isfinite(ratio) ||
      !std::isfinite(startParam) || !std::isfinite(endParam) || std::isnan(tolerance)) {
    return Outcome::NotFinite;
  }
  if (ratio < 0.0 || !ValidTolerance(tolerance)) return Outcome::BadDefinition;
  if (ratio == 0.0 || (majorAxis.x == 0.0 && majorAxis.y == 0.0) || startParam == endParam) {
    return Outcome::Degenerate;
  }
  double span = std::fmod(endParam - startParam, kTurn);
  if (span < 0.0) span += kTurn;
  if (span <= kWholeTurnSlack || span >= kTurn - kWholeTurnSlack) span = kTurn;
  // Whole turns dropped from the start keep the end's parameter exact.
  const double start = std::fmod(startParam, kTurn);
  return ApproximateEllipticArc(centre, majorAxis, ratio * Perp(majorAxis), start, start + span,
                                tolerance, out, maxSegments);
}

}  // namespace dxfcut::geom
