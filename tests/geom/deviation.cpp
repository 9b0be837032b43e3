// SPDX-License-Identifier: MIT
#include "deviation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <sstream>
#include <unordered_map>

namespace dxfcut::geom::test {

namespace {

// Measures how far a path of lines and arcs strays from a parametric curve, in both directions,
// and checks that the path is one joined chain. Measure samples the curve, then sorts the segments
// and the samples into two hash grids that share one cell size. Each point searches its grid in
// widening rings, and the search from path to curve also refines between samples. Angles supplies
// the arc arithmetic behind the boxes, the distances and the points along a segment.
constexpr double kTurn = 2.0 * std::numbers::pi;

double Dist(Vec p, Vec q) { return std::hypot(p.x - q.x, p.y - q.y); }

struct ArcAngles {
  double from = 0.0;
  double sweep = 0.0;  // signed
  double radius = 0.0;
};

// The loops move the end angle by whole turns until the sweep has the sign of the arc's direction.
// Counter-clockwise from 3π/4 to -3π/4 first gives -3π/2, then π/2 after one turn is added. Equal
// angles become a whole turn, not an empty arc.
ArcAngles Angles(const Segment& s) {
  const double from = std::atan2(s.start.y - s.centre.y, s.start.x - s.centre.x);
  const double to = std::atan2(s.end.y - s.centre.y, s.end.x - s.centre.x);
  double sweep = to - from;
  if (s.ccw) {
    while (sweep <= 0.0) sweep += kTurn;
  } else {
    while (sweep >= 0.0) sweep -= kTurn;
  }
  // The radius comes from the start alone; ChainProblem checks separately that the end lies at the
  // same one.
  return {from, sweep, Dist(s.start, s.centre)};
}

// A segment with its angles and bounding box worked out once.
struct Measured {
  Segment s;
  ArcAngles a;
  Vec low;
  Vec high;
};

Measured Measurable(const Segment& s) {
  Measured m{s, s.arc ? Angles(s) : ArcAngles{}, {}, {}};
  m.low = {std::min(s.start.x, s.end.x), std::min(s.start.y, s.end.y)};
  m.high = {std::max(s.start.x, s.end.x), std::max(s.start.y, s.end.y)};
  if (s.arc) {
    // Axis extremes the arc passes through widen the box.
    for (int quarter = -8; quarter <= 8; ++quarter) {
      // These angles repeat each axis direction several times, which does no harm because the box
      // only takes minima and maxima.
      const double angle = quarter * 0.5 * std::numbers::pi;
      double turn = s.ccw ? angle - m.a.from : m.a.from - angle;
      while (turn < 0.0) turn += kTurn;
      while (turn >= kTurn) turn -= kTurn;
      // An arc from π/4 sweeping π/2 counter-clockwise reaches the top after a turn of π/4, so
      // that point widens the box; the left extreme needs 3π/4 and is skipped.
      if (turn > std::abs(m.a.sweep)) continue;
      const Vec p{s.centre.x + m.a.radius * std::cos(angle), s.centre.y + m.a.radius * std::sin(angle)};
      m.low = {std::min(m.low.x, p.x), std::min(m.low.y, p.y)};
      m.high = {std::max(m.high.x, p.x), std::max(m.high.y, p.y)};
    }
  }
  return m;
}

// Zero inside the box. As the box encloses the segment, this is a lower bound on the real
// distance, which lets Measure skip segments without working out angles.
double BoxDistance(Vec p, const Measured& m) {
  const double dx = std::max({m.low.x - p.x, 0.0, p.x - m.high.x});
  const double dy = std::max({m.low.y - p.y, 0.0, p.y - m.high.y});
  return std::hypot(dx, dy);
}

double PlainDistance(Vec p, const Measured& m) {
  const Segment& s = m.s;
  if (!s.arc) {
    const double dx = s.end.x - s.start.x;
    const double dy = s.end.y - s.start.y;
    const double len2 = dx * dx + dy * dy;
    // A segment without length would divide by zero, so its start stands for it. For (0,0) to
    // (10,0) and p at (13,4), f is 1.3, clamped to 1, and the distance is 5.
    double f = len2 > 0.0 ? ((p.x - s.start.x) * dx + (p.y - s.start.y) * dy) / len2 : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    return Dist(p, {s.start.x + f * dx, s.start.y + f * dy});
  }
  const double at = std::atan2(p.y - s.centre.y, p.x - s.centre.x);
  // Turn from the start to p, the same way the arc turns.
  double turn = s.ccw ? at - m.a.from : m.a.from - at;
  while (turn < 0.0) turn += kTurn;
  while (turn >= kTurn) turn -= kTurn;
  // Within the sweep the nearest point lies on the ray from the centre through p; outside it, one
  // of the ends is nearest. At the centre itself atan2 returns 0, and both branches give the
  // radius.
  if (turn <= std::abs(m.a.sweep)) return std::abs(Dist(p, s.centre) - m.a.radius);
  return std::min(Dist(p, s.start), Dist(p, s.end));
}

}  // namespace

double PlainDistance(Vec p, const Segment& s) { return PlainDistance(p, Measurable(s)); }

// The sweep is signed, so f runs from start to end for either direction. At f = 1 an arc's point
// is computed from the start's radius, so it may differ from s.end by rounding.
Vec PlainPointAlong(const Segment& s, double f) {
  if (!s.arc) return {s.start.x + f * (s.end.x - s.start.x), s.start.y + f * (s.end.y - s.start.y)};
  const ArcAngles a = Angles(s);
  const double angle = a.from + f * a.sweep;
  return {s.centre.x + a.radius * std::cos(angle), s.centre.y + a.radius * std::sin(angle)};
}

// Both sample counts must be positive, since each is used as a divisor.
Deviation Measure(const CurveFn& curve, double t0, double t1, const std::vector<Segment>& path,
                  int curveSamples, int pathSamples) {
  Deviation result;
  if (path.empty()) {
    // Infinity makes an empty path fail every finite tolerance instead of scoring a perfect zero.
    result.curveToPath = result.pathToCurve = std::numeric_limits<double>::infinity();
    return result;
  }
  const auto count = static_cast<std::size_t>(curveSamples);
  std::vector<double> ts(count + 1);
  std::vector<Vec> ps(count + 1);
  double spacing = 0.0;
  std::vector<Measured> measured;
  for (const Segment& s : path) measured.push_back(Measurable(s));
  // Extent of the curve, for the cells of both grids below.
  constexpr double kBig = std::numeric_limits<double>::infinity();
  double minX = kBig, maxX = -kBig, minY = kBig, maxY = -kBig;
  for (std::size_t i = 0; i <= count; ++i) {
    ts[i] = t0 + (t1 - t0) * static_cast<double>(i) / static_cast<double>(count);
    ps[i] = curve(ts[i]);
    if (i > 0) spacing = std::max(spacing, Dist(ps[i], ps[i - 1]));
    minX = std::min(minX, ps[i].x);
    maxX = std::max(maxX, ps[i].x);
    minY = std::min(minY, ps[i].y);
    maxY = std::max(maxY, ps[i].y);
  }
  // Cells about half a segment wide keep both searches local.
  double chords = 0.0;
  for (const Segment& s : path) chords += Dist(s.start, s.end);
  // The largest term wins: 48 chords totalling 240 ask for cells of 2.5. The sample spacing and
  // the extent term keep cells from becoming too fine to search in few rings, and 1e-9 prevents
  // division by zero when everything collapses to a point.
  const double cell = std::max({spacing, 0.5 * chords / static_cast<double>(path.size()),
                                (maxX - minX + maxY - minY) / 4096.0, 1e-9});
  const auto cellOf = [cell](double v) { return static_cast<std::int64_t>(std::floor(v / cell)); };
  // Different cells can share a key, such as (0, 1000003) and (1, 0). That only adds candidates,
  // whose real distances are still computed.
  const auto key = [](std::int64_t gx, std::int64_t gy) { return gx * 1'000'003 + gy; };

  // Segments by the cells their boxes cover, searched ring by ring outwards
  // until no nearer segment can lie further out.
  std::unordered_map<std::int64_t, std::vector<std::size_t>> segmentGrid;
  for (std::size_t k = 0; k < measured.size(); ++k) {
    const std::int64_t x0 = cellOf(measured[k].low.x), x1 = cellOf(measured[k].high.x);
    const std::int64_t y0 = cellOf(measured[k].low.y), y1 = cellOf(measured[k].high.y);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 1'000'000) continue;  // far off the curve: found below
    for (std::int64_t gx = x0; gx <= x1; ++gx) {
      for (std::int64_t gy = y0; gy <= y1; ++gy) segmentGrid[key(gx, gy)].push_back(k);
    }
  }
  for (std::size_t i = 0; i <= count; ++i) {
    const Vec p = ps[i];
    double best = std::numeric_limits<double>::infinity();
    const std::int64_t gx = cellOf(p.x), gy = cellOf(p.y);
    for (std::int64_t ring = 0; ring < 4096; ++ring) {
      for (std::int64_t dx = -ring; dx <= ring; ++dx) {
        for (std::int64_t dy = -ring; dy <= ring; ++dy) {
          // Cells inside the ring were visited in earlier rounds.
          if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
          const auto it = segmentGrid.find(key(gx + dx, gy + dy));
          if (it == segmentGrid.end()) continue;
          for (std::size_t k : it->second) {
            if (BoxDistance(p, measured[k]) < best) best = std::min(best, PlainDistance(p, measured[k]));
          }
        }
      }
      // Segments in no cell seen yet lie at least ring cells away.
      if (best < static_cast<double>(ring) * cell) break;
    }
    if (!(best < 4096 * cell)) {  // nothing near: every segment
      for (const Measured& m : measured) best = std::min(best, PlainDistance(p, m));
    }
    result.curveToPath = std::max(result.curveToPath, best);
  }

