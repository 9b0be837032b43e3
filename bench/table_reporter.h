// SPDX-License-Identifier: MIT
// The console output of Google Benchmark, then a table of figures against
// their goals that each benchmark executable prints from the runs' results.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dxfcut::bench {

// One run: real time per iteration and its counters.
struct Result {
  double seconds = 0;
  std::map<std::string, double> counters;
};

class TableReporter : public benchmark::ConsoleReporter {
 public:
  using PrintTable = std::function<void(const TableReporter&)>;
  explicit TableReporter(PrintTable printTable);

  void ReportRuns(const std::vector<Run>& reports) override;
  void Finalize() override;

  // The run of that name, whatever options the benchmark library appended;
  // null when it did not run or failed.
  const Result* Find(const std::string& name) const;

 private:
  PrintTable printTable_;
  std::map<std::string, Result> results_;
};

// Runs the benchmarks the command line chose, then prints the table.
void RunWithTable(const TableReporter::PrintTable& printTable);

inline const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace dxfcut::bench
