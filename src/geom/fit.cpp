// SPDX-License-Identifier: MIT
#include "geom/fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace dxfcut::geom::detail {

namespace {

// Points checked along each candidate segment, its start excluded: its
// middle and, within a biarc, the junction among them.
constexpr int kPathSamples = 4;
// An arc bowing less than this share of the tolerance is written as its
// chord: near-straight arcs have huge radii that controllers compute badly.
constexpr double kChordShare = 0.1;
// A failed piece is measured up to this multiple of the allowed deviation,
// enough to predict the next length from.
constexpr double kMeasureSpan = 8.0;
// Bounds on how far one try changes the length of the next.
constexpr double kMaxGrowth = 4.0;
constexpr double kMinShrink = 0.1;

struct Sample {
  double t = 0.0;
  CurvePoint at;
};

// Every number within kLargest, which NaN is not.
bool Bounded(const CurvePoint& at) {
  const double largest = std::max({std::abs(at.p.x), std::abs(at.p.y), std::abs(at.d1.x),
                                   std::abs(at.d1.y), std::abs(at.d2.x), std::abs(at.d2.y)});
  return largest <= kLargest;
}

Vec Unit(Vec v) {
  const double length = Length(v);
  return length > 0.0 ? (1.0 / length) * v : Vec{};
}

// Below this a length counts as none, relative to where the point lies.
double Negligible(Vec p) { return 1e-12 * (1.0 + std::abs(p.x) + std::abs(p.y)); }

// Direction of travel at one end of a piece. At a cusp (no first derivative)
// the curve leaves along its second derivative and arrives against it.
Vec Direction(const CurvePoint& at, double span, Vec chord, bool leaving) {
  const double scale = Length(chord);
  if (Length(at.d1) * span > 1e-12 * scale) return Unit(at.d1);
  if (Length(at.d2) * span * span > 1e-12 * scale) return leaving ? Unit(at.d2) : -Unit(at.d2);
  return Unit(chord);
}

// The arc leaving p along the unit tangent t and reaching q; a line when it
// is straight to rounding.
Segment ArcFrom(Vec p, Vec t, Vec q) {
  const Vec w = q - p;
  const double ww = Dot(w, w);
  const double nw = Cross(t, w);
  if (!(std::abs(nw) > 1e-12 * std::sqrt(ww))) return LineSegment(p, q);
  return ArcSegment(p, q, p + (ww / (2.0 * nw)) * Perp(t), nw > 0.0);
}

// The circle through three points; false when they are in line.
bool Circumcentre(Vec p, Vec q, Vec r, Vec& centre) {
  const Vec pq = q - p;
  const Vec pr = r - p;
  const double twice = 2.0 * Cross(pq, pr);
  const double a = Dot(pq, pq);
  const double b = Dot(pr, pr);
  if (!(std::abs(twice) > 1e-12 * std::max(a, b))) return false;
  centre = p + (1.0 / twice) * Vec{pr.y * a - pq.y * b, pq.x * b - pr.x * a};
  return geom::IsFinite(centre);
}

// Two arcs from a (unit tangent ta) to b (unit tangent tb) meeting with a
// common tangent. Every possible junction lies on one circle through a and
// b; the one nearest the curve's middle point is taken, so that the pair
// follows the curve closely where it strays most. False when no pair exists.
bool Biarc(Vec a, Vec ta, Vec b, Vec tb, Vec middle, std::array<Segment, 2>& arcs) {
  const Vec v = b - a;
  const double vv = Dot(v, v);
  if (!(vv > 0.0)) return false;
  // Equal tangent lengths d solve (1 - ta.tb) 2 d^2 + 2 (v.(ta + tb)) d - v.v = 0;
  // the form chosen avoids cancellation.
  const double vt = Dot(v, ta + tb);
  const double twice = 2.0 * (1.0 - Dot(ta, tb));
  const double root = std::sqrt(vt * vt + twice * vv);
  const double d = vt >= 0.0 ? vv / (vt + root) : (root - vt) / twice;
  if (!(d > 0.0) || !std::isfinite(d)) return false;
  Vec join = 0.5 * ((a + d * ta) + (b - d * tb));
  Vec centre;
  if (Circumcentre(a, join, b, centre)) {
    const Vec away = middle - centre;
    const double reach = Length(away);
    if (reach > 0.0) {
      const Vec nearest = centre + (Length(join - centre) / reach) * away;
      // Junctions on the far side of the chord belong to no proper pair.
      if (Cross(v, nearest - a) * Cross(v, join - a) > 0.0) join = nearest;
    }
  }
  arcs[0] = ArcFrom(a, ta, join);
  const Segment back = ArcFrom(b, -tb, join);
  arcs[1] = back.arc ? ArcSegment(join, b, back.centre, !back.ccw) : LineSegment(join, b);
  return true;
}

// A candidate segment with what every distance to it needs, worked out once.
struct Prepared {
  Segment segment;
  double sweep = 0.0;   // signed, arcs only
  double radius = 0.0;  // arcs only
  Vec from;             // arcs: start and end about the centre, counter-clockwise order
  Vec to;
  bool overHalf = false;  // the arc turns through more than half a turn
};

Prepared Prepare(const Segment& segment) {
  Prepared prepared;
  prepared.segment = segment;
  if (!segment.arc) return prepared;
  prepared.sweep = SweepAngle(segment);
  const Vec start = segment.start - segment.centre;
  const Vec end = segment.end - segment.centre;
  prepared.radius = Length(start);
  prepared.from = segment.ccw ? start : end;
  prepared.to = segment.ccw ? end : start;
  prepared.overHalf = Cross(prepared.from, prepared.to) < 0.0;
  return prepared;
}

double DistanceTo(Vec p, const Prepared& prepared) {
  const Segment& s = prepared.segment;
  if (!s.arc) return DistanceToSegment(p, s);
  const Vec rel = p - s.centre;
  const bool afterFrom = Cross(prepared.from, rel) >= 0.0;
  const bool beforeTo = Cross(rel, prepared.to) >= 0.0;
  if (prepared.overHalf ? afterFrom || beforeTo : afterFrom && beforeTo) {
    return std::abs(Length(rel) - prepared.radius);
  }
  const double toStart = Length(p - s.start);
  const double toEnd = Length(p - s.end);
  return toStart < toEnd ? toStart : toEnd;
}

// a = the larger of a and b; a NaN sticks, so that it fails the check.
void Raise(double& a, double b) {
  if (!(b <= a)) a = b;
}

// Distance from q to the curve near its nearest sample, on the curve's
// second-order model there (no new evaluations), plus the model's own error
// bound from the change of the second derivative to the neighbouring sample.
// The nearest sample is found by walking from the last one (hint): points
// come along the path in order.
double DistanceToCurve(Vec q, std::span<const Sample> samples, std::size_t& hint) {
  const auto distanceSq = [&](std::size_t i) {
    const Vec r = samples[i].at.p - q;
    return Dot(r, r);
  };
  std::size_t best = hint;
  double bestSq = distanceSq(best);
  for (double next; best + 1 < samples.size() && (next = distanceSq(best + 1)) < bestSq;) {
    bestSq = next;
    ++best;
  }
  for (double next; best > 0 && (next = distanceSq(best - 1)) < bestSq;) {
    bestSq = next;
    --best;
  }
  hint = best;

  const CurvePoint& at = samples[best].at;
  const double t = samples[best].t;
  const double lo = samples[best == 0 ? 0 : best - 1].t - t;
  const double hi = samples[std::min(best + 1, samples.size() - 1)].t - t;
  double tau = 0.0;
  for (int step = 0; step < 2; ++step) {
    const Vec r = at.p + tau * at.d1 + (0.5 * tau * tau) * at.d2 - q;
    const Vec slope = at.d1 + tau * at.d2;
    const double bend = Dot(slope, slope) + Dot(r, at.d2);
    if (!(bend > 0.0)) break;
    const double next = std::clamp(tau - Dot(r, slope) / bend, lo, hi);
    const Vec moved = at.p + next * at.d1 + (0.5 * next * next) * at.d2 - q;
    const double movedSq = Dot(moved, moved);
    if (!(movedSq < bestSq)) break;
    bestSq = movedSq;
    tau = next;
  }
  // The model's error |P'''| |tau|^3 / 6, P''' from the neighbour on tau's side.
  const std::size_t side =
      tau > 0.0 ? std::min(best + 1, samples.size() - 1) : (best == 0 ? 0 : best - 1);
  const double gap = std::abs(samples[side].t - t);
  const double third = gap > 0.0 ? Length(samples[side].at.d2 - at.d2) / gap : 0.0;
  return std::sqrt(bestSq) + third * std::abs(tau * tau * tau) / 6.0;
}

// Largest distance found between the piece of curve and the path, both ways;
// stops early once it passes limit.
double Deviation(std::span<const Sample> samples, std::span<const Prepared> path, double limit) {
  double worst = 0.0;
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
    double nearest = DistanceTo(samples[i].at.p, path[0]);
    for (std::size_t k = 1; k < path.size(); ++k) {
      const double d = DistanceTo(samples[i].at.p, path[k]);
      if (!(d >= nearest)) nearest = d;
    }
    Raise(worst, nearest);
    if (!(worst <= limit)) return worst;
  }
  std::size_t hint = 0;
  for (std::size_t k = 0; k < path.size(); ++k) {
    const Segment& segment = path[k].segment;
    // The junction of two segments is checked; the path's own end is the curve's.
    const int count = k + 1 < path.size() ? kPathSamples : kPathSamples - 1;
    double c = 1.0;
    double s = 0.0;
    if (segment.arc) {
      const double step = path[k].sweep / kPathSamples;
      c = std::cos(step);
      s = std::sin(step);
    }
    Vec radial = segment.start - segment.centre;
    for (int j = 1; j <= count; ++j) {
      Vec q;
      if (segment.arc) {
        radial = {c * radial.x - s * radial.y, s * radial.x + c * radial.y};
        q = segment.centre + radial;
      } else {
        q = segment.start + (static_cast<double>(j) / kPathSamples) * (segment.end - segment.start);
      }
      Raise(worst, DistanceToCurve(q, samples, hint));
      if (!(worst <= limit)) return worst;
    }
  }
  return worst;
}

