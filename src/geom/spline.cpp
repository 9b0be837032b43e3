// SPDX-License-Identifier: MIT
#include "geom/spline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include "geom/fit.h"

namespace dxfcut::geom {

namespace {

constexpr std::size_t kBasisSize = kMaxSplineDegree + 1;
// Knot spans one first piece of a fit may cover: its check takes four
// samples per span, so a long spline is not judged on a few points.
constexpr std::size_t kSpansPerPiece = 16;

std::size_t Order(const Spline& spline) { return static_cast<std::size_t>(spline.degree) + 1; }

double Weight(const Spline& spline, std::size_t i) {
  return spline.weights.empty() ? 1.0 : spline.weights[i];
}

bool CountsMatch(const Spline& spline) {
  return spline.degree >= 1 && spline.degree <= kMaxSplineDegree &&
         spline.control.size() >= Order(spline) &&
         spline.knots.size() == spline.control.size() + Order(spline) &&
         (spline.weights.empty() || spline.weights.size() == spline.control.size());
}

// Knot span holding t: knots[k] <= t < knots[k + 1], always a span of the
// parameter range (the last one for its end).
std::size_t SpanOf(const Spline& spline, double t) {
  const auto p = static_cast<std::ptrdiff_t>(spline.degree);
  const auto n = static_cast<std::ptrdiff_t>(spline.control.size());
  const auto bound = std::upper_bound(spline.knots.begin() + p, spline.knots.begin() + n + 1, t);
  std::ptrdiff_t k = std::clamp<std::ptrdiff_t>(bound - spline.knots.begin() - 1, p, n - 1);
  // Step off empty spans at the ends of the range.
  while (k > p && spline.knots[static_cast<std::size_t>(k)] ==
                      spline.knots[static_cast<std::size_t>(k) + 1]) {
    --k;
  }
  while (k < n - 1 && spline.knots[static_cast<std::size_t>(k)] ==
                          spline.knots[static_cast<std::size_t>(k) + 1]) {
    ++k;
  }
  return static_cast<std::size_t>(k);
}

// The degree + 1 basis functions not zero at t in span k (The NURBS Book,
// algorithm A2.2).
std::array<double, kBasisSize> BasisFunctions(const std::vector<double>& u, std::size_t k,
                                              double t, std::size_t degree) {
  std::array<double, kBasisSize> n{};
  std::array<double, kBasisSize> left{};
  std::array<double, kBasisSize> right{};
  n[0] = 1.0;
  for (std::size_t j = 1; j <= degree; ++j) {
    left[j] = t - u[k + 1 - j];
    right[j] = u[k + j] - t;
    double saved = 0.0;
    for (std::size_t r = 0; r < j; ++r) {
      const double temp = n[r] / (right[r + 1] + left[j - r]);
      n[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    n[j] = saved;
  }
  return n;
}

// A spline that CheckSpline accepts, evaluated with its derivatives. Each
// knot span is turned once into its Bezier control points (the blossoms of
// its ends); de Casteljau's algorithm then gives a point and, from its last
// two levels, both derivatives, in a few dozen operations.
class SplineCurve final : public detail::CurveSource {
 public:
  explicit SplineCurve(const Spline& spline) : degree_(static_cast<std::size_t>(spline.degree)) {
    const ParameterRange range = SplineRange(spline);
    const std::size_t p = degree_;
    for (std::size_t k = p; k < spline.control.size(); ++k) {
      const double from = spline.knots[k];
      const double to = spline.knots[k + 1];
      if (!(from < to)) continue;
      starts_.push_back(from);
      for (std::size_t i = 0; i <= p; ++i) bezier_.push_back(Blossom(spline, k, p - i));
    }
    starts_.push_back(range.last);
  }

  detail::CurvePoint At(double t) const override { return Evaluate(t, false); }
  detail::CurvePoint Before(double t) const override { return Evaluate(t, true); }

  int Samples(double a, double b) const override {
    const auto spans = std::lower_bound(starts_.begin(), starts_.end(), b) -
                       std::upper_bound(starts_.begin(), starts_.end(), a) + 1;
    return static_cast<int>(std::max<std::ptrdiff_t>(16, 4 * spans));
  }

  // Where spans meet, in order: the distinct inner knots.
  std::span<const double> Breaks() const {
    return std::span(starts_).subspan(1, starts_.size() - 2);
  }

 private:
  using Homogeneous = std::array<double, 3>;  // w x, w y, w

  // The span's polar form at `first` copies of knots[k] and the rest of
  // knots[k + 1]: de Boor's algorithm with its own parameter at each level.
  static Homogeneous Blossom(const Spline& spline, std::size_t k, std::size_t first) {
    const std::size_t p = static_cast<std::size_t>(spline.degree);
    std::array<Homogeneous, kBasisSize> d;
    for (std::size_t j = 0; j <= p; ++j) {
      const std::size_t i = k - p + j;
      const double w = Weight(spline, i);
      d[j] = {w * spline.control[i].x, w * spline.control[i].y, w};
    }
    for (std::size_t r = 1; r <= p; ++r) {
      const double t = r <= first ? spline.knots[k] : spline.knots[k + 1];
      for (std::size_t j = p; j >= r; --j) {
        const std::size_t i = k - p + j;
        const double alpha = (t - spline.knots[i]) / (spline.knots[i + p - r + 1] - spline.knots[i]);
        for (std::size_t c = 0; c < 3; ++c) d[j][c] = (1.0 - alpha) * d[j - 1][c] + alpha * d[j][c];
      }
    }
    return d[p];
  }

  detail::CurvePoint Evaluate(double t, bool fromBelow) const {
    const std::size_t spans = starts_.size() - 1;
    t = std::clamp(t, starts_.front(), starts_.back());
    const auto bound = fromBelow ? std::lower_bound(starts_.begin(), starts_.end(), t)
                                 : std::upper_bound(starts_.begin(), starts_.end(), t);
    const std::size_t k = std::min<std::size_t>(
        spans - 1, static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, bound - starts_.begin()) - 1));
    const double width = starts_[k + 1] - starts_[k];
    const double s = (t - starts_[k]) / width;
    const std::size_t p = degree_;

    std::array<Homogeneous, kBasisSize> b;
    std::copy_n(bezier_.begin() + static_cast<std::ptrdiff_t>(k * (p + 1)), p + 1, b.begin());
    const auto level = [&](std::size_t count) {  // count points from count + 1
      for (std::size_t j = 0; j < count; ++j) {
        for (std::size_t c = 0; c < 3; ++c) b[j][c] = (1.0 - s) * b[j][c] + s * b[j + 1][c];
      }
    };
    for (std::size_t n = p; n > 2; --n) level(n);
    // Derivatives by s of the homogeneous curve, from the last levels.
    Homogeneous d2{0.0, 0.0, 0.0};
    if (p >= 2) {
      const double f = static_cast<double>(p * (p - 1));
      for (std::size_t c = 0; c < 3; ++c) d2[c] = f * (b[2][c] - 2.0 * b[1][c] + b[0][c]);
      level(2);
    }
    Homogeneous d1;
    for (std::size_t c = 0; c < 3; ++c) d1[c] = static_cast<double>(p) * (b[1][c] - b[0][c]);
    level(1);
    const Homogeneous& h = b[0];
    // By t, and from the weighted curve to the curve: C = A / w.
    const double per = 1.0 / width;
    const Vec a0{h[0], h[1]};
    const Vec a1 = per * Vec{d1[0], d1[1]};
    const Vec a2 = (per * per) * Vec{d2[0], d2[1]};
    const double w1 = per * d1[2];
    const double w2 = per * per * d2[2];
    const Vec c0 = (1.0 / h[2]) * a0;
    const Vec c1 = (1.0 / h[2]) * (a1 - w1 * c0);
    const Vec c2 = (1.0 / h[2]) * (a2 - 2.0 * w1 * c1 - w2 * c0);
    return {c0, c1, c2};
  }

  std::size_t degree_;
  std::vector<double> starts_;       // each span's first knot, then the range's end
  std::vector<Homogeneous> bezier_;  // degree + 1 per span
};

// The fitter's pieces: split where the curve may have a corner (an inner knot
// repeated degree times), and so that none covers more than kSpansPerPiece spans.
std::vector<double> FirstCuts(const Spline& spline, const SplineCurve& curve) {
  const ParameterRange range = SplineRange(spline);
  std::vector<double> cuts{range.first};
  std::size_t spans = 0;
  for (double knot : curve.Breaks()) {
    const auto same = std::equal_range(spline.knots.begin(), spline.knots.end(), knot);
    const auto repeats = same.second - same.first;
    if (++spans == kSpansPerPiece || repeats >= spline.degree) {
      cuts.push_back(knot);
      spans = 0;
    }
  }
  cuts.push_back(range.last);
  return cuts;
}

std::vector<double> ClampedUniformKnots(std::size_t count, std::size_t order) {
  std::vector<double> knots(order, 0.0);
  const std::size_t inner = count - order;
  for (std::size_t i = 1; i <= inner; ++i) {
    knots.push_back(static_cast<double>(i) / static_cast<double>(inner + 1));
  }
  knots.insert(knots.end(), order, 1.0);
  return knots;
}

Vec Unit(Vec v) {
  const double length = Length(v);
  return length > 0.0 ? (1.0 / length) * v : Vec{};
}

// Akima's five-point tangent at the first point of q (differences of the
// fit points, at least two), the differences beyond the end extrapolated.
Vec FivePointTangent(Vec q1, Vec q2) {
  const Vec q0 = 2.0 * q1 - q2;
  const Vec qm = 2.0 * q0 - q1;
  const double before = std::abs(Cross(qm, q0));
  const double after = std::abs(Cross(q1, q2));
  const double alpha = before + after > 0.0 ? before / (before + after) : 0.5;
  return (1.0 - alpha) * q0 + alpha * q1;
}

}  // namespace

Outcome CheckSpline(const Spline& spline) {
  for (Vec p : spline.control) {
    if (!IsFinite(p)) return Outcome::NotFinite;
  }
  for (double k : spline.knots) {
    if (!std::isfinite(k)) return Outcome::NotFinite;
  }
  for (double w : spline.weights) {
    if (!std::isfinite(w)) return Outcome::NotFinite;
  }
  if (!CountsMatch(spline)) return Outcome::BadDefinition;
  if (!std::is_sorted(spline.knots.begin(), spline.knots.end())) return Outcome::BadDefinition;
  for (double w : spline.weights) {
    if (!(w > 0.0)) return Outcome::BadDefinition;
  }
  const ParameterRange range = SplineRange(spline);
  if (!(range.first < range.last)) return Outcome::BadDefinition;
  for (auto it = spline.knots.begin(); it != spline.knots.end();) {
    const auto next = std::upper_bound(it, spline.knots.end(), *it);
    if (*it > range.first && *it < range.last && next - it > spline.degree) {
      return Outcome::BadDefinition;
    }
    it = next;
  }
  return Outcome::Done;
}

ParameterRange SplineRange(const Spline& spline) {
  if (!CountsMatch(spline)) return {};
  return {spline.knots[static_cast<std::size_t>(spline.degree)], spline.knots[spline.control.size()]};
}

Vec EvaluateSpline(const Spline& spline, double t) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (!CountsMatch(spline) || std::isnan(t)) return {kNaN, kNaN};
  const ParameterRange range = SplineRange(spline);
  t = std::clamp(t, range.first, range.last);
  const std::size_t k = SpanOf(spline, t);
  const auto p = static_cast<std::size_t>(spline.degree);
  // Homogeneous points (w x, w y, w), blended degree times.
  std::array<std::array<double, 3>, kBasisSize> d{};
  for (std::size_t j = 0; j <= p; ++j) {
    const std::size_t i = k - p + j;
    const double w = Weight(spline, i);
    d[j] = {w * spline.control[i].x, w * spline.control[i].y, w};
  }
  for (std::size_t r = 1; r <= p; ++r) {
    for (std::size_t j = p; j >= r; --j) {
      const std::size_t i = k - p + j;
      const double alpha = (t - spline.knots[i]) / (spline.knots[i + p - r + 1] - spline.knots[i]);
      for (std::size_t c = 0; c < 3; ++c) d[j][c] = (1.0 - alpha) * d[j - 1][c] + alpha * d[j][c];
    }
  }
  return {d[p][0] / d[p][2], d[p][1] / d[p][2]};
}

