// SPDX-License-Identifier: MIT
#include "table_reporter.h"

#include <unistd.h>

#include <utility>

namespace dxfcut::bench {

// Keeps the figures of each successful run by benchmark name while passing all runs on to the
// console, then calls the table printer, which looks them up with Find.
TableReporter::TableReporter(PrintTable printTable)
    : ConsoleReporter(isatty(1) != 0 ? OO_ColorTabular : OO_Tabular), printTable_(std::move(printTable)) {}

void TableReporter::ReportRuns(const std::vector<Run>& reports) {
  for (const Run& run : reports) {
    if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
    Result& result = results_[run.benchmark_name()];
    // The time comes in the run's own unit: 250 ms divided by 1000 gives 0.25.
    result.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
  }
  ConsoleReporter::ReportRuns(reports);
}

void TableReporter::Finalize() {
  ConsoleReporter::Finalize();
  printTable_(*this);
}

const Result* TableReporter::Find(const std::string& name) const {
  for (const auto& [key, result] : results_) {
    // The slash keeps "a/100000" from matching "a/1000000", while "a/100000/iterations:1" still
    // matches.
    if (key == name || key.rfind(name + "/", 0) == 0) return &result;
  }
  return nullptr;
}

void RunWithTable(const TableReporter::PrintTable& printTable) {
  TableReporter reporter(printTable);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

}  // namespace dxfcut::bench