double Sagitta(const Prepared& arc) { return arc.radius * (1.0 - std::cos(0.5 * arc.sweep)); }

// Writes segments into out after first, up to the cap.
class Writer {
 public:
  Writer(std::vector<Segment>& out, std::size_t maxSegments)
      : out_(out), first_(out.size()), maxSegments_(maxSegments) {}

  // False once the cap is reached. A segment of no length is left out; the
  // next one starts where the last one written ends. An arc on the same
  // circle as the last one extends it, up to half a turn; a line in line
  // with the last one extends it.
  bool Write(Segment segment) {
    if (Length(segment.end - segment.start) <= Negligible(segment.start)) return true;
    if (out_.size() > first_) {
      Segment& last = out_.back();
      segment.start = last.end;
      if (!segment.arc && !last.arc) {
        const Vec before = last.end - last.start;
        const Vec after = segment.end - segment.start;
        if (Dot(before, after) > 0.0 &&
            std::abs(Cross(before, after)) <= 1e-12 * Length(before) * Length(after)) {
          last.end = segment.end;
          return true;
        }
      }
      if (segment.arc && last.arc && segment.ccw == last.ccw &&
          Length(segment.centre - last.centre) <= 1e-12 * (1.0 + Radius(last))) {
        Segment joined = last;
        joined.end = segment.end;
        const double sweep = std::abs(SweepAngle(joined));
        if (sweep <= std::numbers::pi * (1.0 + 1e-12) &&
            std::abs(sweep - std::abs(SweepAngle(last)) - std::abs(SweepAngle(segment))) <=
                1e-9) {
          last = joined;
          return true;
        }
      }
    }
    if (out_.size() - first_ >= maxSegments_) return false;
    out_.push_back(segment);
    return true;
  }

