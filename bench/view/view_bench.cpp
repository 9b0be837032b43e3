// SPDX-License-Identifier: MIT
// The drawing view over the program of a long chain of 10^5 lines, arcs and
// polylines, converted as the window converts it: taking the picture
// (layers built), the first paint, a pan repaint (the cached picture moved)
// and a zoom repaint (drawn anew), each into an offscreen QImage.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include "app/commands.h"
#include "app/conversion_picture.h"
#include "drawing_gen.h"
#include "gui/drawing_view.h"
#include "gui/gcode_pane.h"
#include "log/ui.h"
#include "profile/find.h"
#include "table_reporter.h"

namespace dxfcut {
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 800;

// The drawings: one long chain (classic), and short lines apart from each
// other, every one after the first a discontinuity (classic) or a contour of
// its own with its travel and entry (grbl).
enum Drawing : int { kChain, kScatterClassic, kScatterGrbl };

std::shared_ptr<const ConversionPicture> PictureOf(std::size_t entities, int drawing = kChain) {
  static std::map<std::pair<std::size_t, int>, std::shared_ptr<const ConversionPicture>> made;
  auto& picture = made[{entities, drawing}];
  if (picture) return picture;
  const std::string path = "view_bench_drawing.dxf";
  {
    std::ofstream out(path, std::ios::binary);
    out << (drawing == kChain ? bench::ChainDxf(entities, 7) : bench::ScatterDxf(entities, 7));
  }
  ConversionState state;
  NullUi screen;
  NullLog log;
  Converter converter(state, screen, log, "");
  if (drawing == kScatterGrbl) {
    const ProfileResult found = FindProfile("grbl", {DXFCUT_PROFILES_DIR});
    if (found.profile) converter.SetProfile(*found.profile);
  }
  converter.RecordScreenTags(true);
  (void)converter.OpenDrawing(path);
  picture = std::make_shared<const ConversionPicture>(PictureOfConversion(converter));
  std::remove(path.c_str());
  return picture;
}

// What the worker adds to the end of an Open: the moves walked again, the
// picture and its links to the listing.
void BM_PictureOfConversion(benchmark::State& state) {
  const std::string path = "view_bench_conversion.dxf";
  {
    std::ofstream out(path, std::ios::binary);
    out << bench::ChainDxf(static_cast<std::size_t>(state.range(0)), 7);
  }
  ConversionState drawing;
  NullUi screen;
  NullLog log;
  Converter converter(drawing, screen, log, "");
  converter.RecordScreenTags(true);
  (void)converter.OpenDrawing(path);
  std::remove(path.c_str());
  for (auto _ : state) {
    ConversionPicture picture = PictureOfConversion(converter);
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK(BM_PictureOfConversion)->Arg(100'000)->Unit(benchmark::kMillisecond);

struct Scene {
  DrawingView view;
  QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  explicit Scene(std::size_t entities, int drawing = kChain) {
    view.resize(kWidth, kHeight);
    view.SetPicture(PictureOf(entities, drawing));
  }
  void Paint() {
    QPainter painter(&image);
    view.Render(painter);
  }
};

void Counters(benchmark::State& state, const DrawingView& view) {
  state.counters["paths"] = static_cast<double>(view.picture()->picture.paths.size());
  state.counters["problems"] = static_cast<double>(view.picture()->picture.problemCount);
}

void BM_ViewTakePicture(benchmark::State& state) {
  Scene scene(static_cast<std::size_t>(state.range(0)));
  const auto picture = PictureOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) scene.view.SetPicture(picture);
  Counters(state, scene.view);
}
BENCHMARK(BM_ViewTakePicture)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_ViewFirstPaint(benchmark::State& state) {
  Scene scene(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    scene.view.Fit();  // nothing cached at this scale and place
    scene.Paint();
  }
  Counters(state, scene.view);
}
BENCHMARK(BM_ViewFirstPaint)
    ->Args({100'000, kChain})
    ->Args({100'000, kScatterClassic})
    ->Args({100'000, kScatterGrbl})
    ->Unit(benchmark::kMillisecond);

void BM_ViewPanRepaint(benchmark::State& state) {
  Scene scene(static_cast<std::size_t>(state.range(0)));
  scene.Paint();
  // To and fro by a few pixels, as a drag moves between frames.
  const QPointF steps[] = {{6, 4}, {-6, 4}, {6, -4}, {-6, -4}};
  std::size_t step = 0;
  for (auto _ : state) {
    scene.view.PanBy(steps[step++ % 4]);
    scene.Paint();
  }
  Counters(state, scene.view);
}
BENCHMARK(BM_ViewPanRepaint)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_ViewZoomRepaint(benchmark::State& state) {
  Scene scene(static_cast<std::size_t>(state.range(0)));
  scene.Paint();
  int step = 0;
  for (auto _ : state) {
    scene.view.ZoomAt(QPointF(kWidth / 2.0, kHeight / 2.0), (step++ % 2 == 0) ? 1.2 : 1.0 / 1.2);
    scene.Paint();
  }
  Counters(state, scene.view);
}
BENCHMARK(BM_ViewZoomRepaint)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Selecting a line that holds every move (a contour of the whole chain), drawn anew.
void BM_ViewHighlightAll(benchmark::State& state) {
  Scene scene(static_cast<std::size_t>(state.range(0)));
  std::vector<int> all(scene.view.picture()->picture.paths.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  for (auto _ : state) {
    scene.view.SetHighlight(all);
    scene.Paint();
  }
  Counters(state, scene.view);
}
BENCHMARK(BM_ViewHighlightAll)->Arg(100'000)->Unit(benchmark::kMillisecond);

// What a click costs: the path under the pointer, searched through them all.
void BM_ViewPathAt(benchmark::State& state) {
  Scene scene(static_cast<std::size_t>(state.range(0)));
  int found = 0;
  for (auto _ : state) found += scene.view.PathAt(QPointF(kWidth / 2.0, kHeight / 2.0)) >= 0 ? 1 : 0;
  benchmark::DoNotOptimize(found);
  Counters(state, scene.view);
}
BENCHMARK(BM_ViewPathAt)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The G-code pane over the program of a 10^6-entity chain: the lines a
// screenful of the list asks for, anywhere in the program.
void BM_GcodePaneScreenful(benchmark::State& state) {
  const auto picture = PictureOf(static_cast<std::size_t>(state.range(0)));
  ProgramModel model;
  model.SetPicture(picture);
  const int rows = model.rowCount();
  int at = 0;
  for (auto _ : state) {
    for (int row = 0; row < 40; ++row) benchmark::DoNotOptimize(model.data(model.index((at + row) % rows, 0)));
    at = (at + 7919 * 40) % rows;
  }
  state.counters["lines"] = rows;
}
BENCHMARK(BM_GcodePaneScreenful)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// Where each line of a 10^6-line program begins, found on the worker.
void BM_SplitProgram(benchmark::State& state) {
  const std::string text = PictureOf(static_cast<std::size_t>(state.range(0)))->program.text;
  for (auto _ : state) benchmark::DoNotOptimize(SplitProgram(text));
}
BENCHMARK(BM_SplitProgram)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A step of the play-back: the program up to move N drawn anew.
void BM_ViewPlaybackStep(benchmark::State& state) {
  Scene scene(static_cast<std::size_t>(state.range(0)));
  const int moves = static_cast<int>(scene.view.picture()->picture.paths.size());
  int step = 0;
  for (auto _ : state) {
    scene.view.SetPlayback(moves / 2 + (step++ % 2));
    scene.Paint();
  }
  Counters(state, scene.view);
}
BENCHMARK(BM_ViewPlaybackStep)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The first paint of 10^5 problems (a scatter of classic discontinuities), gathered into clusters.
void BM_ViewManyProblems(benchmark::State& state) {
  Scene scene(static_cast<std::size_t>(state.range(0)), kScatterClassic);
  for (auto _ : state) {
    scene.view.Fit();
    scene.Paint();
  }
  Counters(state, scene.view);
}
BENCHMARK(BM_ViewManyProblems)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dxfcut

namespace dxfcut::bench {
namespace {

// The figures against what keeps the window smooth: a pan within a frame at
// 60 Hz, a new zoom or a first picture within a tenth of a second.
void PrintTable(const TableReporter& runs) {
  struct Goal {
    const char* name;
    const char* what;
    double limit;  // seconds
  };
  const Goal goals[] = {
      {"BM_PictureOfConversion/100000", "picture and links made on the worker", 0.5},
      {"BM_ViewFirstPaint/100000/0", "first paint, chain", 0.1},
      {"BM_ViewFirstPaint/100000/2", "first paint, 10^5 contours (grbl)", 0.1},
      {"BM_ViewPanRepaint/100000", "pan repaint", 1.0 / 60},
      {"BM_ViewZoomRepaint/100000", "zoom repaint", 0.1},
      {"BM_ViewPlaybackStep/100000", "play-back step", 0.1},
      {"BM_ViewManyProblems/100000", "first paint, 10^5 problems", 0.1},
      {"BM_GcodePaneScreenful/1000000", "a screenful of a 10^6-line program", 1.0 / 60},
      {"BM_SplitProgram/1000000", "line starts of a 10^6-line program", 0.5},
  };
  std::printf("\n| 10^5 entities (10^6 where named) | time | goal | |\n|---|---|---|---|\n");
  for (const Goal& goal : goals) {
    const Result* run = runs.Find(goal.name);
    if (run == nullptr) continue;
    std::printf("| %s | %.2f ms | <= %.1f ms | %s |\n", goal.what, run->seconds * 1e3, goal.limit * 1e3,
                Verdict(run->seconds <= goal.limit));
  }
}

}  // namespace
}  // namespace dxfcut::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  dxfcut::bench::RunWithTable(dxfcut::bench::PrintTable);
  return 0;
}
