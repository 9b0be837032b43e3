// SPDX-License-Identifier: MIT
// Whole dxfcut runs, each a fresh process as an operator starts it: today's
// drawings with the grbl profile at 10^4 to 10^6 entities and classic R12
// drawings at 10^5 and 10^6, G-code and run log written. Each run is paired
// with npm's dxf-parser parsing the same file (parse only, the file already
// in memory), one after the other, so that both see the same machine.
//   DXFCUT_BENCH_CLI   another dxfcut to measure (say, an older build)
//   DXF_PARSER         0: no dxf-parser runs; it needs node and NODE_PATH
//                      holding dxf-parser (bench/run.sh installs it)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Register names a benchmark for each drawing kind and size it runs. WholeRun times the converter
// as a child process, follows each run with a parser process when node is found, and leaves
// medians and peaks in the benchmark's counters. PrintTable, handed to RunWithTable, finds those
// results again by name, so the names built in Register and in PrintTable must stay the same.
const fs::path kDataDir = DXFCUT_BENCH_DATA;

// The classic run at 10^6 of the build before its writes were buffered, measured
// by this benchmark on this machine's kind (README, Performance).
constexpr double kClassicBeforeSeconds = 7.97;

// An override set to an empty string counts as unset.
std::string Dxfcut() {
  const char* other = std::getenv("DXFCUT_BENCH_CLI");
  return other != nullptr && *other != '\0' ? other : DXFCUT_CLI;
}

// node on the PATH, unless DXF_PARSER=0; empty when there is none.
std::string Node() {
  const char* wanted = std::getenv("DXF_PARSER");
  if (wanted != nullptr && std::string(wanted) == "0") return "";
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin";
  // Splits PATH at its colons: "/a:/b" gives 0 to 2, then 3 to 5, and the next start, 6, is past
  // the size and ends the loop.
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string node = dirs.substr(start, end - start) + "/node";
    // An empty entry is skipped; otherwise it would be tried as "/node" in the root folder.
    if (end > start && ::access(node.c_str(), X_OK) == 0) return node;
    start = end + 1;
  }
  return "";
}

enum class Kind { Modern, Classic };

fs::path Input(Kind kind, std::size_t entities) {
  const std::string n = std::to_string(entities);
  if (kind == Kind::Modern) {
    return DxfFile(kDataDir, "parts_" + n + ".dxf", [entities] { return PartsDxf(entities, 26); });
  }
  return DxfFile(kDataDir, "chain_" + n + ".dxf", [entities] { return ChainDxf(entities, 11); });
}

// Takes a copy because it sorts. An even count gives the mean of the middle two: 1, 2, 4, 10 gives
// 3.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The parse time dxf-parser wrote, in seconds; negative when it did not finish.
double ParserSeconds(const fs::path& result) {
  std::ifstream in(result);
  double ms = -1;
  // A failed extraction can set ms to 0, which would pass for a time, so -1 is returned outright.
  if (!(in >> ms)) return -1;
  return ms / 1e3;
}

void WholeRun(benchmark::State& st, Kind kind, std::size_t entities) {
  const fs::path input = Input(kind, entities);
  const std::string dxfcut = Dxfcut();
  // With --force a drawing with errors is saved too, so the run still includes writing the G-code.
  std::vector<std::string> run = {dxfcut, "--force", "--log", (kDataDir / "run_log.txt").string()};
  if (kind == Kind::Modern) {
    run.insert(run.end(), {"--profile", "grbl", "-o", (kDataDir / "run_out.nc").string()});
  } else {
    run.insert(run.end(), {"-o", (kDataDir / "run_out.TXT").string()});
  }
  run.push_back(input.string());
  const std::string node = Node();
  const fs::path parsed = kDataDir / "dxf_parser_result.txt";
  const std::vector<std::string> parse = {node, "--max-old-space-size=16384", DXF_PARSER_SCRIPT, input.string(),
                                          parsed.string()};

  std::vector<double> ours;
  std::vector<double> theirs;
  long peakKb = 0;
  long parserPeakKb = 0;
  for (auto _ : st) {
    const ProcessRun converted = RunProcess(run);
    // Other positive statuses, 1 included, still count as a run. SkipWithError does not leave the
    // loop by itself, hence the break.
    if (!converted.started || converted.exitStatus < 0 || converted.exitStatus == 2) {
      st.SkipWithError(("dxfcut failed: " + dxfcut).c_str());
      break;
    }
    // Register asks for manual time, so only this child's seconds are measured and the parser run
    // below adds nothing to them.
    st.SetIterationTime(converted.seconds);
    ours.push_back(converted.seconds);
    peakKb = std::max(peakKb, converted.peakKb);
    if (node.empty()) continue;
    // Without this, a parser that wrote nothing would be credited with the time left by the run
    // before.
    fs::remove(parsed);
    const ProcessRun parser = RunProcess(parse);
    const double seconds = ParserSeconds(parsed);
    // Only the parser's sample is dropped; the converter's stays, so the two medians may rest on
    // different numbers of runs.
    if (parser.exitStatus != 0 || seconds < 0) continue;  // reported below as missing
    theirs.push_back(seconds);
    parserPeakKb = std::max(parserPeakKb, parser.peakKb);
  }
  const double n = static_cast<double>(entities);
  st.counters["entities"] = n;
  st.counters["input_MB"] = static_cast<double>(fs::file_size(input)) / 1e6;
  st.counters["median_s"] = Median(ours);
  // Peaks are the largest of the runs, in units of 1024 bytes: 390,625 of them over 10^6 entities
  // are 400 B each.
  st.counters["peak_B_per_entity"] = static_cast<double>(peakKb) * 1024.0 / n;
  // Without a parser result the counters are left out, not set to 0; PrintTable then reads -1 and
  // prints a dash.
  if (!theirs.empty()) {
    st.counters["parser_median_s"] = Median(theirs);
    st.counters["parser_peak_B_per_entity"] = static_cast<double>(parserPeakKb) * 1024.0 / n;
  }
}

