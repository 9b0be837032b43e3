// SPDX-License-Identifier: MIT
// Benchmarks of PlanContours: plates with holes up to 10^6 pieces, on one
// thread and on all cores (at most 8), scattered lines, scattered small contours ordered nearest first against the
// improved order, and the shapes that once made nesting and the search for
// lone dots quadratic; ends with a table of the figures against their goals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "log/reports.h"
#include "log/ui.h"
#include "model/drawing.h"
#include "par/slices.h"
#include "path/contour_path.h"
#include "path/contours.h"
#include "table_reporter.h"

namespace dxfcut::bench {
namespace {

// Times the planning of made-up drawings in millimetres and holds times and travel lengths against
// limits. Each generator draws from an Rng with a set starting state, and TableOf turns the pieces
// into a PieceTable. Drawing keeps that table, so runs that differ only in threads or improvement
// budget plan the same input. Plan times PlanContours on it, while OrderEndsInOneCell goes through
// OrderContours on a drawing of entity records. Register must run before RunWithTable; PrintTable
// then finds the results by name.
constexpr double kPi = std::numbers::pi;

// A piece as a drawing is made up here: with its own shape, put in a
// PieceTable before it is planned.
struct DrawnPiece {
  // In each drawing made below, start and end equal the first and last point of shape; code that
  // changes one must change the other.
  ContourPoint start, end;
  std::vector<ContourPoint> shape;
  double length = 0;
  ContourPoint centre;
  bool arc = false;
  bool ccw = true;
};

PieceTable TableOf(const std::vector<DrawnPiece>& drawn) {
  PieceTable table;
  table.pieces.reserve(drawn.size());
  for (const DrawnPiece& d : drawn)
    table.Add(Piece{.start = d.start, .end = d.end, .length = d.length, .centre = d.centre, .arc = d.arc, .ccw = d.ccw},
              d.shape);
  return table;
}

// splitmix64: the same drawings on every platform.
struct Rng {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53 to the
  // range from 0 to just under 1: a draw of 0.25 in Uniform(-5, 5) gives -2.5.
  double Uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1p-53; }
  // Gives 0 to n - 1; n must not be 0.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
};

// Leaves arc, ccw and centre at their defaults, as a straight line needs; equal ends give length
// 0.
DrawnPiece Seg(ContourPoint a, ContourPoint b) {
  DrawnPiece p;
  p.start = a;
  p.end = b;
  p.shape = {a, b};
  p.length = std::hypot(b.x - a.x, b.y - a.y);
  return p;
}

// A regular polygon of `sides` lines, joints off by up to 0.002 mm.
void AddRing(std::vector<DrawnPiece>& pieces, Rng& rng, ContourPoint centre, double r, int sides) {
  std::vector<ContourPoint> p;
  const double turn = rng.Uniform(0, 2 * kPi);
  for (int i = 0; i < sides; ++i) {
    const double a = turn + 2 * kPi * i / sides;
    p.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
  // Runs anew for each use of a corner, so the end of one line and the start of the next differ
  // slightly and the planner has to join them by tolerance.
  const auto jitter = [&](ContourPoint q) { return ContourPoint{q.x + rng.Uniform(-1e-3, 1e-3), q.y + rng.Uniform(-1e-3, 1e-3)}; };
  for (std::size_t i = 0; i < p.size(); ++i) pieces.push_back(Seg(jitter(p[i]), jitter(p[(i + 1) % p.size()])));
}

// Pieces in drawing order shuffled and a third reversed, as drawings come.
void Shuffle(std::vector<DrawnPiece>& pieces, Rng& rng) {
  // Fisher-Yates: position i - 1 takes one of the first i pieces, itself included. With no piece
  // or one the loop does not run.
  for (std::size_t i = pieces.size(); i > 1; --i) std::swap(pieces[i - 1], pieces[rng.Below(i)]);
  for (DrawnPiece& p : pieces)
    if (rng.Below(3) == 0) {
      // Ends and shape turn together, so the shape still runs from start to end; the length is the
      // same either way.
      std::swap(p.start, p.end);
      std::reverse(p.shape.begin(), p.shape.end());
    }
}

// Plates of ten lines, each with nine holes of ten lines: ten pieces a contour.
std::vector<DrawnPiece> Plates(std::size_t contours) {
  Rng rng{42};
  std::vector<DrawnPiece> pieces;
  // One outline and nine holes make ten contours: 10,000 contours give 1,000 plates, set on a grid
  // 32 wide, and 100,000 lines.
  const std::size_t plates = contours / 10;
  const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(plates))));
  for (std::size_t k = 0; k < plates; ++k) {
    // The grid pitch is 100 and each centre moves by at most 5 along an axis, so neighbours stay
    // about 90 or more apart, twice the outline's radius of 45.
    const ContourPoint centre{static_cast<double>(k % side) * 100 + rng.Uniform(-5, 5),
                           static_cast<double>(k / side) * 100 + rng.Uniform(-5, 5)};
    AddRing(pieces, rng, centre, 45, 10);
    for (int h = 0; h < 9; ++h) {
      // h counts the holes row by row: h = 5 gives dx = 20 and dy = 0. The corner holes reach 28.3
      // + 5 = 33.3 from the centre, inside the outline, whose sides come no nearer than about
      // 42.8.
      const double dx = (h % 3 - 1) * 20.0, dy = (h / 3 - 1) * 20.0;
      AddRing(pieces, rng, {centre.x + dx, centre.y + dy}, 5, 10);
    }
  }
  Shuffle(pieces, rng);
  return pieces;
}