  // Samples by grid cell, for the nearest samples to each point of the path.
  const auto keyOf = [&](Vec p, std::int64_t dx, std::int64_t dy) {
    return key(cellOf(p.x) + dx, cellOf(p.y) + dy);
  };
  std::unordered_map<std::int64_t, std::vector<std::size_t>> grid;
  for (std::size_t i = 0; i <= count; ++i) grid[keyOf(ps[i], 0, 0)].push_back(i);

  const auto distanceToCurve = [&](Vec q) {
    // Rings of cells outwards until no nearer sample can lie further out.
    double nearest = std::numeric_limits<double>::infinity();
    std::vector<std::size_t> near;
    for (std::int64_t ring = 0; ring < 2000; ++ring) {
      for (std::int64_t dx = -ring; dx <= ring; ++dx) {
        for (std::int64_t dy = -ring; dy <= ring; ++dy) {
          if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
          const auto it = grid.find(keyOf(q, dx, dy));
          if (it == grid.end()) continue;
          for (std::size_t i : it->second) {
            const double d = Dist(q, ps[i]);
            nearest = std::min(nearest, d);
            // Every sample met is kept, not just the closest, because the refinement below
            // compares separate branches.
            near.push_back(i);
          }
        }
      }
      // If no ring holds a sample, nearest stays infinite and the path point counts as infinitely
      // far off.
      if (nearest < static_cast<double>(ring) * cell) break;
    }
    // Refine each sample near the nearest that is nearer than its neighbours
    // (one per branch of the curve: another branch may come closer), by a
    // golden-section search between the neighbours.
    const auto distanceSq = [&](double t) {
      // The squared distance has its minimum at the same parameter and saves a root per step.
      const Vec p = curve(t);
      return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
    };
    double best = nearest;
    for (std::size_t i : near) {
      const double here = Dist(q, ps[i]);
      // With spacing 0.01 and nearest 0.5, samples beyond 0.52 are dropped.
      if (here > nearest + 2.0 * spacing) continue;
      if (i > 0 && Dist(q, ps[i - 1]) < here) continue;
      if (i < count && Dist(q, ps[i + 1]) < here) continue;
      // At either end of the curve the bracket has one side only, so the search never leaves [t0,
      // t1].
      double lo = ts[i == 0 ? 0 : i - 1];
      double hi = ts[std::min(i + 1, count)];
      constexpr double kGolden = 0.6180339887498949;
      double m1 = hi - kGolden * (hi - lo);
      double m2 = lo + kGolden * (hi - lo);
      double f1 = distanceSq(m1);
      double f2 = distanceSq(m2);
      // Each step keeps about 0.618 of the bracket and reuses one of the two inner values, so it
      // costs one curve call. After 45 steps about 4e-10 of the width is left.
      for (int step = 0; step < 45; ++step) {
        if (f1 < f2) {
          hi = m2;
          m2 = m1;
          f2 = f1;
          m1 = hi - kGolden * (hi - lo);
          f1 = distanceSq(m1);
        } else {
          lo = m1;
          m1 = m2;
          f1 = f2;
          m2 = lo + kGolden * (hi - lo);
          f2 = distanceSq(m2);
        }
      }
      // Starting from nearest, the refinement can lower the distance but never raise it.
      best = std::min(best, std::sqrt(std::min(f1, f2)));
    }
    return best;
  };

