// SPDX-License-Identifier: MIT
// Benchmarks of the window's File, Open on drawings of 10^3 to 10^5
// entities, offscreen, against a dxfcut process converting the same file;
// ends with a table of the window's time against the goal.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QSettings>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "bench_files.h"
#include "drawing_gen.h"
#include "gui/command_ids.h"
#include "gui/list_window.h"
#include "gui/log_view.h"
#include "gui/main_frame.h"
#include "gui/qt_platform.h"
#include "log/run_log.h"
#include "model/drawing.h"
#include "table_reporter.h"

namespace dxfcut::bench {
namespace {

namespace fs = std::filesystem;

const fs::path kDataDir = DXFCUT_BENCH_DATA;

// ---- drawings -------------------------------------------------------------

enum class Shape { LineChain, Scatter };

struct Case {
  Shape shape;
  std::size_t entities;
};

// The chains of LINEs, and one drawing where every placement is a discontinuity.
const std::vector<Case> kCases = {
    {Shape::LineChain, 1'000}, {Shape::LineChain, 10'000}, {Shape::LineChain, 100'000}, {Shape::Scatter, 100'000}};

const char* ShapeName(Shape shape) { return shape == Shape::LineChain ? "lines" : "scatter"; }

std::string CaseName(const Case& c) { return std::string(ShapeName(c.shape)) + "/" + std::to_string(c.entities); }

fs::path DrawingFile(const Case& c) {
  return DxfFile(kDataDir, std::string(ShapeName(c.shape)) + "_" + std::to_string(c.entities) + ".dxf", [c] {
    return c.shape == Shape::LineChain ? LineChainDxf(c.entities, 11) : ScatterDxf(c.entities, 11);
  });
}

// ---- what the window must end with ------------------------------------------

// Counts what a conversion shows; the window must list the same.
class CountingUi final : public Ui {
 public:
  void AddLogLine(const std::string& text) override {
    ++lines;
    last = text;
  }
  void MessageBox(const std::string&, const std::string&, unsigned) override { ++boxes; }

  int lines = 0;
  int boxes = 0;
  std::string last;
};

struct Shown {
  int lines = 0;
  int boxes = 0;
  std::string last;
};

// The core's own conversion of the file, once, with what it shows counted.
Shown ExpectedShown(const fs::path& drawing) {
  ConversionState state;
  CountingUi screen;
  std::ostringstream log;
  Converter converter(state, screen, log);
  (void)converter.OpenDrawing(drawing.string());
  ResetDrawing(state);
  return {screen.lines, screen.boxes, screen.last};
}

// ---- the window -----------------------------------------------------------------

// The Qt platform with the open dialog answering path and boxes counted, not shown.
class BenchPlatform final : public QtPlatform {
 public:
  explicit BenchPlatform(std::string path) : path_(std::move(path)) {}
  bool RunFileOpenDialog(DialogData& data) override {
    data.fileName = path_;
    return true;
  }
  void ShowMessageBox(const std::string&, const std::string&, unsigned) override { ++boxes; }

  int boxes = 0;

