// SPDX-License-Identifier: MIT
// The leads stage on sheets of today's parts (a rounded outline, four round
// holes and a slot each), beside the contour planning that precedes it: arc
// leads in and out, an overcut and the corner start rule, and lines square;
// and the kerf stage on them, its check of contours closer than the kerf to
// each other included.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "drawing_gen.h"
#include "dxf/reader.h"
#include "log/reports.h"
#include "log/ui.h"
#include "path/contour_path.h"
#include "path/kerf.h"
#include "path/leads.h"
#include "path/start.h"

namespace dxfcut::bench {
namespace {

struct Sheet {
  Drawing drawing;
  CuttingPlan plan;
};

const Sheet& Parts(std::size_t entities) {
  static std::vector<std::pair<std::size_t, Sheet>> made;
  for (const auto& [n, sheet] : made) {
    if (n == entities) return sheet;
  }
  NullLog log;
  NullUi screen;
  const Reports reports{log, screen};
  Sheet sheet;
  std::istringstream input(PartsDxf(entities, 1));
  ReadOptions read;
  read.modern = true;
  (void)ReadDrawing(sheet.drawing, input, reports, read);
  sheet.plan = OrderContours(sheet.drawing, ContourOptions{}, reports).plan;
  made.emplace_back(entities, std::move(sheet));
  return made.back().second;
}

LeadOptions Options(const Drawing& drawing, LeadKind kind) {
  LeadOptions options;
  options.byLayer.assign(drawing.layerNames.size(), LeadRule{.leadIn = 3, .leadOut = 2, .overcut = 1, .kind = kind});
  options.smallHole = 10;
  options.smallHoleShare = 0.6;
  return options;
}

void Leads(benchmark::State& st, std::size_t entities, LeadKind kind, StartRule start) {
  const Sheet& sheet = Parts(entities);
  NullLog log;
  NullUi screen;
  std::size_t leads = 0;
  for (auto _ : st) {
    st.PauseTiming();
    Drawing drawing = sheet.drawing;
    CuttingPlan plan = sheet.plan;
    st.ResumeTiming();
    plan = PlaceStarts(drawing, std::move(plan), start);
    const Planned led = AddLeads(drawing, std::move(plan), Options(drawing, kind), Reports{log, screen});
    leads = 0;
    for (const PlannedContour& contour : led.plan.contours) leads += (contour.leadIn != kNoEntity) + (contour.leadOut != kNoEntity);
    benchmark::DoNotOptimize(leads);
  }
  st.counters["contours"] = static_cast<double>(sheet.plan.contours.size());
  st.counters["leads"] = static_cast<double>(leads);
}

// The kerf stage: every contour offset, and each checked against those beside it.
void Kerf(benchmark::State& st, std::size_t entities) {
  const Sheet& sheet = Parts(entities);
  NullLog log;
  NullUi screen;
  const std::vector<double> kerfs(sheet.drawing.layerNames.size(), 1.5);
  std::size_t kept = 0;
  for (auto _ : st) {
    st.PauseTiming();
    Drawing drawing = sheet.drawing;
    CuttingPlan plan = sheet.plan;
    st.ResumeTiming();
    const Planned cut = CutToKerf(drawing, std::move(plan), kerfs, Reports{log, screen});
    kept = cut.plan.contours.size();
    benchmark::DoNotOptimize(kept);
  }
  st.counters["contours"] = static_cast<double>(sheet.plan.contours.size());
  st.counters["kept"] = static_cast<double>(kept);
}

// The yardstick: planning the same sheet's contours from its drawing.
void Order(benchmark::State& st, std::size_t entities) {
  const Sheet& sheet = Parts(entities);
  NullLog log;
  NullUi screen;
  for (auto _ : st) {
    st.PauseTiming();
    Drawing drawing = sheet.drawing;
    st.ResumeTiming();
    const Planned planned = OrderContours(drawing, ContourOptions{}, Reports{log, screen});
    benchmark::DoNotOptimize(planned.plan.contours.data());
  }
  st.counters["contours"] = static_cast<double>(sheet.plan.contours.size());
}

void Register() {
  for (const std::size_t n : {std::size_t{60'000}, std::size_t{600'000}}) {
    const std::string size = std::to_string(n);
    benchmark::RegisterBenchmark(("leads/arc/corner/" + size).c_str(), Leads, n, LeadKind::Arc, StartRule::Corner)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("leads/line/nearest/" + size).c_str(), Leads, n, LeadKind::Line, StartRule::Nearest)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("kerf/" + size).c_str(), Kerf, n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("order/" + size).c_str(), Order, n)->Unit(benchmark::kMillisecond);
  }
}

}  // namespace
}  // namespace dxfcut::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dxfcut::bench::Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