  bool Empty() const { return out_.size() == first_; }
  Outcome Fail(Outcome outcome) {
    out_.resize(first_);
    return outcome;
  }

 private:
  std::vector<Segment>& out_;
  std::size_t first_;
  std::size_t maxSegments_;
};

}  // namespace

Outcome FitCurve(const CurveSource& curve, std::span<const double> cuts, double tolerance,
                 std::size_t maxSegments, std::vector<Segment>& out) {
  Writer writer(out, maxSegments);
  if (cuts.size() < 2) return Outcome::Degenerate;
  const double limit = kCheckShare * tolerance;

  std::vector<Sample> samples;
  std::vector<CurvePoint> inner;
  // Every piece tried either writes or shrinks the next try; this bounds both.
  std::size_t budget = 8 * maxSegments + 64 * cuts.size();
  for (std::size_t c = 1; c < cuts.size(); ++c) {
    const double end = cuts[c];
    double a = cuts[c - 1];
    CurvePoint atA = curve.At(a);
    if (!Bounded(atA)) return writer.Fail(Outcome::NotFinite);
    // A piece this short that still strays spans a few units in the last place
    // of its parameter: the tolerance is below what the numbers resolve.
    const double shortest = (end - a) * 0x1p-50;
    double length = end - a;  // the next piece to try
    while (a < end) {
      if (budget-- == 0) return writer.Fail(Outcome::TooMany);
      // What is left, shared evenly among pieces of the length predicted.
      const double left = end - a;
      const double pieces = std::ceil(left / length * (1.0 - 1e-9));
      double b = pieces <= 1.0 ? end : a + left / pieces;
      if (!(b > a) || b > end) b = end;
      const CurvePoint atB = b == end ? curve.Before(end) : curve.At(b);
      if (!Bounded(atB)) return writer.Fail(Outcome::NotFinite);

      const int n = std::max(2, curve.Samples(a, b));
      const double span = b - a;
      const double step = span / n;
      inner.resize(static_cast<std::size_t>(n) - 1);
      curve.Evenly(a + step, step, inner);
      samples.resize(static_cast<std::size_t>(n) + 1);
      samples.front() = {a, atA};
      samples.back() = {b, atB};
      for (std::size_t i = 1; i < static_cast<std::size_t>(n); ++i) {
        samples[i] = {a + static_cast<double>(i) * step, inner[i - 1]};
        if (!Bounded(samples[i].at)) return writer.Fail(Outcome::NotFinite);
      }

      const Vec pa = atA.p;
      const Vec pb = atB.p;
      std::array<Segment, 2> arcs;
      std::array<Prepared, 2> prepared;
      double deviation = std::numeric_limits<double>::infinity();
      if (Biarc(pa, Direction(atA, span, pb - pa, true), pb, Direction(atB, span, pb - pa, false),
                samples[samples.size() / 2].at.p, arcs)) {
        prepared = {Prepare(arcs[0]), Prepare(arcs[1])};
        deviation = Deviation(samples, prepared, kMeasureSpan * limit);
      }
      bool written = false;
      if (deviation <= limit) {
        for (Prepared& arc : prepared) {
          const double sagitta = arc.segment.arc ? Sagitta(arc) : 0.0;
          if (sagitta <= kChordShare * tolerance && deviation + sagitta <= limit) {
            arc.segment.arc = false;
          }
          if (!writer.Write(arc.segment)) return writer.Fail(Outcome::TooMany);
        }
        written = true;
      } else {
        const Prepared chord = Prepare(LineSegment(pa, pb));
        if (Deviation(samples, std::span(&chord, 1), limit) <= limit) {
          if (!writer.Write(chord.segment)) return writer.Fail(Outcome::TooMany);
          written = true;
        } else if (span <= shortest) {
          return writer.Fail(Outcome::ToleranceUnreachable);
        }
      }
      // A biarc's deviation grows about as the cube of its length.
      const double ratio = deviation > 0.0 ? limit / deviation : kMaxGrowth * kMaxGrowth * kMaxGrowth;
      const double scale = 0.9 * std::cbrt(std::min(ratio, kMaxGrowth * kMaxGrowth * kMaxGrowth));
      if (written) {
        length = span * std::clamp(scale, 1.0, kMaxGrowth);
        a = b;
        atA = atB;
      } else {
        length = span * std::clamp(scale, kMinShrink, 0.9);
      }
    }
  }
  if (writer.Empty()) return Outcome::Degenerate;
  return Outcome::Done;
}

}  // namespace dxfcut::geom::detail