 private:
  std::string path_;
};

// Runs what is pending, layouts and paints included.
void Drain() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Every line listed, the caret on the last one and that line in view, nothing selected.
bool Settled(const LogView& list) {
  const int rows = list.count();
  if (rows == 0 || list.currentRow() != rows - 1 || list.selectionModel()->hasSelection()) return false;
  return list.viewport()->rect().contains(list.visualRect(list.model()->index(rows - 1, 0)));
}

// One File, Open in a fresh window, shown offscreen: from the menu item until
// the command has ended and the list has taken and shown its last line.
void WindowOpen(benchmark::State& st, Case c) {
  const fs::path drawing = DrawingFile(c);
  const Shown expected = ExpectedShown(drawing);
  for (auto _ : st) {
    RunLogFile runLog;
    runLog.Open((kDataDir / "window_log.txt").string());
    ConversionState state;
    BenchPlatform platform(drawing.string());
    MainFrame frame(new ListWindow(state, platform, runLog.stream()));
    frame.show();
    Drain();
    LogView& list = *frame.client()->LogList;
    QEventLoop loop;
    QObject::connect(frame.client(), &ListWindow::CommandFinished, &loop, &QEventLoop::quit);

    const auto start = std::chrono::steady_clock::now();
    frame.Action(CM_FILEOPEN)->trigger();
    loop.exec();
    Drain();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    st.SetIterationTime(elapsed.count());

    if (list.count() != expected.lines || platform.boxes != expected.boxes ||
        list.text(list.count() - 1) != platform.Display(expected.last)) {
      st.SkipWithError("the window does not list what the conversion shows");
      break;
    }
    if (!Settled(list)) {
      st.SkipWithError("the caret is not on the last line in view, or a line is selected");
      break;
    }
  }
  st.counters["entities"] = static_cast<double>(c.entities);
  st.counters["lines"] = expected.lines;
}

// ---- the command-line converter ----------------------------------------------------------

// A dxfcut process on the same file: its whole run, G-code and run log written.
void CliRun(benchmark::State& st, Case c) {
  const fs::path drawing = DrawingFile(c);
  const std::vector<std::string> argv = {
      DXFCUT_CLI, "--force", "--log", (kDataDir / "cli_log.txt").string(), "-o", (kDataDir / "cli_out.txt").string(),
      drawing.string()};
  for (auto _ : st) {
    const ProcessRun run = RunProcess(argv);
    if (!run.started || run.exitStatus < 0 || run.exitStatus == 2) {
      st.SkipWithError("dxfcut did not run");
      break;
    }
    st.SetIterationTime(run.seconds);
  }
  st.counters["entities"] = static_cast<double>(c.entities);
}

// The core's Open alone, in this process, as the window's worker runs it but
// with no window: what the window adds is the rest.
void CoreOpen(benchmark::State& st, Case c) {
  const fs::path drawing = DrawingFile(c);
  for (auto _ : st) {
    RunLogFile runLog;
    runLog.Open((kDataDir / "core_log.txt").string());
    ConversionState state;
    CountingUi screen;
    Converter converter(state, screen, runLog.stream());
    // The window's converter reports progress, which changes how its logs are written.
    converter.SetProgress([](Phase, double) { return true; });
    const auto start = std::chrono::steady_clock::now();
    const OpenResult result = converter.OpenDrawing(drawing.string());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    st.SetIterationTime(elapsed.count());
    if (result == OpenResult::NotFound) {
      st.SkipWithError("the drawing is not there");
      break;
    }
  }
  st.counters["entities"] = static_cast<double>(c.entities);
}

// ---- the table --------------------------------------------------------------

void PrintTable(const TableReporter& runs) {
  std::printf(
      "\n| drawing | window Open | dxfcut process | ratio | goal: window ≤ 1.5 × dxfcut + 0.5 s | core Open alone |\n"
      "|---|---|---|---|---|---|\n");
  for (const Case& c : kCases) {
    const Result* window = runs.Find("window/open/" + CaseName(c));
    const Result* cli = runs.Find("cli/dxfcut/" + CaseName(c));
    if (window == nullptr || cli == nullptr) continue;
    const Result* core = runs.Find("core/open/" + CaseName(c));
    char coreText[32] = "";
    if (core != nullptr) std::snprintf(coreText, sizeof coreText, "%.1f ms", core->seconds * 1e3);
    const double limit = 1.5 * cli->seconds + 0.5;
    std::printf("| %s %zu | %.1f ms | %.1f ms | %.2f× | %s (limit %.1f ms) | %s |\n",
                c.shape == Shape::LineChain ? "chain of LINEs" : "scatter", c.entities, window->seconds * 1e3,
                cli->seconds * 1e3, window->seconds / cli->seconds, Verdict(window->seconds <= limit), limit * 1e3,
                coreText);
  }
}

void Register() {
  for (const Case& c : kCases) {
    const int iterations = c.entities >= 100'000 ? 5 : c.entities >= 10'000 ? 10 : 30;
    benchmark::RegisterBenchmark(("cli/dxfcut/" + CaseName(c)).c_str(), [c](benchmark::State& st) { CliRun(st, c); })
        ->UseManualTime()
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("core/open/" + CaseName(c)).c_str(), [c](benchmark::State& st) { CoreOpen(st, c); })
        ->UseManualTime()
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("window/open/" + CaseName(c)).c_str(),
                                 [c](benchmark::State& st) { WindowOpen(st, c); })
        ->UseManualTime()
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
  }
}

// The offscreen platform says at every window shown that it has no size
// hints to pass on; everything else Qt says is kept.
void QuietSizeHints(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QStringLiteral("propagateSizeHints"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace
}  // namespace dxfcut::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Files first, while no Qt thread runs: they are written by a forked child.
  for (const dxfcut::bench::Case& c : dxfcut::bench::kCases) (void)dxfcut::bench::DrawingFile(c);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(dxfcut::bench::QuietSizeHints);
  QApplication app(argc, argv);
  // As the window's own start-up: numbers stay C whatever the environment says.
  std::setlocale(LC_NUMERIC, "C");
  // The recent list and profile choice the window keeps stay out of the user's settings.
  const QString settings = QString::fromStdString((dxfcut::bench::kDataDir / "settings").string());
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, settings);
    }
  }
  dxfcut::bench::Register();
  dxfcut::bench::RunWithTable(dxfcut::bench::PrintTable);
  return 0;
}
