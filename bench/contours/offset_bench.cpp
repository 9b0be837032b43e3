// SPDX-License-Identifier: MIT
// Kerf offsets of 10^4 contours of lines and arcs (plates with rounded
// corners, round holes, slots, many-sided parts): our own offset of the
// pieces against Clipper's offset of the contours flattened within 0.001 mm.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "geom/offset.h"

#ifdef DXFCUT_HAVE_CLIPPER
#include <clipper.hpp>
#endif

namespace dxfcut::bench {
namespace {

using geom::ArcSegment;
using geom::LineSegment;
using geom::Segment;
using geom::Vec;

// Times two ways of offsetting the same 10,000 closed contours by half the kerf, 1.5 mm. Sheet
// builds the contours before the timed loops, so both benchmarks see identical input.
// BM_OffsetPieces passes lines and arcs straight to OffsetClosed, while BM_OffsetClipper, built
// only with DXFCUT_HAVE_CLIPPER, first turns them into integer polygons, also untimed. Each adds
// up the size of its results and hands the sum to DoNotOptimize, which keeps the compiler from
// dropping the work.
constexpr double kPi = std::numbers::pi;
constexpr double kKerf = 3.0;
constexpr int kContours = 10'000;

// Runs counter-clockwise from the left end of the bottom edge, each piece starting where the one
// before ends. r must stay below half of w and of h, or the straight edges vanish or turn back:
// with w = 100 and r = 5 the bottom edge spans x = 5 to 95.
std::vector<Segment> RoundedRect(Vec o, double w, double h, double r) {
  return {LineSegment(o + Vec{r, 0}, o + Vec{w - r, 0}),
          ArcSegment(o + Vec{w - r, 0}, o + Vec{w, r}, o + Vec{w - r, r}, true),
          LineSegment(o + Vec{w, r}, o + Vec{w, h - r}),
          ArcSegment(o + Vec{w, h - r}, o + Vec{w - r, h}, o + Vec{w - r, h - r}, true),
          LineSegment(o + Vec{w - r, h}, o + Vec{r, h}),
          ArcSegment(o + Vec{r, h}, o + Vec{0, h - r}, o + Vec{r, h - r}, true),
          LineSegment(o + Vec{0, h - r}, o + Vec{0, r}),
          ArcSegment(o + Vec{0, r}, o + Vec{r, 0}, o + Vec{r, r}, true)};
}

// A mix of parts as a nested sheet holds them; distance > 0 moves to the left.
struct Shape {
  std::vector<Segment> pieces;
  // Every contour here runs counter-clockwise, with its inside on the left, so -1.5 grows an
  // outline and +1.5 shrinks an opening.
  double distance;
};

std::vector<Shape> Sheet() {
  std::vector<Shape> parts;
  for (int i = 0; i < kContours; ++i) {
    // Rows of 100 cells, 120 by 80 mm each: i = 250 lands in column 50 of row 2, at (6000, 160).
    const Vec o{static_cast<double>(i % 100) * 120.0, static_cast<double>(i / 100) * 80.0};
    switch (i % 4) {
      case 0: parts.push_back({RoundedRect(o, 100, 60, 5), -kKerf / 2}); break;  // an outline, outward
      case 1: {                                                                  // a round hole, inward
        const Vec c = o + Vec{20, 20};
        // Two half circles, because a full circle as one arc would start and end at the same
        // point. The radius of 4 mm shrinks to 2.5.
        parts.push_back({{ArcSegment(c + Vec{4, 0}, c - Vec{4, 0}, c, true), ArcSegment(c - Vec{4, 0}, c + Vec{4, 0}, c, true)},
                         kKerf / 2});
        break;
      }
      case 2:  // an obround slot, inward
        parts.push_back({{LineSegment(o + Vec{40, 27}, o + Vec{70, 27}), ArcSegment(o + Vec{70, 27}, o + Vec{70, 33}, o + Vec{70, 30}, true),
                          LineSegment(o + Vec{70, 33}, o + Vec{40, 33}), ArcSegment(o + Vec{40, 33}, o + Vec{40, 27}, o + Vec{40, 30}, true)},
                         kKerf / 2});
        break;
      default: {  // a 24-sided outline
        std::vector<Segment> sides;
        const Vec c = o + Vec{50, 30};
        // Neighbouring sides compute their shared corner with the same expression, so the two ends
        // agree; the last side meets the first within rounding.
        for (int k = 0; k < 24; ++k) {
          const double a0 = 2 * kPi * k / 24;
          const double a1 = 2 * kPi * (k + 1) / 24;
          sides.push_back(LineSegment(c + 25.0 * Vec{std::cos(a0), std::sin(a0)}, c + 25.0 * Vec{std::cos(a1), std::sin(a1)}));
        }
        parts.push_back({sides, -kKerf / 2});
      }
    }
  }
  return parts;
}

void BM_OffsetPieces(benchmark::State& state) {
  const std::vector<Shape> parts = Sheet();
  std::size_t failed = 0;
  for (auto _ : state) {
    std::size_t written = 0;
    // Reset in each iteration, so the counter reports one pass over the sheet and not the sum of
    // all passes.
    failed = 0;
    for (const Shape& part : parts) {
      const geom::OffsetContour moved = geom::OffsetClosed(part.pieces, part.distance);
      written += moved.segments.size();
      failed += moved.outcome != geom::OffsetOutcome::Done;
    }
    benchmark::DoNotOptimize(written);
  }
  state.counters["contours"] = kContours;
  state.counters["failed"] = static_cast<double>(failed);  // 0: every contour was offset, none cut short
}
BENCHMARK(BM_OffsetPieces)->Unit(benchmark::kMillisecond);

#ifdef DXFCUT_HAVE_CLIPPER
constexpr double kScale = 1e4;      // Clipper's integers: 0.0001 mm
constexpr double kFlatten = 0.001;  // mm

ClipperLib::Path Flattened(const std::vector<Segment>& pieces) {
  ClipperLib::Path path;
  const auto add = [&](Vec p) {
    path.push_back({static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                    static_cast<ClipperLib::cInt>(std::llround(p.y * kScale))});
  };
  // Only the start of each piece is added: its end is the start of the next, and Clipper closes
  // the polygon itself.
  for (const Segment& s : pieces) {
    if (!s.arc) {
      add(s.start);
      continue;
    }
    const double r = geom::Radius(s);
    // A chord over angle a strays r(1 - cos(a/2)) from its arc, solved here for a. With r = 4 the
    // step is about 0.0447 rad, so a half circle takes 71 chords.
    const double step = 2.0 * std::acos(1.0 - kFlatten / r);
    const int n = static_cast<int>(std::ceil(std::abs(geom::SweepAngle(s)) / step));
    for (int k = 0; k < n; ++k) add(geom::PointOnSegment(s, static_cast<double>(k) / n));
  }
  return path;
}

void BM_OffsetClipper(benchmark::State& state) {
  const std::vector<Shape> parts = Sheet();
  std::vector<ClipperLib::Path> paths;
  for (const Shape& part : parts) paths.push_back(Flattened(part.pieces));
  for (auto _ : state) {
    std::size_t written = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // A fresh object for each contour, since AddPath collects paths. The arc tolerance is in
      // Clipper's units: 0.001 mm becomes 10.
      ClipperLib::ClipperOffset offset(2.0, kFlatten * kScale);
      offset.AddPath(paths[i], ClipperLib::jtRound, ClipperLib::etClosedPolygon);
      ClipperLib::Paths out;
      // Clipper grows a counter-clockwise path by a positive delta: our distance to the right.
      offset.Execute(out, -parts[i].distance * kScale);
      for (const ClipperLib::Path& p : out) written += p.size();
    }
    benchmark::DoNotOptimize(written);
  }
  state.counters["contours"] = kContours;
}
BENCHMARK(BM_OffsetClipper)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace dxfcut::bench

BENCHMARK_MAIN();
