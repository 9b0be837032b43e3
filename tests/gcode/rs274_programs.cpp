// Writes the G-code programs that rs274_check.sh hands to LinuxCNC's
// interpreter: drawings that once gave programs a controller rejects or cuts
// wrongly, and the example drawings converted by the core.
//
// Usage: gcode_rs274_programs OUTDIR
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "dxf/reader.h"
#include "gcode/writer.h"
#include "log/text_out.h"
#include "path/builder.h"
#include "sketch.h"

namespace dxfcut {
namespace {

using test::Sketch;

// Draws connected entities from the pen's position; an arc may start a small
// gap away from it.
class Pen {
 public:
  explicit Pen(Sketch& sketch) : s_(sketch) {}

  void LineTo(double x, double y, std::uint32_t layer) {
    s_.AddLine(x_, y_, x, y, layer);
    x_ = x;
    y_ = y;
  }
  void LineBy(double dx, double dy, std::uint32_t layer) { LineTo(x_ + dx, y_ + dy, layer); }

  // Arc of `sweep` degrees counter-clockwise from `startAngle`, entered at
  // its start (or, reversed, at its end) (gapX, gapY) away from the pen.
  void Arc(double radius, double startAngle, double sweep, std::uint32_t layer, bool reversed,
           double gapX = 0, double gapY = 0) {
    const double endAngle = startAngle + sweep;
    const double entryAngle = (reversed ? endAngle : startAngle) * kRad;
    const double exitAngle = (reversed ? startAngle : endAngle) * kRad;
    const double cx = x_ + gapX - radius * std::cos(entryAngle);
    const double cy = y_ + gapY - radius * std::sin(entryAngle);
    s_.AddArc(cx, cy, radius, startAngle, endAngle, layer, reversed);
    x_ = cx + radius * std::cos(exitAngle);
    y_ = cy + radius * std::sin(exitAngle);
  }