// Open lines 1-10 mm long scattered at random: one contour each.
std::vector<DrawnPiece> Lines(std::size_t count) {
  Rng rng{7};
  std::vector<DrawnPiece> pieces;
  // The area grows with the count, 100 square mm a line, so the density is the same at each size:
  // 1,000,000 lines start within a square of side 10,000 mm.
  const double side = 10 * std::sqrt(static_cast<double>(count));
  for (std::size_t k = 0; k < count; ++k) {
    const ContourPoint a{rng.Uniform(0, side), rng.Uniform(0, side)};
    const double length = rng.Uniform(1, 10), angle = rng.Uniform(0, 2 * kPi);
    pieces.push_back(Seg(a, {a.x + length * std::cos(angle), a.y + length * std::sin(angle)}));
  }
  return pieces;
}

// Small squares (four lines) and circles (one piece) at random in a sheet of
// 2 x 1 m, as parts nested on a sheet.
std::vector<DrawnPiece> Scatter(std::size_t contours) {
  Rng rng{contours};
  std::vector<DrawnPiece> pieces;
  for (std::size_t k = 0; k < contours; ++k) {
    const ContourPoint c{rng.Uniform(0, 2000), rng.Uniform(0, 1000)};
    const double size = rng.Uniform(1, 5);
    // Even k makes a square, odd k a circle: 1,000 contours are 500 * 4 + 500 = 2,500 pieces.
    if (k % 2 == 0) {
      AddRing(pieces, rng, c, size, 4);
      continue;
    }
    DrawnPiece circle;
    for (int i = 0; i <= 32; ++i)
      circle.shape.push_back({c.x + size * std::cos(2 * kPi * i / 32), c.y + size * std::sin(2 * kPi * i / 32)});
    // The sine of a rounded 2 pi is not exactly 0, so the last point is copied from the first to
    // close the circle exactly.
    circle.shape.back() = circle.shape.front();
    circle.start = circle.end = circle.shape.front();
    circle.length = 2 * kPi * size;
    pieces.push_back(circle);
  }
  Shuffle(pieces, rng);
  return pieces;
}

// Squares one inside the other about one centre, sides `step` apart: every
// probe lies inside every larger square.
std::vector<DrawnPiece> NestedSquares(std::size_t count, double step) {
  Rng rng{11};
  std::vector<DrawnPiece> pieces;
  for (std::size_t k = 1; k <= count; ++k) {
    // h is half a side: k = 3 with step 1 has corners at 3 and -3. Each square is four pieces, so
    // 100,000 squares make 400,000, joined at exactly equal corners.
    const double h = step * static_cast<double>(k);
    const ContourPoint a{-h, -h}, b{h, -h}, c{h, h}, d{-h, h};
    pieces.push_back(Seg(a, b));
    pieces.push_back(Seg(b, c));
    pieces.push_back(Seg(c, d));
    pieces.push_back(Seg(d, a));
  }
  Shuffle(pieces, rng);
  return pieces;
}

