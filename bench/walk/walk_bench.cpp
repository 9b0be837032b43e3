// SPDX-License-Identifier: MIT
// The part of a run after planning, on a converted drawing held in memory:
// the walk the summary's figures take, and a save (the walk again, the
// G-code into its file, one run-log line a move). Today's parts with the
// grbl profile and the classic chain, 10^5 and 10^6 entities each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "app/commands.h"
#include "app/profile_options.h"
#include "drawing_gen.h"
#include "log/run_log.h"
#include "log/ui.h"
#include "moves/figures.h"
#include "moves/walk.h"
#include "profile/find.h"
#include "table_reporter.h"

namespace dxfcut::bench {
namespace {

// A drawing opened once and kept for the benchmarks of its kind, which run
// one after the other; the one before is let go (10^6 entities take 1.4 GB).
struct Opened {
  ConversionState state;
  NullUi screen;
  RunLogFile log;
  std::unique_ptr<Converter> converter;
};

Opened& OpenedDrawing(bool classic, std::size_t entities) {
  static std::pair<bool, std::size_t> kept;
  static std::unique_ptr<Opened> opened;
  if (opened && kept == std::pair{classic, entities}) return *opened;
  opened.reset();
  kept = {classic, entities};
  opened = std::make_unique<Opened>();
  const std::string path = classic ? "walk_bench_chain.dxf" : "walk_bench_parts.dxf";
  {
    std::ofstream out(path, std::ios::binary);
    out << (classic ? ChainDxf(entities, 7) : PartsDxf(entities, 7));
  }
  (void)opened->log.Open(classic ? "walk_bench_chain_log.txt" : "walk_bench_parts_log.txt");
  opened->converter = std::make_unique<Converter>(opened->state, opened->screen, opened->log.stream(), "");
  if (!classic) {
    const ProfileResult found = FindProfile("grbl", {DXFCUT_PROFILES_DIR});
    if (found.profile) opened->converter->SetProfile(*found.profile);
  }
  (void)opened->converter->OpenDrawing(path);
  std::remove(path.c_str());
  return *opened;
}

void BM_FiguresWalk(benchmark::State& st, bool classic, std::size_t entities) {
  Opened& opened = OpenedDrawing(classic, entities);
  const Converter& converter = *opened.converter;
  const ProgramOptions options = ProgramOptionsFor(converter.profile(), converter.state().drawing);
  NullLog noLog;
  NullUi noScreen;
  for (auto _ : st) {
    FiguresSink sink(converter.profile().rapidRate, ZTimesFor(converter.profile()));
    WalkMoves(converter.state().drawing, converter.state().plan, sink, {noLog, noScreen}, options.walk);
    benchmark::DoNotOptimize(sink.figures());
  }
}

void BM_Save(benchmark::State& st, bool classic, std::size_t entities) {
  Opened& opened = OpenedDrawing(classic, entities);
  const std::string path = classic ? "walk_bench_out.TXT" : "walk_bench_out.nc";
  for (auto _ : st) {
    if (opened.converter->SaveProgram(path) != SaveResult::Saved) st.SkipWithError("the save failed");
    opened.log.stream().flush();
  }
  std::remove(path.c_str());
}

void PrintTable(const TableReporter& runs) {
  std::printf("\n| measure | value |\n|---|---|\n");
  for (const char* size : {"100000", "1000000"}) {
    for (const char* stage : {"figures/parts/", "save/parts/", "figures/chain/", "save/chain/"}) {
      const std::string name = std::string("walk/") + stage + size;
      const Result* r = runs.Find(name);
      if (r != nullptr) std::printf("| %s | %.1f ms |\n", name.c_str(), r->seconds * 1e3);
    }
  }
}

void Register() {
  for (const std::size_t entities : {100'000u, 1'000'000u}) {
    for (const bool classic : {false, true}) {
      const std::string name = std::string(classic ? "chain/" : "parts/") + std::to_string(entities);
      benchmark::RegisterBenchmark(("walk/figures/" + name).c_str(),
                                   [classic, entities](benchmark::State& st) { BM_FiguresWalk(st, classic, entities); })
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("walk/save/" + name).c_str(),
                                   [classic, entities](benchmark::State& st) { BM_Save(st, classic, entities); })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace
}  // namespace dxfcut::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dxfcut::bench::Register();
  dxfcut::bench::RunWithTable(dxfcut::bench::PrintTable);
  return 0;
}