Outcome InterpolateFitPoints(const Spline& spline, Spline& cubic) {
  for (Vec p : spline.fit) {
    if (!IsFinite(p)) return Outcome::NotFinite;
  }
  if ((spline.hasStartTangent && !IsFinite(spline.startTangent)) ||
      (spline.hasEndTangent && !IsFinite(spline.endTangent))) {
    return Outcome::NotFinite;
  }
  std::vector<Vec> q;
  for (Vec p : spline.fit) {
    if (q.empty() || Length(p - q.back()) > 1e-12 * (1.0 + std::abs(p.x) + std::abs(p.y))) {
      q.push_back(p);
    }
  }
  if (spline.closed && q.size() >= 2 && Length(q.front() - q.back()) > 0.0) q.push_back(q.front());
  if (q.size() < 2) return Outcome::Degenerate;

  const std::size_t n = q.size() - 1;  // fit points q[0..n]
  std::vector<double> t(n + 1, 0.0);
  for (std::size_t k = 1; k <= n; ++k) t[k] = t[k - 1] + Length(q[k] - q[k - 1]);
  const double total = t[n];
  if (!(total > 0.0) || !std::isfinite(total)) return Outcome::Degenerate;
  for (double& value : t) value /= total;
  t[n] = 1.0;

  Vec startDir;
  Vec endDir;
  if (n == 1) {
    startDir = endDir = q[1] - q[0];
  } else if (spline.closed) {
    startDir = endDir = q[1] - q[n - 1];
  } else {
    startDir = FivePointTangent(q[1] - q[0], q[2] - q[1]);
    endDir = -FivePointTangent(q[n - 1] - q[n], q[n - 2] - q[n - 1]);
  }
  if (spline.hasStartTangent && Length(spline.startTangent) > 0.0) startDir = spline.startTangent;
  if (spline.hasEndTangent && Length(spline.endTangent) > 0.0) endDir = spline.endTangent;
  const Vec startDerivative = total * Unit(startDir);
  const Vec endDerivative = total * Unit(endDir);

  Spline result;
  result.degree = 3;
  result.closed = spline.closed;
  result.knots.assign(4, 0.0);
  result.knots.insert(result.knots.end(), t.begin() + 1, t.end() - 1);
  result.knots.insert(result.knots.end(), 4, 1.0);
  const std::size_t count = n + 3;
  std::vector<Vec>& p = result.control;
  p.resize(count);
  p[0] = q[0];
  p[1] = q[0] + (result.knots[4] / 3.0) * startDerivative;
  p[count - 1] = q[n];
  p[count - 2] = q[n] - ((1.0 - result.knots[count - 1]) / 3.0) * endDerivative;

  // Inner fit point k lies on P[k], P[k+1], P[k+2]: a tridiagonal system in
  // P[2..n], solved without pivoting (the collocation matrix is totally positive).
  if (n >= 2) {
    const std::size_t m = n - 1;
    std::vector<double> sub(m), diag(m), sup(m);
    std::vector<Vec> rhs(m);
    for (std::size_t k = 1; k <= m; ++k) {
      const auto basis = BasisFunctions(result.knots, k + 3, t[k], 3);
      const std::size_t r = k - 1;
      sub[r] = basis[0];
      diag[r] = basis[1];
      sup[r] = basis[2];
      rhs[r] = q[k];
    }
    rhs[0] = rhs[0] - sub[0] * p[1];
    rhs[m - 1] = rhs[m - 1] - sup[m - 1] * p[count - 2];
    for (std::size_t r = 1; r < m; ++r) {
      const double factor = sub[r] / diag[r - 1];
      diag[r] -= factor * sup[r - 1];
      rhs[r] = rhs[r] - factor * rhs[r - 1];
    }
    p[m + 1] = (1.0 / diag[m - 1]) * rhs[m - 1];
    for (std::size_t r = m - 1; r > 0; --r) {
      p[r + 1] = (1.0 / diag[r - 1]) * (rhs[r - 1] - sup[r - 1] * p[r + 2]);
    }
  }
  for (Vec point : p) {
    if (!IsFinite(point)) return Outcome::NotFinite;
  }
  cubic = std::move(result);
  return Outcome::Done;
}

