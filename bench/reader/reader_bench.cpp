// Reading speed of today's drawings: 10^6 entities written as a CAD program
// of today writes them (handles, subclass markers, Z, LWPOLYLINE with bulges,
// CIRCLE, $INSUNITS), read with the modern reading, against the classic
// reading of a classic drawing of as many entities. Goal: within 2x.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "drawing_gen.h"
#include "dxf/reader.h"
#include "log/reports.h"
#include "model/drawing.h"

namespace dxfcut {
namespace {

// Times ReadDrawing on two generated drawings held in memory, one from ChainDxf with default
// options and one from ModernDxf with the modern options. ModernText assembles the latter as lines
// of code and value, and its Finish must come last because it gives the text away. Both benchmarks
// go through Read, so they are timed and counted alike.
constexpr std::size_t kEntities = 1'000'000;

class ModernText {
 public:
  ModernText() {
    // Room for 260 bytes an entity, 260 MB in all, spares the repeated copying of a growing
    // string.
    text_.reserve(kEntities * 260);
    Add("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n");
    Add("0\nSECTION\n2\nENTITIES\n");
  }
  void Pair(int code, std::string_view value) {
    Code(code);
    Add(value);
    text_.push_back('\n');
  }
  // Without a precision, to_chars writes the shortest text that reads back to the same double, 2.5
  // as "2.5" and 10.0 as "10", whatever the locale.
  void Number(int code, double value) {
    Code(code);
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    text_.append(buffer, end);
    text_.push_back('\n');
  }
  void Head(std::string_view kind, std::string_view subclass) {
    Pair(0, kind);
    char handle[20];
    // Raised before it is written, so each entity has its own handle and the first is 101 in
    // hexadecimal.
    const auto end = std::to_chars(handle, handle + sizeof handle, ++handle_, 16).ptr;
    Pair(5, std::string_view(handle, static_cast<std::size_t>(end - handle)));
    Pair(330, "1F");
    Pair(100, "AcDbEntity");
    Pair(8, "CUT");
    Pair(100, subclass);
  }
  std::string Finish() {
    Add("0\nENDSEC\n0\nEOF\n");
    return std::move(text_);
  }

 private:
  void Code(int code) {
    char buffer[8];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, code).ptr;
    text_.append(buffer, end);
    text_.push_back('\n');
  }
  void Add(std::string_view text) { text_.append(text); }

  std::string text_;
  std::uint64_t handle_ = 0x100;
};

// Rows of small parts, each part four entities: a LINE, an ARC, an
// LWPOLYLINE of three vertices with one bulge, a CIRCLE.
std::string ModernDxf() {
  ModernText text;
  for (std::size_t part = 0; part < kEntities / 4; ++part) {
    // Parts stand 20 apart, 1000 to a row: part 1234 begins at x = 4680, y = 20.
    const double x = static_cast<double>(part % 1000) * 20.0;
    const double y = static_cast<double>(part / 1000) * 20.0;
    text.Head("LINE", "AcDbLine");
    text.Number(10, x);
    text.Number(20, y);
    text.Number(30, 0.0);
    text.Number(11, x + 10.0);
    text.Number(21, y);
    text.Number(31, 0.0);
    // Runs from 270 to 90 degrees about (x + 10, y + 5), which joins the LINE's end at (x + 10, y)
    // to the polyline's start at (x + 10, y + 10).
    text.Head("ARC", "AcDbCircle");
    text.Number(10, x + 10.0);
    text.Number(20, y + 5.0);
    text.Number(30, 0.0);
    text.Number(40, 5.0);
    text.Pair(100, "AcDbArc");
    text.Number(50, 270.0);
    text.Number(51, 90.0);
    text.Head("LWPOLYLINE", "AcDbPolyline");
    text.Pair(90, "3");
    text.Pair(70, "0");
    text.Number(10, x + 10.0);
    text.Number(20, y + 10.0);
    text.Number(10, x + 2.5);
    text.Number(20, y + 10.0);
    // A bulge belongs to the vertex before it, so the side from (x + 2.5, y + 10) to (x, y) is the
    // arc, and it closes the outline.
    text.Number(42, 0.5);
    text.Number(10, x);
    text.Number(20, y);
    text.Head("CIRCLE", "AcDbCircle");
    text.Number(10, x + 5.0);
    text.Number(20, y + 4.0);
    text.Number(30, 0.0);
    text.Number(40, 1.5);
  }
  return text.Finish();
}

const Reports& Quiet() {
  static NullLog log;
  static NullUi screen;
  static const Reports reports{log, screen};
  return reports;
}

void Read(benchmark::State& st, const std::string& text, const ReadOptions& options) {
  auto drawing = std::make_unique<Drawing>();
  for (auto _ : st) {
    // Clearing the last drawing and copying the text into a stream stay off the clock.
    st.PauseTiming();
    *drawing = Drawing{};
    std::istringstream input(text);
    st.ResumeTiming();
    benchmark::DoNotOptimize(ReadDrawing(*drawing, input, Quiet(), options));
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(text.size()));
  st.counters["entities"] = static_cast<double>(drawing->main.size());
}

void BM_ClassicRead(benchmark::State& st) {
  static const std::string text = bench::ChainDxf(kEntities, 7);
  Read(st, text, ReadOptions{});
}

void BM_ModernRead(benchmark::State& st) {
  static const std::string text = ModernDxf();
  ReadOptions options;
  options.modern = true;
  options.layerHasFeed = [](std::string_view) { return true; };
  options.decimals = 3;
  Read(st, text, options);
}

// A fixed count keeps the library from searching for one with extra passes over these large texts.
BENCHMARK(BM_ClassicRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ModernRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace dxfcut