  for (const Segment& s : path) {
    for (int j = 0; j <= pathSamples; ++j) {
      const Vec q = PlainPointAlong(s, static_cast<double>(j) / pathSamples);
      result.pathToCurve = std::max(result.pathToCurve, distanceToCurve(q));
    }
  }
  return result;
}

std::string ChainProblem(const CurveFn& curve, double t0, double t1,
                         const std::vector<Segment>& path) {
  std::ostringstream problem;
  if (path.empty()) return "no segments";
  const Vec first = curve(t0);
  const Vec last = curve(t1);
  // The allowance grows with the coordinates, where rounding does too: a start at (1e5, -2e5)
  // allows about 3e-4.
  const double scale = 1.0 + std::abs(first.x) + std::abs(first.y);
  if (Dist(path.front().start, first) > 1e-9 * scale) problem << "starts off the curve; ";
  if (Dist(path.back().end, last) > 1e-9 * scale) problem << "ends off the curve; ";
  for (std::size_t k = 0; k < path.size(); ++k) {
    const Segment& s = path[k];
    // Compared exactly: neighbours must share the same doubles, so even a rounding gap is
    // reported.
    if (k > 0 && (s.start.x != path[k - 1].end.x || s.start.y != path[k - 1].end.y)) {
      problem << "segment " << k << " starts away from the last end; ";
    }
    // The negated test also reports a NaN length, which a plain <= 0 would let through.
    if (!(Dist(s.start, s.end) > 0.0)) problem << "segment " << k << " has no length; ";
    if (s.arc) {
      const double r0 = Dist(s.start, s.centre);
      const double r1 = Dist(s.end, s.centre);
      if (std::abs(r0 - r1) > 1e-9 * (1.0 + r0)) {
        problem << "arc " << k << " ends at radii " << r0 << " and " << r1 << "; ";
      }
    }
  }
  return problem.str();
}

}  // namespace dxfcut::geom::test