Outcome ApproximateSpline(const Spline& spline, double tolerance, std::vector<Segment>& out,
                          std::size_t maxSegments) {
  if (std::isnan(tolerance)) return Outcome::NotFinite;
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) return Outcome::BadDefinition;

  Spline filled;
  const Spline* curve = &spline;
  if (spline.knots.empty() && spline.degree >= 1 && spline.degree <= kMaxSplineDegree &&
      spline.control.size() >= Order(spline)) {
    filled = spline;
    filled.knots = ClampedUniformKnots(spline.control.size(), Order(spline));
    curve = &filled;
  }
  Outcome check = spline.control.empty() ? Outcome::BadDefinition : CheckSpline(*curve);
  if (check != Outcome::Done) {
    if (spline.fit.empty()) return check;
    check = InterpolateFitPoints(spline, filled);
    if (check != Outcome::Done) return check;
    curve = &filled;
  }

  const SplineCurve source(*curve);
  const std::vector<double> cuts = FirstCuts(*curve, source);
  const std::size_t first = out.size();
  const Outcome outcome = detail::FitCurve(source, cuts, tolerance, maxSegments, out);
  if (outcome == Outcome::Done && spline.closed &&
      Length(out.back().end - out[first].start) <= 0.01 * tolerance) {
    out.back().end = out[first].start;
  }
  return outcome;
}

}  // namespace dxfcut::geom