 private:
  static constexpr double kRad = std::numbers::pi / 180.0;
  Sketch& s_;
  double x_ = 0;
  double y_ = 0;
};

// Arcs of every size under 20 mm after each gap the builder lets through.
void GapsBeforeArcs(Sketch& s) {
  Pen pen(s);
  const double radii[] = {0.5, 1, 2, 3.3, 5, 8, 12.7, 19.5};
  const double gaps[][2] = {{0.05, 0}, {0, 0.05}, {0.1, 0.05}, {-0.07, 0.08}, {0.19, 0}, {0, -0.19}};
  const double starts[] = {0, 35, 90, 180, 250};
  std::uint32_t layer = 1;
  bool reversed = false;
  for (double radius : radii) {
    for (const auto& gap : gaps) {
      for (double start : starts) {
        pen.LineBy(3, 1, layer);
        pen.Arc(radius, start, 120, layer, reversed, gap[0], gap[1]);
        reversed = !reversed;
        layer = layer % 7 + 1;
      }
    }
  }
}

// Arcs of 0.1 degree, of small to large radius, all round the circle, in
// both directions: none may become a whole circle.
void ArcSlivers(Sketch& s) {
  Pen pen(s);
  const double radii[] = {0.3, 1, 2, 5, 10, 50, 200, 1000};
  const double starts[] = {0, 17, 44.97, 90, 133, 180, 222, 270, 315, 359.95};
  for (double radius : radii) {
    for (double start : starts) {
      for (bool reversed : {false, true}) {
        pen.Arc(radius, start, 0.1, 2, reversed);
        pen.LineBy(0.5, 0.25, 2);
      }
    }
  }
}

// Whole circles, as a start and end angle 360 apart or equal, and circles
// short of whole by 0.1 degree.
void FullCircles(Sketch& s) {
  Pen pen(s);
  const double radii[] = {0.3, 2, 10, 100};
  const double starts[] = {0, 90, 200};
  for (double radius : radii) {
    pen.Arc(radius, 10, 359.9, 3, false);
    pen.LineBy(0.5, 0, 3);
    pen.Arc(radius, 10, 359.9, 3, true);
    pen.LineBy(0.5, 0, 3);
    for (double start : starts) {
      pen.Arc(radius, start, 360, 0, false);
      pen.LineBy(1, 0, 4);
      pen.Arc(radius, start, 360, 4, true);
      pen.LineBy(0, 1, 4);
      s.AddArc(0, 0, 0, 0, 0, 4);  // zero radius: a point far off the path
      pen.Arc(radius, start, 0, 5, false, 0.1, 0);
      pen.LineBy(1, 1, 5);
    }
  }
}

// Blocks on other layers than their INSERTs, nested, missing, self-referring,
// away from the tool, and arcs right after them.
void InsertsWithOtherFeeds(Sketch& s) {
  s.BeginBlock("SLOW");
  s.AddLine(100, 0, 110, 0, 1);
  s.AddArc(110, 5, 5, 270, 90, 1);
  s.EndBlock();
  s.BeginBlock("RAPID");
  s.AddLine(50, 50, 60, 60, 0);
  s.AddArc(60, 70, 10, 270, 0, 0);
  s.EndBlock();
  s.BeginBlock("NESTED");
  s.AddArc(0, 0, 30, 0, 45, 6);
  s.AddInsert("SLOW", 6);
  s.AddInsert("NESTED", 6);
  s.AddArc(0, 0, 30, 90, 180, 6);
  s.EndBlock();

  Pen pen(s);
  s.AddInsert("MISSING", 3);  // writes nothing, so nothing has sent a feed yet
  pen.Arc(5, 180, 90, 3, false);
  s.AddInsert("SLOW", 3);
  s.AddArc(20, 20, 5, 0, 90, 3);
  s.AddInsert("RAPID", 5);
  s.AddArc(-20, 20, 5, 0, 90, 5);
  s.AddInsert("NESTED", 2);
  s.AddArc(-20, -20, 5, 90, 0, 2, true);
  s.AddInsert("MISSING", 7);
  s.AddArc(-30, -20, 5, 90, 0, 7, true);
}

bool Write(const std::filesystem::path& path,
           const std::function<void(std::ostream&)>& write) {
  TextFileOut out(path.string());
  write(out);
  out.close();
  if (!out) std::cerr << "cannot write " << path << '\n';
  return static_cast<bool>(out);
}

bool WriteSketch(const std::filesystem::path& path, void (*draw)(Sketch&)) {
  return Write(path, [draw](std::ostream& out) {
    Sketch s;
    draw(s);
    s.Chain();
    NullLog noLog;
    NullUi noScreen;
    WriteGCode(s.drawing, s.plan, out, {noLog, noScreen});
  });
}

bool ConvertDrawing(const std::filesystem::path& dxf, const std::filesystem::path& path) {
  return Write(path, [&dxf](std::ostream& out) {
    std::ifstream in(dxf, std::ios::binary);
    if (!in) {
      std::cerr << "cannot read " << dxf << '\n';
      out.setstate(std::ios::badbit);
      return;
    }
    NullLog noLog;
    NullUi noScreen;
    const Reports quiet{noLog, noScreen};
    // Two statements: the operands of | run in either order, and building
    // before reading left these programs empty ("G21" alone).
    Drawing drawing;
    Findings found = ReadDrawing(drawing, in, quiet);
    const Planned planned = BuildCuttingLine(drawing, quiet);
    found |= planned.findings;
    if (HasErrors(found)) std::cerr << "note: " << dxf << " has drawing errors\n";
    WriteGCode(drawing, planned.plan, out, quiet);
  });
}

}  // namespace
}  // namespace dxfcut

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::cerr << "usage: gcode_rs274_programs OUTDIR\n";
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code error;
  fs::create_directories(dir, error);

  bool ok = dxfcut::WriteSketch(dir / "gaps_before_arcs.ngc", dxfcut::GapsBeforeArcs);
  ok &= dxfcut::WriteSketch(dir / "arc_slivers.ngc", dxfcut::ArcSlivers);
  ok &= dxfcut::WriteSketch(dir / "full_circles.ngc", dxfcut::FullCircles);
  ok &= dxfcut::WriteSketch(dir / "inserts_with_other_feeds.ngc", dxfcut::InsertsWithOtherFeeds);

  std::vector<fs::path> drawings;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR, error)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".dxf") drawings.push_back(entry.path());
  }
  if (drawings.empty()) {
    std::cerr << "no example drawings in " << EXAMPLES_DIR << '\n';
    return 1;
  }
  std::sort(drawings.begin(), drawings.end());
  for (const fs::path& drawing : drawings) {
    ok &= dxfcut::ConvertDrawing(drawing, dir / ("example_" + drawing.stem().string() + ".ngc"));
  }
  return ok ? 0 : 1;
}