// ---- the table --------------------------------------------------------------

std::string Seconds(double seconds) {
  char text[32];
  // 7.97 prints as "7970 ms", 12.5 as "12.50 s".
  if (seconds < 10) {
    std::snprintf(text, sizeof text, "%.0f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  }
  return text;
}

// The format must take exactly one double; text beyond 31 characters is cut off.
std::string Num(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

double Counter(const Result& result, const char* name, double missing = -1) {
  const auto found = result.counters.find(name);
  return found == result.counters.end() ? missing : found->second;
}

// Every size not listed reads as 10^6, so a new size in Register needs its own case here.
const char* Power(std::size_t n) {
  switch (n) {
    case 10'000:
      return "10^4";
    case 100'000:
      return "10^5";
    default:
      return "10^6";
  }
}

void PrintTable(const TableReporter& runs) {
  std::printf("\n| measure | dxfcut | dxf-parser, parse only | ratio | goal |\n|---|---|---|---|---|\n");
  const auto name = [](Kind kind, std::size_t n) {
    return std::string(kind == Kind::Modern ? "run/grbl/" : "run/classic/") + std::to_string(n);
  };
  for (const Kind kind : {Kind::Modern, Kind::Classic}) {
    const char* what = kind == Kind::Modern ? "grbl, today's drawing" : "classic, R12 chain";
    for (const std::size_t n : {10'000u, 100'000u, 1'000'000u}) {
      const Result* result = runs.Find(name(kind, n));
      // A size without a result, such as classic at 10^4, which Register leaves out, gets no row.
      if (result == nullptr) continue;
      const double ours = Counter(*result, "median_s");
      const double theirs = Counter(*result, "parser_median_s");
      std::string goal;
      // Without a parser time there is no goal to judge: theirs would be -1 and the limit
      // negative.
      if (kind == Kind::Modern && n == 1'000'000u && theirs > 0) {
        goal = std::string("≤ 0.3×: ") + Verdict(ours <= 0.3 * theirs);
      } else if (kind == Kind::Classic && n == 1'000'000u) {
        goal = "≤ " + Seconds(kClassicBeforeSeconds / 2) + " (half of " + Seconds(kClassicBeforeSeconds) +
               "): " + Verdict(ours <= kClassicBeforeSeconds / 2);
      }
      // The temporary strings behind these c_str() calls live until the whole printf statement
      // ends.
      std::printf("| whole run %s %s: time | %s | %s | %s | %s |\n", what, Power(n), Seconds(ours).c_str(),
                  theirs > 0 ? Seconds(theirs).c_str() : "—",
                  theirs > 0 ? (Num(ours / theirs, "%.2f") + "×").c_str() : "", goal.c_str());
    }
    const Result* small = runs.Find(name(kind, 100'000));
    const Result* large = runs.Find(name(kind, 1'000'000));
    if (small != nullptr && large != nullptr) {
      const double growth = Counter(*large, "median_s") / Counter(*small, "median_s");
      // Ten times the entities at linear cost gives 10, so 11 leaves a tenth above linear and 15 a
      // half.
      const double limit = kind == Kind::Modern ? 11 : 15;
      std::printf("| whole run %s: 10^6 vs 10^5 | | | %s× | ≤ %s×: %s |\n", what, Num(growth, "%.1f").c_str(),
                  Num(limit, "%.0f").c_str(), Verdict(growth <= limit));
    }
    // Memory is judged at 10^5 and 10^6 only, and each row appears even if the other size was not
    // run.
    for (const Result* result : {small, large}) {
      if (result == nullptr) continue;
      const double ours = Counter(*result, "peak_B_per_entity");
      const double theirs = Counter(*result, "parser_peak_B_per_entity");
      std::printf("| whole run %s %s: peak memory | %s B/entity | %s | | %s |\n", what,
                  Power(static_cast<std::size_t>(Counter(*result, "entities"))), Num(ours, "%.0f").c_str(),
                  theirs > 0 ? (Num(theirs, "%.0f") + " B/entity").c_str() : "—",
                  kind == Kind::Modern ? (std::string("≤ 400: ") + Verdict(ours <= 400)).c_str()
                                       : (std::string("< 300: ") + Verdict(ours < 300)).c_str());
    }
  }
}

void Register() {
  for (const Kind kind : {Kind::Modern, Kind::Classic}) {
    for (const std::size_t n : {10'000u, 100'000u, 1'000'000u}) {
      if (kind == Kind::Classic && n == 10'000u) continue;
      const std::string name = std::string(kind == Kind::Modern ? "run/grbl/" : "run/classic/") + std::to_string(n);
      // The lambda copies kind and n, since it runs after these loops have ended. Both iteration
      // counts are odd, so with no failed run the converter's median is a time actually measured.
      benchmark::RegisterBenchmark(name.c_str(), [kind, n](benchmark::State& st) { WholeRun(st, kind, n); })
          ->UseManualTime()
          ->Iterations(n == 1'000'000u ? 3 : 5)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace
}  // namespace dxfcut::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already taken out the flags it knows, so whatever is left is a mistake and
  // stops the program before any run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dxfcut::bench::Register();
  dxfcut::bench::RunWithTable(dxfcut::bench::PrintTable);
  return 0;
}
