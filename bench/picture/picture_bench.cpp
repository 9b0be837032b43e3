// SPDX-License-Identifier: MIT
// DrawPicture and PictureSvg on programs of many small rounded contours, as
// a drawing of many parts gives them: each contour is a travel, an entry
// move, four straights and four quarter arcs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "picture/svg.h"

namespace dxfcut {
namespace {

// Builds a synthetic program once and times three jobs on it: turning moves and problems into a
// Picture, writing a Picture as SVG, and both in one go. MakeScene feeds contours through Program,
// which chains the moves, and SceneOf keeps the resulting Scene for the benchmarks to share. The
// scene is fetched before each timed loop, so building it never counts.
class Program {
 public:
  // Each move starts where the last one ended, so callers give end points only and the order of
  // calls shapes the path.
  void Add(MoveKind kind, MoveReason reason, double x, double y, double i, double j, double feed) {
    NumberedMove m;
    m.move.kind = kind;
    m.move.reason = reason;
    m.move.from = at_;
    m.move.to = {x, y};
    m.move.centreOffset = {i, j};
    m.move.feed = feed;
    m.gcodeLine = static_cast<std::int64_t>(moves.size()) + 2;
    moves.push_back(m);
    at_ = {x, y};
  }
  std::vector<NumberedMove> moves;

 private:
  MovePoint at_;
};

// Contours of 8 x 6 mm with 1 mm corner radii on a 10 mm grid; every tenth
// one has a problem at its corner.
struct Scene {
  std::vector<NumberedMove> moves;
  std::vector<Problem> problems;
};

Scene MakeScene(std::size_t moveCount) {
  Program p;
  std::vector<Problem> problems;
  constexpr double r = 1.0;
  const double feeds[] = {100, 150, 200, 250, 300};
  // Contours go in whole, ten moves each: 100000 moves make 10000 contours, 25 make two, and fewer
  // than ten leave the scene empty.
  for (std::size_t n = 0; p.moves.size() + 10 <= moveCount; ++n) {
    const double x = 10.0 * static_cast<double>(n % 100);
    const double y = 10.0 * static_cast<double>(n / 100);
    const double f = feeds[n % 5];
    p.Add(MoveKind::Rapid, MoveReason::Travel, x + r, y, 0, 0, 0);
    p.Add(MoveKind::Straight, MoveReason::Entry, x + r + 0.01, y, 0, 0, f);
    p.Add(MoveKind::Straight, MoveReason::Entity, x + 8 - r, y, 0, 0, f);
    // The centre offset counts from the arc's start: from (x + 7, y), (0, 1) puts the centre at (x
    // + 7, y + 1).
    p.Add(MoveKind::CounterClockwiseArc, MoveReason::Entity, x + 8, y + r, 0, r, f);
    p.Add(MoveKind::Straight, MoveReason::Entity, x + 8, y + 6 - r, 0, 0, f);
    p.Add(MoveKind::CounterClockwiseArc, MoveReason::Entity, x + 8 - r, y + 6, -r, 0, f);
    p.Add(MoveKind::Straight, MoveReason::Entity, x + r, y + 6, 0, 0, f);
    p.Add(MoveKind::CounterClockwiseArc, MoveReason::Entity, x, y + 6 - r, 0, -r, f);
    p.Add(MoveKind::Straight, MoveReason::Entity, x, y + r, 0, 0, f);
    // Ends where the entry move ended, 0.01 past the travel's end, so the cut closes on its own
    // start.
    p.Add(MoveKind::CounterClockwiseArc, MoveReason::Entity, x + r + 0.01, y, r, 0, f);
    if (n % 10 == 0) {
      Problem problem;
      problem.kind = ProblemKind::Discontinuity;
      problem.message = "**ERROR** Discontinuity 0.2mm";
      problem.placed = problem.placedTwice = true;
      problem.x = x + r;
      problem.y = y;
      problem.x2 = x + r + 0.01;
      problem.y2 = y;
      problems.push_back(problem);
    }
  }
  return {p.moves, problems};
}

// The first call fixes the size for the whole process, so the benchmarks must all pass the same
// count.
const Scene& SceneOf(std::size_t moveCount) {
  static const Scene scene = MakeScene(moveCount);
  return scene;
}

void BM_DrawPicture(benchmark::State& state) {
  const Scene& scene = SceneOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Picture picture = DrawPicture(scene.moves, scene.problems);
    benchmark::DoNotOptimize(picture);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.moves.size()));
}
BENCHMARK(BM_DrawPicture)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_PictureSvg(benchmark::State& state) {
  const Scene& scene = SceneOf(static_cast<std::size_t>(state.range(0)));
  // Drawn once outside the loop, so only the SVG writing is timed.
  const Picture picture = DrawPicture(scene.moves, scene.problems);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string svg = PictureSvg(picture);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.moves.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["svg_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PictureSvg)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_DrawPictureAndSvg(benchmark::State& state) {
  const Scene& scene = SceneOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The Picture is a temporary here, so freeing it is timed too.
    std::string svg = PictureSvg(DrawPicture(scene.moves, scene.problems));
    benchmark::DoNotOptimize(svg);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.moves.size()));
}
BENCHMARK(BM_DrawPictureAndSvg)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dxfcut