const PieceTable& Drawing(const std::string& kind, std::size_t n) {
  static std::map<std::pair<std::string, std::size_t>, PieceTable> drawings;
  auto& slot = drawings[{kind, n}];
  // A new slot is an empty table, so a drawing is made on its first request and reused after. A
  // kind not listed falls through to Scatter.
  if (slot.empty()) {
    slot = TableOf(kind == "plates"   ? Plates(n)
                   : kind == "lines"  ? Lines(n)
                   : kind == "nested" ? NestedSquares(n, 1.0)
                   : kind == "tiny"   ? NestedSquares(n, 1e-4)
                                      : Scatter(n));
  }
  return slot;
}

// LINEs shorter than the join tolerance, every end distinct, all inside one
// 0.01 mm cell: each is a dot to be told alone or not.
dxfcut::Drawing EndsInOneCell(std::size_t count) {
  Rng rng{5};
  dxfcut::Drawing drawing;
  drawing.mmPerUnit = 1.0;
  for (std::size_t k = 0; k < count; ++k) {
    // A start below 0.006 plus a length below 0.004 keeps each end under 0.01, inside the cell.
    const double x = rng.Uniform(0, 0.006), y = rng.Uniform(0, 0.006);
    const geom::Segment line = geom::LineSegment({x, y}, {x + rng.Uniform(1e-4, 0.004), y});
    const Entity head{.x0 = line.start.x, .y0 = line.start.y, .x1 = line.end.x, .y1 = line.end.y, .layer = 1};
    drawing.main.push_back(AddPath(drawing, head, PathShape{.sourceKind = kKindLine, .closed = false, .segments = {line}}));
  }
  return drawing;
}

void OrderEndsInOneCell(benchmark::State& st, std::size_t n) {
  const dxfcut::Drawing drawing = EndsInOneCell(n);
  NullLog log;
  NullUi screen;
  std::size_t contours = 0;
  for (auto _ : st) {
    st.PauseTiming();
    // A fresh copy for each pass, made off the clock, so every pass orders the drawing as it was
    // generated.
    dxfcut::Drawing copy = drawing;
    st.ResumeTiming();
    const Planned planned = OrderContours(copy, ContourOptions{}, Reports{log, screen});
    contours = planned.plan.contours.size();
    benchmark::DoNotOptimize(contours);
  }
  st.counters["pieces"] = static_cast<double>(n);
  st.counters["contours"] = static_cast<double>(contours);
}

void Plan(benchmark::State& st, const std::string& kind, std::size_t n, int budget, unsigned threads = 1) {
  const PieceTable& pieces = Drawing(kind, n);
  ContourOptions options;
  options.improveBudget = budget;
  options.threads = threads;
  // Kept outside the loop so that the counters below can be taken from the last pass.
  ContourPlan plan;
  for (auto _ : st) {
    plan = PlanContours(pieces, options);
    benchmark::DoNotOptimize(plan.contours.data());
  }
  st.counters["pieces"] = static_cast<double>(pieces.size());
  st.counters["contours"] = static_cast<double>(plan.contours.size());
  st.counters["travel_m"] = plan.travelLength / 1000;
  st.counters["threads"] = threads;
}

// The threads the window and a lone conversion plan on.
unsigned AllCores() { return std::min(par::Cores(), 8u); }

// ---- the table --------------------------------------------------------------

