// SPDX-License-Identifier: MIT
// How fast curves turn into cutting segments: 10^5 ellipses, splines and
// stretched arcs per run, and one long spline at two lengths to show the
// time grows with the length only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geom/ellipse.h"
#include "geom/spline.h"
#include "geom/transform.h"

namespace dxfcut::geom::bench {
namespace {

// Times the conversion of ellipses, splines and stretched arcs into cutting segments. Inputs come
// from fixed seeds and are built once, on first use, then shared by the benchmarks that need them.
// Run holds the timed loop for the four benchmarks over many entities, each passing a callable
// that converts entity i; their argument is the tolerance in micrometres. BM_LongSpline has its
// own loop over a single curve, and its argument is the number of control points.
constexpr int kEntities = 100'000;
constexpr double kPi = std::numbers::pi;

// The tolerance from the benchmark's argument, in micrometres.
double Tolerance(const benchmark::State& state) { return static_cast<double>(state.range(0)) * 1e-3; }

// major points from the centre to the end of the long half-axis, ratio is the short axis over the
// long one, and start and end are in radians.
struct EllipseInput {
  Vec centre;
  Vec major;
  double ratio;
  double start;
  double end;
};

const std::vector<EllipseInput>& Ellipses() {
  static const std::vector<EllipseInput> ellipses = [] {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<EllipseInput> v;
    for (int i = 0; i < kEntities; ++i) {
      const double length = 2.0 + 98.0 * unit(random);
      const double angle = 2 * kPi * unit(random);
      // Even entries are full ellipses from 0 to 2 pi. Odd ones sweep 0.5 to 5.5 rad, short of a
      // full turn, and their end may pass 2 pi.
      const double start = i % 2 == 0 ? 0.0 : 2 * kPi * unit(random);
      // Values in a braced list are evaluated from left to right, so the draws reach the fields in
      // a fixed order.
      v.push_back({{1000 * unit(random), 1000 * unit(random)},
                   {length * std::cos(angle), length * std::sin(angle)},
                   0.1 + 0.9 * unit(random),
                   start,
                   i % 2 == 0 ? 2 * kPi : start + 0.5 + 5.0 * unit(random)});
    }
    return v;
  }();
  return ellipses;
}

// Cubics of 5 to 12 control points wandering over 100 mm, as drawn freehand.
const std::vector<Spline>& Splines() {
  static const std::vector<Spline> splines = [] {
    std::mt19937 random(2);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Spline> v;
    for (int i = 0; i < kEntities; ++i) {
      Spline s;
      const int count = 5 + i % 8;
      Vec at{1000 * unit(random), 1000 * unit(random)};
      for (int k = 0; k < count; ++k) {
        at = at + Vec{10 + 10 * unit(random), 20 * unit(random) - 10};
        s.control.push_back(at);
      }
      // A cubic needs four more knots than control points, with the end knots fourfold so that the
      // curve starts and ends on its outer points. Five points give 0 0 0 0 1 2 2 2 2, nine knots.
      s.knots.assign(4, 0.0);
      for (int k = 1; k < count - 3; ++k) s.knots.push_back(k);
      s.knots.insert(s.knots.end(), 4, static_cast<double>(count - 3));
      v.push_back(std::move(s));
    }
    return v;
  }();
  return splines;
}

// The points of Splines again, now as points to pass through; control and knots stay empty.
const std::vector<Spline>& FitSplines() {
  static const std::vector<Spline> splines = [] {
    std::vector<Spline> v;
    for (const Spline& s : Splines()) {
      Spline fit;
      fit.fit = s.control;
      v.push_back(std::move(fit));
    }
    return v;
  }();
  return splines;
}

// approximate(i, out) must append the segments of entity i to out and return its Outcome. Callers
// pass the size of their input list, which builds that list before the timing starts.
template <typename Approximate>
void Run(benchmark::State& state, std::size_t count, Approximate approximate) {
  std::vector<Segment> out;
  std::size_t segments = 0;
  for (auto _ : state) {
    segments = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Clearing keeps the capacity, so after the first few entities the vector seldom allocates
      // inside the timed loop.
      out.clear();
      if (approximate(i, out) != Outcome::Done) state.SkipWithError("approximation refused");
      segments += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Makes the reported rate entities per second, comparable between the kinds of curve.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(count));
  state.counters["segments_per_entity"] = static_cast<double>(segments) / static_cast<double>(count);
}

void BM_Ellipses(benchmark::State& state) {
  const double tolerance = Tolerance(state);
  Run(state, Ellipses().size(), [&](std::size_t i, std::vector<Segment>& out) {
    const EllipseInput& e = Ellipses()[i];
    return ApproximateEllipse(e.centre, e.major, e.ratio, e.start, e.end, tolerance, out);
  });
}

void BM_Splines(benchmark::State& state) {
  const double tolerance = Tolerance(state);
  Run(state, Splines().size(), [&](std::size_t i, std::vector<Segment>& out) {
    return ApproximateSpline(Splines()[i], tolerance, out);
  });
}

void BM_FitPointSplines(benchmark::State& state) {
  const double tolerance = Tolerance(state);
  Run(state, FitSplines().size(), [&](std::size_t i, std::vector<Segment>& out) {
    return ApproximateSpline(FitSplines()[i], tolerance, out);
  });
}

// Circles of blocks inserted with uneven scales become elliptic arcs.
void BM_StretchedArcs(benchmark::State& state) {
  const double tolerance = Tolerance(state);
  // The two directions are scaled by different amounts, so a circular arc turns into an elliptic
  // one and has to be approximated.
  const Transform stretch{1.5, 0.4, -0.3, 0.8, 10, 20};
  Run(state, Ellipses().size(), [&](std::size_t i, std::vector<Segment>& out) {
    const EllipseInput& e = Ellipses()[i];
    const double r = std::hypot(e.major.x, e.major.y);
    // A quarter circle whose radius, 2 to 100 mm, is the ellipse's long half-axis; its ratio and
    // angles are not used.
    const Segment arc = ArcSegment(e.centre + Vec{r, 0}, e.centre + Vec{0, r}, e.centre, true);
    return TransformSegment(stretch, arc, tolerance, out);
  });
}

void BM_LongSpline(benchmark::State& state) {
  // At least 4, as the knots below follow the same cubic pattern as in Splines.
  const auto count = static_cast<int>(state.range(0));
  std::mt19937 random(3);
  std::normal_distribution<double> step(0.0, 1.0);
  Spline s;
  Vec at{0, 0};
  for (int i = 0; i < count; ++i) {
    at = at + Vec{2.0 + 0.5 * step(random), 3.0 * step(random)};
    s.control.push_back(at);
  }
  s.knots.assign(4, 0.0);
  for (int i = 1; i < count - 3; ++i) s.knots.push_back(i);
  s.knots.insert(s.knots.end(), 4, static_cast<double>(count - 3));
  std::vector<Segment> out;
  for (auto _ : state) {
    out.clear();
    if (ApproximateSpline(s, 0.01, out) != Outcome::Done) state.SkipWithError("refused");
    benchmark::DoNotOptimize(out.data());
  }
  // Items are control points here: if the time grows with the length only, the rate stays about
  // level from 10,000 to 100,000 points.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
  state.counters["segments"] = static_cast<double>(out.size());
}

// Tolerances of 0.1, 0.01 and 0.001 mm.
BENCHMARK(BM_Ellipses)->Arg(100)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Splines)->Arg(100)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitPointSplines)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchedArcs)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongSpline)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dxfcut::geom::bench
