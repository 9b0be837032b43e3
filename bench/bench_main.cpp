// SPDX-License-Identifier: MIT
// Benchmarks of the cutting-line builder and the reader, ending with a table
// of the ratios the project aims at (whole runs: whole/run_bench.cpp).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_files.h"
#include "drawing_gen.h"
#include "dxf/reader.h"
#include "model/drawing.h"
#include "path/builder.h"
#include "table_reporter.h"

#ifdef DXFCUT_HAVE_DXFLIB
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#endif

namespace dxfcut::bench {
namespace {

namespace fs = std::filesystem;

// Times the cutting-line builder and the reader beside yardsticks run in the same process, then
// prints the ratios. Register gives each run a name; its function prepares the input before the
// timed loop and leaves counters behind, and PrintTable finds the runs again by name. Builder runs
// share drawings that ReadOnce keeps in memory, while reader runs share files on disk that DxfFile
// makes on first use. Registration has to come before RunWithTable, as main does it.
const fs::path kDataDir = DXFCUT_BENCH_DATA;
constexpr std::size_t kReaderBytes = 100'000'000;

// Nobody watches a benchmark: both report sinks discard.
const Reports& Quiet() {
  static NullLog log;
  static NullUi screen;
  static const Reports reports{log, screen};
  return reports;
}

// ---- drawings -------------------------------------------------------------

enum class Shape { Chain, Scatter };

const char* ShapeName(Shape shape) { return shape == Shape::Chain ? "chain" : "scatter"; }

std::string MakeDxf(Shape shape, std::size_t entities) {
  return shape == Shape::Chain ? ChainDxf(entities, 42) : ScatterDxf(entities, 42);
}

// Drawings read once and kept for every benchmark that builds on them.
const Drawing& ReadOnce(Shape shape, std::size_t entities) {
  static std::map<std::pair<Shape, std::size_t>, std::unique_ptr<Drawing>> drawings;
  // Indexing adds a null slot for a new key, so the test below tells a first request from a later
  // one. A map never moves its elements, so the reference returned stays good as more drawings are
  // added.
  auto& slot = drawings[{shape, entities}];
  if (!slot) {
    slot = std::make_unique<Drawing>();
    std::istringstream input(MakeDxf(shape, entities));
    (void)ReadDrawing(*slot, input, Quiet());
  }
  return *slot;
}

fs::path DxfFile(const std::string& name, const std::function<std::string()>& make) {
  // The qualifier is needed: inside the unnamed namespace the plain name finds this two-argument
  // function, which hides the three-argument one.
  return bench::DxfFile(kDataDir, name, make);
}

// A chain grown until it fills the size the reader is measured on.
std::string ReaderText() {
  std::size_t entities = 1'000'000;
  std::string dxf = ChainDxf(entities, 7);
  while (dxf.size() < kReaderBytes) {
    // Scales the count by the shortfall: if 1,000,000 entities gave 80,000,000 bytes, the next try
    // is 1,251,000. The multiplication comes first because kReaderBytes / dxf.size() in whole
    // numbers would lose the fraction, and the extra 1000 makes the count grow on each turn.
    entities = entities * kReaderBytes / dxf.size() + 1000;
    dxf = ChainDxf(entities, 7);
  }
  return dxf;
}

// What the main program's records take: each entity's head and its place in
// the main list, its kind's own fields, a polyline's vertices.
std::size_t RecordBytes(const Drawing& drawing) {
  std::size_t bytes = 0;
  for (const EntityId id : drawing.main) {
    const Entity& e = drawing[id];
    bytes += sizeof(Entity) + sizeof(EntityId);
    switch (e.kind) {
      case kKindArc:
        bytes += sizeof(Arc);
        break;
      case kKindPolyline:
        // Each vertex is counted like an entity: four vertices add four heads and four ids to the
        // polyline's own. The count is size(), so spare vector capacity is left out.
        bytes += sizeof(Polyline) + drawing.PolylineOf(e).vertices.size() * (sizeof(Entity) + sizeof(EntityId));
        break;
      case kKindInsert:
        bytes += sizeof(Insert);
        break;
      default:
        break;
    }
  }
  return bytes;
}

// ---- benchmarks -----------------------------------------------------------

void Builder(benchmark::State& st, Shape shape, std::size_t entities, bool indexed) {
  const Drawing& drawing = ReadOnce(shape, entities);
  bool error = false;
  for (auto _ : st) {
    // Both builders get the same drawing, and the plan is destroyed at the end of each pass, so
    // its release is part of the time.
    const Planned planned = indexed ? BuildCuttingLine(drawing, Quiet()) : BuildCuttingLineByScan(drawing, Quiet());
    error = HasErrors(planned.findings);
    benchmark::DoNotOptimize(error);
  }
  st.counters["entities"] = static_cast<double>(drawing.main.size());
  st.counters["error_flagged"] = error ? 1 : 0;
  if (indexed) {
    const double n = static_cast<double>(drawing.main.size());
    st.counters["index_B_per_entity"] = static_cast<double>(CuttingLineIndexBytes(drawing)) / n;
    st.counters["records_B_per_entity"] = static_cast<double>(RecordBytes(drawing)) / n;
  }
}

void SortYardstick(benchmark::State& st, std::size_t entities) {
  const Drawing& drawing = ReadOnce(Shape::Chain, entities);
  // Takes both x values of each entity: 1,000,000 entities give 2,000,000 numbers.
  std::vector<double> xs;
  for (const EntityId id : drawing.main) {
    xs.push_back(drawing[id].x0);
    xs.push_back(drawing[id].x1);
  }
  std::vector<double> work;
  for (auto _ : st) {
    st.PauseTiming();
    // Puts the unsorted values back off the clock; without it every pass but the first would sort
    // a sorted array.
    work = xs;
    st.ResumeTiming();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
  st.counters["values"] = static_cast<double>(xs.size());
}

fs::path ReaderFile() {
  return DxfFile("reader_100MB.dxf", ReaderText);
}

void ReaderDxfcut(benchmark::State& st) {
  const fs::path path = ReaderFile();
  // Declared outside the loop so that the entity count of the last pass can be read below, and so
  // that old records are freed in the paused part, not in the timed one.
  auto drawing = std::make_unique<Drawing>();
  for (auto _ : st) {
    st.PauseTiming();
    *drawing = Drawing{};
    // The reset's freed records are merged by the next large allocation, the
    // reader's buffer: the reset's cost, paid here.
    malloc_trim(0);
    st.ResumeTiming();
    std::ifstream input(path);
    benchmark::DoNotOptimize(ReadDrawing(*drawing, input, Quiet()));
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(fs::file_size(path)));
  st.counters["entities"] = static_cast<double>(drawing->main.size());
}

// Today's drawing of parts of as many bytes, read as the grbl profile reads it.
fs::path ModernReaderFile() {
  // 100,000,000 / 165 asks for 606,060 entities in one go. Unlike in ReaderText, the length of the
  // text is not checked, so throughput is worked out from the file's real size.
  return DxfFile("reader_parts_100MB.dxf", [] { return PartsDxf(kReaderBytes / 165, 7); });
}

void ReaderModern(benchmark::State& st) {
  const fs::path path = ModernReaderFile();
  ReadOptions options;
  options.modern = true;
  options.layerHasFeed = [](std::string_view) { return true; };
  options.decimals = 3;
  auto drawing = std::make_unique<Drawing>();
  for (auto _ : st) {
    st.PauseTiming();
    *drawing = Drawing{};
    malloc_trim(0);
    st.ResumeTiming();
    std::ifstream input(path);
    benchmark::DoNotOptimize(ReadDrawing(*drawing, input, Quiet(), options));
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(fs::file_size(path)));
  st.counters["entities"] = static_cast<double>(drawing->main.size());
}

void Getline(benchmark::State& st, const fs::path& path) {
  for (auto _ : st) {
    std::ifstream input(path);
    std::string line;
    // The sum of the lengths gives the loop a result to hand on, so the compiler cannot drop the
    // work.
    std::size_t chars = 0;
    while (std::getline(input, line)) chars += line.size();
    benchmark::DoNotOptimize(chars);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(fs::file_size(path)));
}

#ifdef DXFCUT_HAVE_DXFLIB
void ReaderDxflib(benchmark::State& st) {
  const fs::path path = ReaderFile();
  for (auto _ : st) {
    DL_Dxf dxf;
    // The adapter's callbacks are empty, so this times dxflib's parsing without storing any
    // entity.
    DL_CreationAdapter handler;
    if (!dxf.in(path.string(), &handler)) st.SkipWithError("dxflib could not open the file");
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(fs::file_size(path)));
}
#endif

// ---- the table --------------------------------------------------------------

std::string Ms(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  return text;
}

std::string Num(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void PrintTable(const TableReporter& runs) {
  std::printf("\n| measure | value | yardstick | ratio | goal |\n|---|---|---|---|---|\n");
  for (const char* shape : {"chain", "scatter"}) {
    for (const char* n : {"1000", "10000", "100000"}) {
      const Result* indexed = runs.Find(std::string("builder/indexed/") + shape + "/" + n);
      const Result* scan = runs.Find(std::string("builder/scan/") + shape + "/" + n);
      // Runs can be filtered out on the command line, so a row is printed only if both its sides
      // were found.
      if (indexed == nullptr || scan == nullptr) continue;
      // Yardstick time over measured time, so larger is better: a scan of 3 s against 20 ms gives
      // 150, above the goal of 100.
      const double ratio = scan->seconds / indexed->seconds;
      const bool goal = std::string(n) == "100000";
      // The temporaries behind the c_str() pointers live until the whole printf statement ends, so
      // they may be built in its arguments.
      std::printf("| builder %s %s: indexed vs scan | %s | %s | %s× faster | %s |\n", shape, n,
                  Ms(indexed->seconds).c_str(), Ms(scan->seconds).c_str(), Num(ratio, "%.0f").c_str(),
                  goal ? (std::string("≥ 100×: ") + Verdict(ratio >= 100)).c_str() : "");
    }
  }
  // Both shapes at 10^6 are held against this one sort, whose values come from the chain drawing.
  const Result* sort = runs.Find("yardstick/sort_x/1000000");
  for (const char* shape : {"chain", "scatter"}) {
    const Result* big = runs.Find(std::string("builder/indexed/") + shape + "/1000000");
    if (big == nullptr || sort == nullptr) continue;
    const double ratio = big->seconds / sort->seconds;
    std::printf("| builder %s 10^6 vs std::sort of 2·10^6 x | %s | %s | %s× | ≤ 20×: %s |\n", shape,
                Ms(big->seconds).c_str(), Ms(sort->seconds).c_str(), Num(ratio, "%.1f").c_str(),
                Verdict(ratio <= 20));
    const auto index = big->counters.find("index_B_per_entity");
    const auto records = big->counters.find("records_B_per_entity");
    if (index != big->counters.end() && records != big->counters.end()) {
      std::printf("| builder %s 10^6: index memory vs records | %s B/entity | %s B/entity | %s | ≤ 1: %s |\n",
                  shape, Num(index->second, "%.1f").c_str(), Num(records->second, "%.1f").c_str(),
                  Num(index->second / records->second, "%.2f").c_str(),
                  Verdict(index->second <= records->second));
    }
  }
  const Result* reader = runs.Find("reader/ReadDrawing");
  const Result* getline = runs.Find("reader/getline");
  const Result* dxflib = runs.Find("reader/dxflib");
  // Decimal megabytes: 250,000,000 bytes a second is 250. at() throws if the counter is missing,
  // so each run passed in must have called SetBytesProcessed, and callers test for null first.
  auto mbps = [](const Result* r) { return r->counters.at("bytes_per_second") / 1e6; };
  if (reader != nullptr && getline != nullptr) {
    const double ratio = mbps(reader) / mbps(getline);
    std::printf("| reader 100 MB: ReadDrawing vs getline loop | %s MB/s | %s MB/s | %s× | ≥ 0.7×: %s |\n",
                Num(mbps(reader), "%.0f").c_str(), Num(mbps(getline), "%.0f").c_str(),
                Num(ratio, "%.2f").c_str(), Verdict(ratio >= 0.7));
  }
  const Result* modern = runs.Find("reader/modern/ReadDrawing");
  const Result* modernGetline = runs.Find("reader/modern/getline");
  if (modern != nullptr && modernGetline != nullptr) {
    const double ratio = mbps(modern) / mbps(modernGetline);
    std::printf("| reader 100 MB of today's parts: ReadDrawing vs getline loop | %s MB/s | %s MB/s | %s× "
                "| ≥ 0.7×: %s |\n",
                Num(mbps(modern), "%.0f").c_str(), Num(mbps(modernGetline), "%.0f").c_str(),
                Num(ratio, "%.2f").c_str(), Verdict(ratio >= 0.7));
  }
  // dxflib is null in a build without DXFCUT_HAVE_DXFLIB, where that run is not registered.
  if (reader != nullptr && dxflib != nullptr) {
    const double ratio = mbps(reader) / mbps(dxflib);
    std::printf("| reader 100 MB: ReadDrawing vs dxflib | %s MB/s | %s MB/s | %s× | ≥ 1.5×: %s |\n",
                Num(mbps(reader), "%.0f").c_str(), Num(mbps(dxflib), "%.0f").c_str(),
                Num(ratio, "%.2f").c_str(), Verdict(ratio >= 1.5));
  }
}


// A name changed here must be changed in PrintTable too, which looks runs up by name and drops a
// row it cannot fill.
void Register() {
  for (Shape shape : {Shape::Chain, Shape::Scatter}) {
    for (std::size_t n : {1'000u, 10'000u, 100'000u, 1'000'000u}) {
      const std::string suffix = std::string(ShapeName(shape)) + "/" + std::to_string(n);
      // The shape and size are captured by value, since the lambda runs after this loop has ended.
      benchmark::RegisterBenchmark(("builder/indexed/" + suffix).c_str(),
                                   [shape, n](benchmark::State& st) { Builder(st, shape, n, true); })
          ->Unit(benchmark::kMillisecond);
      // The scan stops at 100,000; at 1,000,000 the table sets the indexed builder against the
      // sort instead.
      if (n == 1'000'000u) continue;
      auto* scan = benchmark::RegisterBenchmark(("builder/scan/" + suffix).c_str(),
                                                [shape, n](benchmark::State& st) { Builder(st, shape, n, false); })
                       ->Unit(benchmark::kMillisecond);
      // A fixed count of one pass replaces the library's own choice, which repeats a run until it
      // has lasted long enough.
      if (n == 100'000u) scan->Iterations(1);
    }
  }
  benchmark::RegisterBenchmark("yardstick/sort_x/1000000", [](benchmark::State& st) { SortYardstick(st, 1'000'000); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reader/ReadDrawing", ReaderDxfcut)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reader/getline", [](benchmark::State& st) { Getline(st, ReaderFile()); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reader/modern/ReadDrawing", ReaderModern)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reader/modern/getline", [](benchmark::State& st) { Getline(st, ModernReaderFile()); })
      ->Unit(benchmark::kMillisecond);
#ifdef DXFCUT_HAVE_DXFLIB
  benchmark::RegisterBenchmark("reader/dxflib", ReaderDxflib)->Unit(benchmark::kMillisecond);
#endif
}

}  // namespace
}  // namespace dxfcut::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken the library's own flags out of argv, so whatever is left is unknown and
  // ends the program before a benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dxfcut::bench::Register();
  dxfcut::bench::RunWithTable(dxfcut::bench::PrintTable);
  return 0;
}
