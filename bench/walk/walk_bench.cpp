// SPDX-License-Identifier: MIT
// The part of a run after planning, on a converted drawing held in memory:
// the walk the summary's figures take, and a save (the walk again, the
// G-code into its file, one run-log line a move). Today's parts with the
// grbl profile and the classic chain, 10^5 entities each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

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

// A drawing opened once and kept for every benchmark of its kind.
struct Opened {
  ConversionState state;
  NullUi screen;
  RunLogFile log;
  std::unique_ptr<Converter> converter;
};

Opened& OpenedDrawing(bool classic, std::size_t entities) {
  static std::map<std::pair<bool, std::size_t>, std::unique_ptr<Opened>> made;
  std::unique_ptr<Opened>& opened = made[{classic, entities}];
  if (opened) return *opened;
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
  for (const char* name : {"walk/figures/parts/100000", "walk/save/parts/100000", "walk/figures/chain/100000",
                           "walk/save/chain/100000"}) {
    const Result* r = runs.Find(name);
    if (r != nullptr) std::printf("| %s | %.1f ms |\n", name, r->seconds * 1e3);
  }
}

void Register() {
  for (const bool classic : {false, true}) {
    const std::string kind = classic ? "chain" : "parts";
    constexpr std::size_t kEntities = 100'000;
    benchmark::RegisterBenchmark(("walk/figures/" + kind + "/100000").c_str(),
                                 [classic](benchmark::State& st) { BM_FiguresWalk(st, classic, kEntities); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("walk/save/" + kind + "/100000").c_str(),
                                 [classic](benchmark::State& st) { BM_Save(st, classic, kEntities); })
        ->Unit(benchmark::kMillisecond);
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