void PrintTable(const TableReporter& runs) {
  std::printf("\n| measure | value | yardstick | ratio | goal |\n|---|---|---|---|---|\n");
  struct Limit {
    const char* name;
    const char* label;
    double seconds;
  };
  // The limits are in seconds and strict: a run of exactly 0.8 s misses a limit of 0.8. The name
  // picks the run and must follow its registration; a run that is not found gets no row.
  for (const Limit& limit : {Limit{"contours/plates/100000", "10^5 pieces, 10^4 contours", 1.0},
                             Limit{"contours/plates/1000000", "10^6 pieces, 10^5 contours", 0.8},
                             Limit{"contours/plates/1000000/all_cores", "10^6 pieces, 10^5 contours, all cores", 0.8},
                             Limit{"contours/lines/1000000/all_cores", "10^6 pieces, 10^6 open contours, all cores",
                                   3.0},
                             Limit{"contours/lines/1000000", "10^6 pieces, 10^6 open contours", 3.0},
                             Limit{"contours/nested_squares/100000", "10^5 nested squares", 2.0},
                             Limit{"contours/tiny_nested_squares/100000", "10^5 nested squares 0.0001 mm apart", 2.0},
                             Limit{"contours/ends_in_one_cell/100000", "10^5 distinct ends in one 0.01 mm cell", 2.0}}) {
    const Result* r = runs.Find(limit.name);
    if (r == nullptr) continue;
    std::printf("| order %s | %.0f ms | | | < %g s: %s |\n", limit.label, r->seconds * 1e3, limit.seconds,
                Verdict(r->seconds < limit.seconds));
  }
  for (const char* n : {"100", "1000", "10000"}) {
    const Result* nearest = runs.Find(std::string("contours/scatter/nearest/") + n);
    const Result* improved = runs.Find(std::string("contours/scatter/improved/") + n);
    if (nearest == nullptr || improved == nullptr) continue;
    // Both ratios put the improved order on top, so travel below 1 is a gain and time above 1 is
    // its price: 8 m against 10 m gives 0.8.
    const double travel = improved->counters.at("travel_m") / nearest->counters.at("travel_m");
    const double time = improved->seconds / nearest->seconds;
    const bool travelGoal = std::string(n) != "100";
    const bool timeGoal = std::string(n) == "10000";
    std::printf("| scatter %s: travel improved vs nearest first | %.2f m | %.2f m | %.3f | %s |\n", n,
                improved->counters.at("travel_m"), nearest->counters.at("travel_m"), travel,
                travelGoal ? (std::string("≤ 0.9: ") + Verdict(travel <= 0.9)).c_str() : "");
    std::printf("| scatter %s: time improved vs nearest first | %.2f ms | %.2f ms | %.2f× | %s |\n", n,
                improved->seconds * 1e3, nearest->seconds * 1e3, time,
                timeGoal ? (std::string("≤ 2×: ") + Verdict(time <= 2)).c_str() : "");
  }
}


void Register() {
  // The default budget of ContourOptions; the runs called nearest pass 0 instead.
  const int budget = ContourOptions{}.improveBudget;
  // The name counts pieces but Plates takes contours, ten pieces each, hence n / 10.
  for (const std::size_t n : {100'000u, 1'000'000u})
    benchmark::RegisterBenchmark(("contours/plates/" + std::to_string(n)).c_str(),
                                 [n, budget](benchmark::State& st) { Plan(st, "plates", n / 10, budget); })
        ->Unit(benchmark::kMillisecond);
  // 100,000 contours is the same cached drawing as in plates/1000000, so only the thread count
  // differs.
  benchmark::RegisterBenchmark("contours/plates/1000000/all_cores",
                               [budget](benchmark::State& st) { Plan(st, "plates", 100'000, budget, AllCores()); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contours/nested_squares/100000",
                               [budget](benchmark::State& st) { Plan(st, "nested", 100'000, budget); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contours/tiny_nested_squares/100000",
                               [budget](benchmark::State& st) { Plan(st, "tiny", 100'000, budget); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contours/ends_in_one_cell/100000",
                               [](benchmark::State& st) { OrderEndsInOneCell(st, 100'000); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contours/lines/1000000",
                               [budget](benchmark::State& st) { Plan(st, "lines", 1'000'000, budget); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contours/lines/1000000/all_cores",
                               [budget](benchmark::State& st) { Plan(st, "lines", 1'000'000, budget, AllCores()); })
      ->Unit(benchmark::kMillisecond);
  for (const std::size_t n : {100u, 1'000u, 10'000u}) {
    // This run and the improved one share a cached drawing, so the budget is the only difference
    // between them.
    benchmark::RegisterBenchmark(("contours/scatter/nearest/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& st) { Plan(st, "scatter", n, 0); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("contours/scatter/improved/" + std::to_string(n)).c_str(),
                                 [n, budget](benchmark::State& st) { Plan(st, "scatter", n, budget); })
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace
}  // namespace dxfcut::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so an argument left over ends the program with 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dxfcut::bench::Register();
  dxfcut::bench::RunWithTable(dxfcut::bench::PrintTable);
  return 0;
}
