// SPDX-License-Identifier: MIT
// Peak memory of whole dxfcut runs, each a fresh process: bytes per move of
// the program (one block placed as a large array), per CIRCLE of a drawing,
// and per entity of a classic chain and of a drawing of today; ends with a
// table of the figures against their goals.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_files.h"
#include "drawing_gen.h"
#include "table_reporter.h"

namespace dxfcut::bench {
namespace {

namespace fs = std::filesystem;

const fs::path kDataDir = DXFCUT_BENCH_DATA;

std::string Entities(const std::string& blocks, const std::string& entities) {
  std::string text;
  if (!blocks.empty()) text += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  return text + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// One LINE in a block, placed as a columns x rows array 1 mm apart: a move
// line a copy, from a drawing of a few hundred bytes.
std::string ArrayDxf(std::size_t copies) {
  const std::size_t columns = 1000;
  const std::size_t rows = copies / columns;
  return Entities("0\nBLOCK\n8\n0\n2\nS\n70\n0\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n0.5\n21\n0\n0\nENDBLK\n",
                  "0\nINSERT\n8\n0\n2\nS\n10\n0\n20\n0\n70\n" + std::to_string(columns) + "\n71\n" +
                      std::to_string(rows) + "\n44\n1\n45\n1\n");
}

// CIRCLEs of 3 mm on a 10 mm grid.
std::string CirclesDxf(std::size_t count) {
  std::string entities;
  const std::size_t side = 1000;
  for (std::size_t k = 0; k < count; ++k) {
    entities += "0\nCIRCLE\n8\n0\n10\n" + std::to_string((k % side) * 10) + "\n20\n" + std::to_string((k / side) * 10) +
                "\n40\n3\n";
  }
  return Entities("", entities);
}

// Parts of today's drawings on a grid: an outline of four LWPOLYLINE sides
// with rounded corners (bulges), two CIRCLE holes and a slot of two LINEs and
// two ARCs; ten entities a part.
std::string PartsDxf(std::size_t entities) {
  std::string text;
  const std::size_t parts = entities / 10;
  const std::size_t side = 1000;
  const auto num = [](double v) { return std::to_string(v); };
  for (std::size_t k = 0; k < parts; ++k) {
    const double x = static_cast<double>(k % side) * 60, y = static_cast<double>(k / side) * 60;
    text += "0\nLWPOLYLINE\n8\n0\n90\n8\n70\n1\n";
    const double p[8][2] = {{5, 0}, {45, 0}, {50, 5}, {50, 45}, {45, 50}, {5, 50}, {0, 45}, {0, 5}};
    for (int i = 0; i < 8; ++i) {
      text += "10\n" + num(x + p[i][0]) + "\n20\n" + num(y + p[i][1]) + "\n";
      if (i % 2 == 1) text += "42\n0.414213562\n";
    }
    for (int h = 0; h < 2; ++h)
      text += "0\nCIRCLE\n8\n0\n10\n" + num(x + 12 + 26 * h) + "\n20\n" + num(y + 12) + "\n40\n4\n";
    text += "0\nLINE\n8\n0\n10\n" + num(x + 15) + "\n20\n" + num(y + 30) + "\n11\n" + num(x + 35) + "\n21\n" +
            num(y + 30) + "\n";
    text += "0\nLINE\n8\n0\n10\n" + num(x + 35) + "\n20\n" + num(y + 40) + "\n11\n" + num(x + 15) + "\n21\n" +
            num(y + 40) + "\n";
    text += "0\nARC\n8\n0\n10\n" + num(x + 35) + "\n20\n" + num(y + 35) + "\n40\n5\n50\n-90\n51\n90\n";
    text += "0\nARC\n8\n0\n10\n" + num(x + 15) + "\n20\n" + num(y + 35) + "\n40\n5\n50\n90\n51\n270\n";
    // Seven entities drawn; three more CIRCLEs as marks keep it ten.
    for (int m = 0; m < 3; ++m)
      text += "0\nCIRCLE\n8\n0\n10\n" + num(x + 10 + 15 * m) + "\n20\n" + num(y + 46) + "\n40\n1\n";
  }
  return "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n" + Entities("", text);
}

// Lines of the program that move: G0 to G3 words.
std::size_t MoveLines(const fs::path& program) {
  std::ifstream in(program);
  std::size_t moves = 0;
  for (std::string line; std::getline(in, line);)
    if (line.size() >= 2 && line[0] == 'G' && line[1] >= '0' && line[1] <= '3' &&
        (line.size() == 2 || line[2] == ' '))
      ++moves;
  return moves;
}

// One dxfcut process: its peak resident set against `per`, the entities or
// moves it is measured by (0: the program's move lines).
void Run(benchmark::State& st, const std::string& name, const std::string& profile, std::size_t per,
         const std::function<std::string()>& make) {
  const fs::path input = DxfFile(kDataDir, name + ".dxf", make);
  const fs::path output = kDataDir / (name + ".out");
  const std::vector<std::string> argv = {DXFCUT_CLI, "--profile", profile, "--force", "--quiet",
                                         "--log", (kDataDir / "memory_log.txt").string(), "-o",
                                         output.string(), input.string()};
  long peakKb = 0;
  for (auto _ : st) {
    const ProcessRun run = RunProcess(argv);
    if (!run.started || run.exitStatus < 0 || run.exitStatus == 2) {
      st.SkipWithError("dxfcut failed");
      break;
    }
    st.SetIterationTime(run.seconds);
    peakKb = std::max(peakKb, run.peakKb);
  }
  const std::size_t by = per != 0 ? per : MoveLines(output);
  st.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
  st.counters["per"] = static_cast<double>(by);
  st.counters["peak_B_per"] = static_cast<double>(peakKb) * 1024.0 / static_cast<double>(by);
}

void PrintTable(const TableReporter& runs) {
  std::printf("\n| measure | value | yardstick | ratio | goal |\n|---|---|---|---|---|\n");
  struct Row {
    const char* name;
    const char* label;
    const char* unit;
    double goal;  // 0: none
  };
  for (const Row& row : {Row{"memory/array/100000", "array of 10^5 copies: peak", "move", 1024},
                         Row{"memory/array/1000000", "array of 10^6 copies: peak", "move", 1024},
                         Row{"memory/circles/100000", "10^5 CIRCLEs: peak", "CIRCLE", 4096},
                         Row{"memory/circles/1000000", "10^6 CIRCLEs: peak", "CIRCLE", 4096},
                         Row{"memory/classic/100000", "classic chain 10^5: peak", "entity", 0},
                         Row{"memory/classic/1000000", "classic chain 10^6: peak", "entity", 0},
                         Row{"memory/modern/100000", "today's parts 10^5 (grbl): peak", "entity", 400},
                         Row{"memory/modern/1000000", "today's parts 10^6 (grbl): peak", "entity", 400}}) {
    const Result* r = runs.Find(row.name);
    if (r == nullptr) continue;
    const double per = r->counters.at("peak_B_per");
    char goal[64] = "";
    if (row.goal > 0) std::snprintf(goal, sizeof goal, "≤ %.0f: %s", row.goal, Verdict(per <= row.goal));
    std::printf("| %s | %.0f B/%s | %.0f MB | | %s |\n", row.label, per, row.unit, r->counters.at("peak_MB"), goal);
  }
}

void Register() {
  for (const std::size_t n : {100'000u, 1'000'000u}) {
    const std::string size = std::to_string(n);
    const auto add = [&](const std::string& kind, const std::string& profile, std::size_t per,
                         std::function<std::string()> make) {
      benchmark::RegisterBenchmark(("memory/" + kind + "/" + size).c_str(),
                                   [=](benchmark::State& st) { Run(st, kind + "_" + size, profile, per, make); })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    };
    add("array", "grbl", 0, [n] { return ArrayDxf(n); });
    add("circles", "grbl", n, [n] { return CirclesDxf(n); });
    add("classic", "classic", n, [n] { return ChainDxf(n, 11); });
    add("modern", "grbl", n, [n] { return PartsDxf(n); });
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
