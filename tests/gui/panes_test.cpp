// SPDX-License-Identifier: MIT
// The panes around the picture: the G-code pane and its link with the moves
// both ways, the play-back at a move, problems gathered into clusters, the
// problem list's filter and the zoom to a problem with its surroundings.
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QTableWidget>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSlider>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "gui/drawing_view.h"
#include "gui/command_ids.h"
#include "gui/gcode_pane.h"
#include "gui/layers_panel.h"
#include "gui/problem_list.h"
#include "gui/text_codec.h"
#include "gui_support.h"
#include "support/dxf_text.h"

using namespace dxfcut;
using namespace dxfcut::test;

namespace {

// One feed: the palette's first colour.
constexpr std::uint32_t kCut = 0x1f3a93;
constexpr std::uint32_t kProblemRed = 0xe00000;

bool Near(QRgb pixel, std::uint32_t rgb, int tolerance) {
  return std::abs(qRed(pixel) - static_cast<int>(rgb >> 16 & 0xff)) <= tolerance &&
         std::abs(qGreen(pixel) - static_cast<int>(rgb >> 8 & 0xff)) <= tolerance &&
         std::abs(qBlue(pixel) - static_cast<int>(rgb & 0xff)) <= tolerance;
}

// Some pixel within radius of at is near the colour.
bool Shows(const QImage& image, QPointF at, std::uint32_t rgb, int radius = 2, int tolerance = 70) {
  const int cx = static_cast<int>(std::lround(at.x()));
  const int cy = static_cast<int>(std::lround(at.y()));
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (image.valid(x, y) && Near(image.pixel(x, y), rgb, tolerance)) return true;
    }
  }
  return false;
}

// The cut colour, blue, laid at least half over white as a thin
// antialiased line leaves it; the tool's teal and the arrows' grey are not.
bool ShowsCut(const QImage& image, QPointF at, int radius = 2) {
  const int cx = static_cast<int>(std::lround(at.x()));
  const int cy = static_cast<int>(std::lround(at.y()));
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (!image.valid(x, y)) continue;
      const QRgb p = image.pixel(x, y);
      if (qBlue(p) - qRed(p) > 40 && qBlue(p) - qGreen(p) > 25) return true;
    }
  }
  return false;
}

int Count(const QImage& image, std::uint32_t rgb, int tolerance) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += Near(image.pixel(x, y), rgb, tolerance) ? 1 : 0;
  }
  return count;
}

QImage Grab(QWidget* view) { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Two LINEs on layer 1 in inches: 1 inch along X, then 2 up. Classic
// writes "G21", "G1 X25.4 Y0 F10", "G1 X25.4 Y50.8".
std::string ElbowDxf() {
  return DxfText().Section("ENTITIES").Line("1", "0", "0", "1", "0").Line("1", "1", "0", "1", "2").EndSec().Eof();
}

NumberedMove Cut(double x0, double y0, double x1, double y1, std::int64_t line) {
  NumberedMove m;
  m.move.kind = MoveKind::Straight;
  m.move.from = {x0, y0};
  m.move.to = {x1, y1};
  m.move.feed = 100;
  m.gcodeLine = line;
  return m;
}

Problem Placed(const std::string& message, double x, double y, bool error = true) {
  Problem p;
  p.kind = error ? ProblemKind::Discontinuity : ProblemKind::Junction;
  p.message = message;
  p.placed = true;
  p.x = x;
  p.y = y;
  p.error = error;
  return p;
}

std::shared_ptr<const ConversionPicture> PictureOf(const std::vector<NumberedMove>& moves,
                                                   const std::vector<Problem>& problems) {
  auto picture = std::make_shared<ConversionPicture>();
  picture->picture = DrawPicture(moves, problems);
  return picture;
}

// A 10 mm square at the origin and a line far off: a problem near the square
// is far from most of the drawing.
std::vector<NumberedMove> SquareAndFarLine() {
  return {Cut(0, 0, 10, 0, 1), Cut(10, 0, 10, 10, 2), Cut(10, 10, 0, 10, 3), Cut(0, 10, 0, 0, 4),
          Cut(1000, 0, 1000, 500, 5)};
}

// The drawing area the view shows.
QRectF Shown(const DrawingView* view) {
  const PathPoint a = view->ToDrawing(QPointF(0, 0));
  const PathPoint b = view->ToDrawing(QPointF(view->width(), view->height()));
  return QRectF(QPointF(a.x, b.y), QPointF(b.x, a.y));
}

}  // namespace

class PanesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { settings_ = std::make_unique<ScratchSettings>(); }
  void cleanup() { settings_.reset(); }

  // The pane holds the program Save writes, line for line; a line lights
  // its move, a move selects its line.
  void gcodePaneLinksLinesAndMoves() {
    QTemporaryDir dir;
    TestWindow w;
    QVERIFY(Show(w));
    w.list->OpenFile(WriteFile(dir, "elbow.dxf", ElbowDxf()));
    QVERIFY(w.Idle());
    QCOMPARE(w.list->commands().lastOpen, OpenOutcome::Clean);
    QVERIFY(QTest::qWaitFor([&w] { return w.frame->gcode()->isVisible(); }));
    GcodePane* pane = w.frame->gcode();
    DrawingView* view = w.frame->drawing()->view();
    QAbstractItemModel* model = pane->lines()->model();
    const QStringList expected{"G21", "G1 X25.4 Y0 F10", "G1 X25.4 Y50.8"};
    QCOMPARE(model->rowCount(), static_cast<int>(expected.size()));
    for (int row = 0; row < model->rowCount(); ++row) QCOMPARE(model->index(row, 0).data().toString(), expected[row]);

    const PathPoint first{12.7, 0};
    const PathPoint second{25.4, 38.1};
    struct LineCase {
      int line;
      std::vector<int> paths;
      bool firstLit;
      bool secondLit;
    };
    const LineCase lines[] = {{2, {1}, false, true}, {1, {0}, true, false}, {0, {}, false, false}};
    for (const LineCase& c : lines) {
      pane->lines()->selectionModel()->setCurrentIndex(model->index(c.line, 0), QItemSelectionModel::ClearAndSelect);
      QCOMPARE(view->highlight(), c.paths);
      const QImage image = Grab(view);
      QCOMPARE(Shows(image, view->ToScreen(first), kSelectionColour, 4, 12), c.firstLit);
      QCOMPARE(Shows(image, view->ToScreen(second), kSelectionColour, 4, 12), c.secondLit);
    }

    // A click on a move selects its line, and the log's line as before.
    for (const auto& [at, line] : {std::pair{second, 2}, std::pair{first, 1}}) {
      QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->ToScreen(at).toPoint());
      QCOMPARE(pane->lines()->currentIndex().row(), line);
      QVERIFY(w.list->LogList->text(w.list->LogList->currentRow()).startsWith(QStringLiteral("LINE ")));
    }

    // A log line lights its moves, and the pane goes to the first one's line.
    const QStringList log = w.LogLines();
    for (const auto& [text, line] : {std::pair{"LINE 25/0 to 25/51", 2}, std::pair{"LINE 0/0 to 25/0", 1}}) {
      const int row = static_cast<int>(log.indexOf(QString::fromLatin1(text)));
      QVERIFY2(row >= 0, text);
      w.list->LogList->selectionModel()->setCurrentIndex(w.list->LogList->model()->index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect);
      QCOMPARE(pane->lines()->currentIndex().row(), line);
      QCOMPARE(view->highlight(), std::vector<int>{line - 1});
    }

    // Saved, the file holds those lines.
    w.list->CmSave();
    QVERIFY(w.Idle());
    std::ifstream file(EncodePath(dir.path()) + "/elbow.TXT", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    QCOMPARE(QString::fromStdString(bytes.str()), QStringLiteral("G21\r\nG1 X25.4 Y0 F10\r\nG1 X25.4 Y50.8\r\n"));
  }

  // Play-back to move N: the moves up to N drawn, the tool where N ends, the
  // time to get there (F10: 25.4 mm take 152.4 s, the 50.8 up 304.8 more).
  void playbackAtMove() {
    QTemporaryDir dir;
    TestWindow w;
    QVERIFY(Show(w));
    w.list->OpenFile(WriteFile(dir, "elbow.dxf", ElbowDxf()));
    QVERIFY(w.Idle());
    QVERIFY(QTest::qWaitFor([&w] { return w.frame->gcode()->isVisible(); }));
    GcodePane* pane = w.frame->gcode();
    DrawingView* view = w.frame->drawing()->view();
    QCOMPARE(pane->slider()->maximum(), 2);
    QCOMPARE(view->playback(), -1);

    struct Step {
      int moves;
      const char* text;
      PathPoint tool;
      bool firstDrawn;
      bool secondDrawn;
    };
    const Step steps[] = {
        {1, "Move 1 of 2: X 25.4 Y 0 mm, 2 min 32.4 s", {25.4, 0}, true, false},
        {0, "Move 0 of 2: X 0 Y 0 mm, 0.0 s", {0, 0}, false, false},
        {2, "Move 2 of 2: X 25.4 Y 50.8 mm, 7 min 37.2 s", {25.4, 50.8}, true, true},
    };
    for (const Step& s : steps) {
      const auto trace = qScopeGuard([&] { if (QTest::currentTestFailed()) qInfo() << "in case" << s.text; });
      pane->slider()->setValue(s.moves);
      QCOMPARE(view->playback(), s.moves);
      QCOMPARE(pane->position()->text(), QString::fromLatin1(s.text));
      const PathPoint tool = view->ToolAt(s.moves);
      QCOMPARE(tool.x, s.tool.x);
      QCOMPARE(tool.y, s.tool.y);
      const QImage image = Grab(view);
      QVERIFY(Shows(image, view->ToScreen(s.tool), kToolColour, 3, 40));
      QCOMPARE(ShowsCut(image, view->ToScreen({8, 0})), s.firstDrawn);
      QCOMPARE(ShowsCut(image, view->ToScreen({25.4, 30})), s.secondDrawn);
    }

    // Play runs from the start to the end, then stops.
    pane->slider()->setValue(2);
    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    QVERIFY(pane->playing());
    QCOMPARE(pane->playButton()->text(), QStringLiteral("Pause"));
    QVERIFY(pane->slider()->value() < 2);
    QTRY_VERIFY(!pane->playing());
    QCOMPARE(pane->slider()->value(), 2);
    QCOMPARE(pane->playButton()->text(), QStringLiteral("Play"));
    // A new drawing draws whole again.
    w.list->OpenFile(WriteFile(dir, "chain.dxf", ChainDxf(5)));
    QVERIFY(w.Idle());
    QCOMPARE(view->playback(), -1);
    QCOMPARE(pane->slider()->value(), pane->slider()->maximum());
  }

  void playbackText_data() {
    QTest::addColumn<int>("moves");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0 << 0.0 << 0.0 << 0.0 << "Move 0 of 9: X 0 Y 0 mm, 0.0 s";
    QTest::newRow("tenths") << 3 << 12.34567 << -0.5 << 7.46 << "Move 3 of 9: X 12.3457 Y -0.5 mm, 7.5 s";
    QTest::newRow("rounds up to a minute") << 4 << 1.0 << 2.0 << 59.96 << "Move 4 of 9: X 1 Y 2 mm, 1 min 0.0 s";
    QTest::newRow("minutes") << 5 << 1.0 << 2.0 << 125.0 << "Move 5 of 9: X 1 Y 2 mm, 2 min 5.0 s";
    QTest::newRow("hours") << 9 << 1.0 << 2.0 << 3612.0 << "Move 9 of 9: X 1 Y 2 mm, 1 h 0 min 12.0 s";
  }
  void playbackText() {
    QFETCH(int, moves);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(PlaybackText(moves, 9, {x, y}, seconds), text);
  }

  // 10^5 problems over a grid of lines: gathered, they leave the lines in
  // sight; one by one, their rings covered the whole view in red.
  void manyProblemsLeaveTheDrawingInSight() {
    std::vector<NumberedMove> moves;
    for (int i = 0; i <= 20; ++i) moves.push_back(Cut(0, 5.0 * i, 200, 5.0 * i, i + 1));
    std::vector<Problem> problems;
    std::uint64_t state = 7;
    const auto next = [&state] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 100000; ++i) problems.push_back(Placed("**ERROR** Discontinuity", 200 * next(), 100 * next()));

    DrawingView bare;
    DrawingView crowded;
    for (DrawingView* view : {&bare, &crowded}) {
      view->resize(500, 320);
      view->show();
      QVERIFY(QTest::qWaitForWindowExposed(view));
    }
    bare.SetPicture(PictureOf(moves, {}));
    crowded.SetPicture(PictureOf(moves, problems));
    const QImage without = Grab(&bare);
    const QImage with = Grab(&crowded);
    const int area = with.width() * with.height();
    const int lines = Count(without, kCut, 70);
    QVERIFY(lines > 2000);
    // Most of the lines still show, and red covers under a third of the view.
    QVERIFY2(Count(with, kCut, 70) > lines / 2, qPrintable(QString::number(Count(with, kCut, 70))));
    QVERIFY2(Count(with, kProblemRed, 70) < area / 3, qPrintable(QString::number(Count(with, kProblemRed, 70))));
    // Two problems far apart keep their own rings and numbers: not gathered.
    crowded.SetPicture(PictureOf(moves, {Placed("**ERROR** a", 20, 20), Placed("**ERROR** b", 180, 80)}));
    const QImage two = Grab(&crowded);
    QVERIFY(Shows(two, crowded.ToScreen({20, 20}), kProblemRed, 12, 40));
    QVERIFY(!Shows(two, crowded.ToScreen({20, 20}), kProblemRed, 1, 40));
    QVERIFY(Shows(two, crowded.ToScreen({180, 80}), kProblemRed, 12, 40));
    QSignalSpy chosen(&crowded, &DrawingView::ProblemClicked);
    QTest::mouseClick(&crowded, Qt::LeftButton, Qt::NoModifier, crowded.ToScreen({180, 80}).toPoint());
    QCOMPARE(chosen.count(), 1);

    // A click on a cluster zooms in on it, four times, keeping it under the pointer.
    crowded.SetPicture(PictureOf(moves, {Placed("**ERROR** a", 100, 50), Placed("**ERROR** b", 100.2, 50),
                                         Placed("**ERROR** c", 100, 50.2)}));
    (void)Grab(&crowded);
    const double fitted = crowded.scale();
    const QPoint cluster = crowded.ToScreen({100, 50}).toPoint();
    QTest::mouseClick(&crowded, Qt::LeftButton, Qt::NoModifier, cluster);
    QVERIFY(qFuzzyCompare(crowded.scale(), 4 * fitted));
    QCOMPARE(chosen.count(), 1);
    QVERIFY((crowded.ToScreen({100, 50}) - QPointF(cluster)).manhattanLength() < 1.0);
    // Away from it, a click on a line zooms nothing.
    (void)Grab(&crowded);
    QTest::mouseClick(&crowded, Qt::LeftButton, Qt::NoModifier, crowded.ToScreen({90, 40}).toPoint());
    QVERIFY(qFuzzyCompare(crowded.scale(), 4 * fitted));
  }

  // A problem chosen in the list is shown with the geometry nearest it,
  // however far in the view was zoomed before.
  void problemShownWithItsSurroundings() {
    DrawingPanel panel;
    panel.resize(600, 700);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    std::vector<Problem> problems = {Placed("**ERROR** Block not found: FAR", 30, 5),
                                     Placed("**ERROR** Discontinuity 2.5mm", 10, 5),
                                     Placed("Note: three ends meet", 500, 250, false)};
    Problem gap = Placed("**ERROR** Discontinuity 295mm", 30, 5);
    gap.placedTwice = true;
    gap.x2 = 30;
    gap.y2 = 300;
    problems.push_back(gap);
    panel.SetPicture(PictureOf(SquareAndFarLine(), problems), 0, [](const std::string& s) { return DecodeWindows1252(s); });
    DrawingView* view = panel.view();
    QListWidget* list = panel.problemList();
    QCOMPARE(list->count(), 4);

    struct Case {
      int row;
      PathPoint place;
      std::vector<PathPoint> inView;  // the nearest geometry, and the gap's other end
    };
    const Case cases[] = {
        {0, {30, 5}, {{10, 5}}},
        {1, {10, 5}, {{10, 0}, {10, 10}}},
        // Half way between the square and the far line: the square's corner is the nearest.
        {2, {500, 250}, {{10, 10}}},
        {3, {30, 5}, {{30, 300}, {10, 5}}},
    };
    for (const Case& c : cases) {
      const auto trace = qScopeGuard([&] { if (QTest::currentTestFailed()) qInfo() << "in case" << c.row; });
      view->Fit();
      // Far in, nowhere near: the view the marker alone once filled.
      view->ZoomAt(QPointF(10, 10), 3000.0);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(c.row)).center());
      const QPointF at = view->ToScreen(c.place);
      QVERIFY(std::abs(at.x() - 0.5 * view->width()) < 1.0 && std::abs(at.y() - 0.5 * view->height()) < 1.0);
      const QRectF shown = Shown(view);
      for (const PathPoint p : c.inView) {
        // Inside, and not at the very edge.
        const QRectF inner = shown.adjusted(0.05 * shown.width(), 0.05 * shown.height(), -0.05 * shown.width(),
                                            -0.05 * shown.height());
        QVERIFY2(inner.contains(QPointF(p.x, p.y)), qPrintable(QString("%1/%2").arg(p.x).arg(p.y)));
      }
      // Never farther out than the whole drawing.
      QVERIFY(view->scale() >= view->fittedScale() * (1 - 1e-9));
    }
    // A click on a marker alone in the view goes there as the list does, and selects its row.
    struct Marker {
      int row;
      PathPoint place;
      PathPoint near;  // nearest geometry
      double zoom;     // about the place before the click: enough to part it from its neighbours
    };
    const Marker markers[] = {{1, {10, 5}, {10, 10}, 8.0}, {2, {500, 250}, {10, 10}, 1.0}};
    for (const Marker& m : markers) {
      const auto trace = qScopeGuard([&] { if (QTest::currentTestFailed()) qInfo() << "marker of row" << m.row; });
      view->Fit();
      view->ZoomAt(view->ToScreen({m.place.x + 10, m.place.y + 10}), m.zoom);
      list->setCurrentRow(0);
      Grab(view);  // painted: the markers' places as drawn
      QVERIFY(!view->ClusterAt(view->ToScreen(m.place)).has_value());
      QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->ToScreen(m.place).toPoint());
      const QPointF at = view->ToScreen(m.place);
      QVERIFY(std::abs(at.x() - 0.5 * view->width()) < 1.0 && std::abs(at.y() - 0.5 * view->height()) < 1.0);
      QVERIFY(Shown(view).contains(QPointF(m.near.x, m.near.y)));
      QCOMPARE(list->currentRow(), m.row);
    }
    // The square's own lines show in the zoomed view of the first problem.
    view->Fit();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    // Near: the geometry 20 mm off with room beyond it, not a quarter of the drawing.
    QVERIFY2(std::min(Shown(view).width(), Shown(view).height()) <= 120.0, qPrintable(QString::number(Shown(view).height())));
    QVERIFY(ShowsCut(Grab(view), view->ToScreen({10, 5})));
  }

  // The list fills its part of the panel and finds problems by their text.
  void problemListFilters() {
    DrawingPanel panel;
    panel.resize(500, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    std::vector<Problem> problems;
    for (int i = 0; i < 40; ++i) problems.push_back(Placed("**ERROR** Discontinuity 2.5mm", i, 0));
    problems.push_back(Placed("**ERROR** Block not found: LOGO", 5, 5));
    problems.push_back(Placed("Note: three ends meet", 6, 6, false));
    panel.SetPicture(PictureOf(SquareAndFarLine(), problems), 0, [](const std::string& s) { return DecodeWindows1252(s); });
    QListWidget* list = panel.problemList();
    QLineEdit* filter = panel.problems()->filterField();
    QCOMPARE(list->count(), 42);
    // More rows than four: the list takes a fifth of the panel or more.
    QVERIFY(list->isVisible());
    QVERIFY2(list->height() >= panel.height() / 5 - 40, qPrintable(QString::number(list->height())));

    struct Case {
      const char* typed;
      std::vector<int> shown;  // the rows left, or all
      const char* count;
    };
    const Case cases[] = {
        {"block", {40}, "1 of 42 shown"},
        {"NOTE:", {41}, "1 of 42 shown"},
        {"42.", {41}, "1 of 42 shown"},
        {"nothing like it", {}, "0 of 42 shown"},
        {"", {-1}, ""},
    };
    for (const Case& c : cases) {
      const auto trace = qScopeGuard([&] { if (QTest::currentTestFailed()) qInfo() << "in case" << c.typed; });
      filter->clear();
      QTest::keyClicks(filter, QString::fromLatin1(c.typed));
      QCOMPARE(panel.problems()->countLabel()->text(), QString::fromLatin1(c.count));
      for (int row = 0; row < list->count(); ++row) {
        const bool wanted = (c.shown.size() == 1 && c.shown[0] == -1) ||
                            std::find(c.shown.begin(), c.shown.end(), row) != c.shown.end();
        QCOMPARE(!list->item(row)->isHidden(), wanted);
      }
    }
    QCOMPARE(list->item(40)->text(), QStringLiteral("41. **ERROR** Block not found: LOGO"));
  }

  // A layer edited in the panel converts the drawing again, and what is
  // shown is what Save writes; the edited profile saved by name comes back
  // from File, Profile... by that name.
  void layerEditsConvertAgainAndSaveAsProfile() {
    QTemporaryDir dir;
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const auto restore = qScopeGuard([&oldConfig] {
      if (oldConfig.isEmpty()) {
        qunsetenv("XDG_CONFIG_HOME");
      } else {
        qputenv("XDG_CONFIG_HOME", oldConfig);
      }
    });
    TestWindow w;
    QVERIFY(Show(w));
    w.platform.profileAnswers = {"grbl"};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    // Layer 1 along X, layer 2 20 mm above it (mm: the drawing names no units).
    const std::string drawing = DxfText()
                                    .Section("ENTITIES")
                                    .Line("1", "0", "0", "10", "0")
                                    .Line("2", "0", "20", "10", "20")
                                    .EndSec()
                                    .Eof();
    w.list->OpenFile(WriteFile(dir, "two.dxf", drawing));
    QVERIFY(w.Idle());
    QCOMPARE(w.list->commands().lastOpen, OpenOutcome::Clean);
    LayersPanel* layers = w.frame->layers();
    QTableWidget* table = layers->table();
    const auto cell = [table](int row, int column) { return table->item(row, column)->text(); };
    QCOMPARE(table->rowCount(), 3);  // "0", the layer of none, listed first
    QCOMPARE(cell(1, LayersPanel::kName), QStringLiteral("1"));
    QCOMPARE(cell(1, LayersPanel::kEntities), QStringLiteral("1"));
    QCOMPARE(cell(2, LayersPanel::kName), QStringLiteral("2"));
    QCOMPARE(cell(0, LayersPanel::kEntities), QStringLiteral("0"));
    // Both cut at grbl's one feed: the palette's first colour.
    QCOMPARE(table->item(1, LayersPanel::kColour)->background().color(), QColor(0x1f, 0x3a, 0x93));
    QCOMPARE(cell(0, LayersPanel::kColour), QStringLiteral("none"));
    QCOMPARE(qobject_cast<QComboBox*>(table->cellWidget(2, LayersPanel::kOperation))->currentText(), QStringLiteral("cut"));
    QCOMPARE(qobject_cast<QDoubleSpinBox*>(table->cellWidget(2, LayersPanel::kFeed))->value(), 1000.0);

    // Layer 2 skipped, layer 1 at 250: converted again each time.
    layers->Edit(2, LayerRule(LayerUse::Skip, 0));
    QVERIFY(w.Idle());
    layers->Edit(1, LayerRule(LayerUse::Cut, 250));
    QVERIFY(w.Idle());
    QCOMPARE(w.list->commands().lastOpen, OpenOutcome::Clean);
    QAbstractItemModel* model = w.frame->gcode()->lines()->model();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) shown << model->index(row, 0).data().toString();
    const QStringList expected{"G21", "G17 G90 G94", "M3 S1000", "G1 X10 Y0 F250", "M5", "M2"};
    QCOMPARE(shown, expected);
    QCOMPARE(w.frame->drawing()->view()->picture()->picture.paths.size(), std::size_t{1});
    // The panel shows the edits, now in force.
    QCOMPARE(qobject_cast<QComboBox*>(table->cellWidget(2, LayersPanel::kOperation))->currentText(), QStringLiteral("skip"));
    QCOMPARE(cell(2, LayersPanel::kColour), QStringLiteral("none"));
    w.list->CmSave();
    QVERIFY(w.Idle());
    std::ifstream file(EncodePath(dir.path()) + "/two.nc", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    QCOMPARE(QString::fromStdString(bytes.str()), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // Saved as "mine": a file among the user's profiles naming grbl as its base.
    std::string why;
    const std::optional<std::string> path = layers->SaveProfileAs("mine", &why);
    QVERIFY2(path.has_value(), why.c_str());
    QCOMPARE(QString::fromStdString(*path), config.path() + QStringLiteral("/dxfcut/profiles/mine.toml"));
    std::ifstream saved(*path);
    std::stringstream text;
    text << saved.rdbuf();
    QVERIFY(text.str().find("\nbase = \"grbl\"\n[layers]\ndefault = 1000.0\n\"2\" = \"skip\"\n\"1\" = 250.0\n") !=
            std::string::npos);
    QVERIFY(!layers->SaveProfileAs("../out", &why).has_value());
    QVERIFY(!layers->SaveProfileAs(".hidden", &why).has_value());

    // File, Profile... offers it, and the drawing opened under it is cut as edited.
    w.platform.profileAnswers = {"mine"};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    const std::vector<std::string>& offered = w.platform.profileOffers.back().bundled;
    QVERIFY(std::find(offered.begin(), offered.end(), "mine") != offered.end());
    // The change converts the drawing on screen again; the Open comes after.
    QVERIFY(w.Idle());
    w.list->OpenFile(WriteFile(dir, "two.dxf", drawing));
    QVERIFY(w.Idle());
    shown.clear();
    for (int row = 0; row < model->rowCount(); ++row) shown << model->index(row, 0).data().toString();
    QCOMPARE(shown, expected);
  }

  // Pictures of the window at 1280 x 800 with the plate under grbl: the
  // G-code pane played half way with a line selected, then the layers.
  void screenshot() {
    TestWindow w;
    w.frame->resize(1280, 800);
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    w.platform.profileAnswers = {"grbl"};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    w.list->OpenFile(EXAMPLES_DIR "/plate.dxf");
    QVERIFY(w.Idle());
    QVERIFY(QTest::qWaitFor([&w] { return w.frame->gcode()->isVisible(); }));
    GcodePane* pane = w.frame->gcode();
    pane->PlayTo(pane->slider()->maximum() / 2);
    pane->SelectLine(pane->LineOfPath(pane->slider()->maximum() / 2 - 1));
    QCoreApplication::processEvents();
    const QString path = QStringLiteral(GUI_TEST_OUT_DIR "/window-panes.png");
    QVERIFY(w.frame->grab().save(path, "PNG"));
    qInfo("window picture: %s %dx%d", qPrintable(path), w.frame->width(), w.frame->height());
    w.frame->layersDock()->raise();
    QCoreApplication::processEvents();
    const QString layers = QStringLiteral(GUI_TEST_OUT_DIR "/window-layers.png");
    QVERIFY(w.frame->grab().save(layers, "PNG"));
    qInfo("window picture: %s", qPrintable(layers));
  }

  // The cut settings and a layer's passes, edited in the panel, convert a
  // 10 mm square again: cut clockwise, cut twice, and with a 2 mm kerf
  // outside it (its corners rounds of 1 mm about the square's).
  void cutSettingsConvertAgain() {
    QTemporaryDir dir;
    TestWindow w;
    QVERIFY(Show(w));
    w.platform.profileAnswers = {"grbl"};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    const std::string square = DxfText()
                                   .Section("ENTITIES")
                                   .Line("1", "0", "0", "10", "0")
                                   .Line("1", "10", "0", "10", "10")
                                   .Line("1", "10", "10", "0", "10")
                                   .Line("1", "0", "10", "0", "0")
                                   .EndSec()
                                   .Eof();
    w.list->OpenFile(WriteFile(dir, "square.dxf", square));
    QVERIFY(w.Idle());
    LayersPanel* layers = w.frame->layers();
    QCOMPARE(layers->kerfBox()->value(), 0.0);
    QCOMPARE(layers->directionBox()->currentText(), QStringLiteral("as-drawn"));
    QAbstractItemModel* model = w.frame->gcode()->lines()->model();
    const auto program = [model] {
      QStringList lines;
      for (int row = 0; row < model->rowCount(); ++row) lines << model->index(row, 0).data().toString();
      return lines;
    };
    const QStringList start{"G21", "G17 G90 G94", "M3 S1000"};
    const QStringList end{"M5", "M2"};
    const QStringList drawn{"G1 X10 Y0 F1000", "G1 X10 Y10", "G1 X0 Y10", "G1 X0 Y0"};
    QCOMPARE(program(), start + drawn + end);

    layers->EditCut(0.0, Direction::Cw);
    QVERIFY(w.Idle());
    QCOMPARE(program(), start + QStringList({"G1 X0 Y10 F1000", "G1 X10 Y10", "G1 X10 Y0", "G1 X0 Y0"}) + end);
    QCOMPARE(layers->directionBox()->currentText(), QStringLiteral("cw"));

    layers->EditCut(0.0, Direction::AsDrawn);
    QVERIFY(w.Idle());
    layers->Edit(1, LayerRule(LayerUse::Cut, 1000, std::nullopt, 2));
    QVERIFY(w.Idle());
    QCOMPARE(program(), start + drawn + QStringList({"G1 X10 Y0", "G1 X10 Y10", "G1 X0 Y10", "G1 X0 Y0"}) + end);

    layers->Edit(1, LayerRule(LayerUse::Cut, 1000));
    QVERIFY(w.Idle());
    layers->EditCut(2.0, Direction::AsDrawn);
    QVERIFY(w.Idle());
    QCOMPARE(program(), QStringList({"G21", "G17 G90 G94", "G0 X0 Y-1", "M3 S1000", "G1 X10 Y-1 F1000",
                                     "G3 X11 Y0 I0 J1", "G1 X11 Y10", "G3 X10 Y11 I-1 J0", "G1 X0 Y11",
                                     "G3 X-1 Y10 I0 J-1", "G1 X-1 Y0", "G3 X0 Y-1 I1 J0"}) +
                            end);
    QCOMPARE(layers->kerfBox()->value(), 2.0);
    QCOMPARE(w.list->profile().kerf, 2.0);
  }

  // The workbench at 1280 x 800: the plate under grbl with lead-ins and
  // tabs set in the layers panel, the G-code beside the picture and the
  // layers under it. The window keeps the size asked for. With
  // DXFCUT_SCREENSHOT_DIR set the picture goes there (the README's).
  void workbenchScreenshot() {
    TestWindow w;
    w.frame->resize(1280, 800);
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    w.platform.profileAnswers = {"grbl"};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    w.list->OpenFile(EXAMPLES_DIR "/plate.dxf");
    QVERIFY(w.Idle());
    QVERIFY(QTest::qWaitFor([&w] { return w.frame->gcode()->isVisible(); }));
    w.frame->splitDockWidget(w.frame->gcodeDock(), w.frame->layersDock(), Qt::Vertical);
    w.frame->layersDock()->show();
    LayersPanel* layers = w.frame->layers();
    qobject_cast<QDoubleSpinBox*>(layers->cutField("cut.lead_in"))->setValue(3.0);
    qobject_cast<QSpinBox*>(layers->cutField("cut.tabs"))->setValue(4);
    QMetaObject::invokeMethod(layers->cutField("cut.tabs"), "editingFinished");
    QVERIFY(w.Idle());
    QCOMPARE(w.list->profile().leadIn, 3.0);
    QCOMPARE(w.list->profile().tabs, 4);
    GcodePane* pane = w.frame->gcode();
    pane->SelectLine(pane->LineOfPath(pane->slider()->maximum() / 3));
    // As the operator would drag the panels' edges: the log narrower, the settings in full.
    w.frame->resizeDocks({w.frame->drawingDock(), w.frame->gcodeDock()}, {400, 520}, Qt::Horizontal);
    w.frame->resizeDocks({w.frame->gcodeDock(), w.frame->layersDock()}, {260, 480}, Qt::Vertical);
    QCoreApplication::processEvents();
    QCOMPARE(w.frame->size(), QSize(1280, 800));
    const QList<QWidget*> shown{w.list->LogList, w.frame->drawing()->view(), pane, layers->table(),
                                layers->cutField("cut.lead_in")};
    for (QWidget* widget : shown) QVERIFY2(widget->isVisible(), widget->metaObject()->className());
    const QByteArray asked = qgetenv("DXFCUT_SCREENSHOT_DIR");
    const QString dir = asked.isEmpty() ? QStringLiteral(GUI_TEST_OUT_DIR) : QString::fromLocal8Bit(asked);
    const QString path = dir + QStringLiteral("/window-workbench.png");
    QVERIFY(w.frame->grab().save(path, "PNG"));
    qInfo("window picture: %s", qPrintable(path));
  }

  // A tool that moves in Z is offered its depth of each pass and its tabs'
  // top; a depth typed in cuts a 10 mm square in two passes, 0.5 mm and
  // then at cut_z, the tool going down at the start of each.
  void zSettingsForAToolThatMovesInZ() {
    QTemporaryDir dir;
    TestWindow w;
    QVERIFY(Show(w));
    const std::string zTool = WriteFile(dir, "router.toml",
                                        "base = \"grbl\"\n[tool]\nmode = \"z\"\nsafe_z = 5.0\ncut_z = -1.0\n"
                                        "plunge_feed = 100.0\n");
    QVERIFY(w.list->SwitchProfile(zTool));
    const std::string square = DxfText()
                                   .Section("ENTITIES")
                                   .Line("1", "0", "0", "10", "0")
                                   .Line("1", "10", "0", "10", "10")
                                   .Line("1", "10", "10", "0", "10")
                                   .Line("1", "0", "10", "0", "0")
                                   .EndSec()
                                   .Eof();
    w.list->OpenFile(WriteFile(dir, "square.dxf", square));
    QVERIFY(w.Idle());
    LayersPanel* layers = w.frame->layers();
    QVERIFY(!layers->cutField("cut.tab_z")->isHidden());
    auto* depth = qobject_cast<QDoubleSpinBox*>(layers->cutField("tool.depth_per_pass"));
    QVERIFY(depth != nullptr && !depth->isHidden());
    depth->selectAll();
    QTest::keyClicks(depth, QStringLiteral("0.5"));
    QTest::keyClick(depth, Qt::Key_Return);
    QVERIFY(w.Idle());
    QAbstractItemModel* model = w.frame->gcode()->lines()->model();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) shown << model->index(row, 0).data().toString();
    const QStringList pass{"G1 X10 Y0 F1000", "G1 X10 Y10", "G1 X0 Y10", "G1 X0 Y0"};
    QCOMPARE(shown, QStringList({"G21", "G17 G90 G94", "G0 Z5", "M3 S1000", "G1 Z-0.5 F100"}) + pass +
                        QStringList({"G1 Z-1 F100"}) + pass + QStringList({"G0 Z5", "M5", "M2"}));
    QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: router.toml (edited)"));
    // Back to the value of the file: no longer edited.
    depth->selectAll();
    QTest::keyClicks(depth, QStringLiteral("0"));
    QTest::keyClick(depth, Qt::Key_Return);
    QVERIFY(w.Idle());
    QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: router.toml"));
  }

  // In a narrow dock the cut settings stand one a row, each box whole in
  // the width the panel has; in a wide one two a row; in the narrowest each
  // label over its box.
  void cutSettingsFitTheWidth() {
    QScrollArea area;
    auto* panel = new LayersPanel;
    area.setWidget(panel);
    area.setWidgetResizable(true);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    struct Case {
      int width;
      int columns;
    };
    for (const Case c : {Case{300, 1}, Case{1000, 2}, Case{160, 0}, Case{320, 1}}) {
      area.resize(c.width, 900);
      QCoreApplication::processEvents();
      QVERIFY2(panel->cutColumns() == c.columns, qPrintable(QString::number(c.width)));
      for (const char* key : {"cut.kerf", "cut.compensation", "path.direction", "cut.small_hole_feed"}) {
        QWidget* field = panel->cutField(key);
        const QRect shown(field->mapTo(area.viewport(), QPoint(0, 0)), field->size());
        // Whole across: the panel may scroll down, never sideways.
        QVERIFY2(shown.left() >= 0 && shown.right() < area.viewport()->width(), key);
      }
    }
  }

  // Lead-ins and tabs typed into the panel's boxes convert a 40 mm square
  // again under grbl: an arc of 2 mm onto its corner from outside, and two
  // tabs of 5 mm half way round each other, the tool off over each. Save
  // writes that program, as the command line's --set does; a value the
  // profile reader refuses leaves the profile as it was and says why in the
  // reader's words; the profile saved by name reads back with the settings.
  void leadsAndTabsTypedConvertAgainAndSave() {
    QTemporaryDir dir;
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const auto restore = qScopeGuard([&oldConfig] {
      if (oldConfig.isEmpty()) {
        qunsetenv("XDG_CONFIG_HOME");
      } else {
        qputenv("XDG_CONFIG_HOME", oldConfig);
      }
    });
    TestWindow w;
    QVERIFY(Show(w));
    w.platform.profileAnswers = {"grbl"};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    const std::string square = DxfText()
                                   .Section("ENTITIES")
                                   .Line("1", "0", "0", "40", "0")
                                   .Line("1", "40", "0", "40", "40")
                                   .Line("1", "40", "40", "0", "40")
                                   .Line("1", "0", "40", "0", "0")
                                   .EndSec()
                                   .Eof();
    const std::string drawing = WriteFile(dir, "square.dxf", square);
    w.list->OpenFile(drawing);
    QVERIFY(w.Idle());
    LayersPanel* layers = w.frame->layers();
    auto* leadIn = qobject_cast<QDoubleSpinBox*>(layers->cutField("cut.lead_in"));
    auto* tabs = qobject_cast<QSpinBox*>(layers->cutField("cut.tabs"));
    QVERIFY(leadIn != nullptr && tabs != nullptr);
    QCOMPARE(leadIn->value(), 0.0);
    QCOMPARE(tabs->value(), 0);
    // grbl's tool does not move in Z: its Z settings are not offered.
    QVERIFY(layers->cutField("cut.tab_z")->isHidden());
    QVERIFY(layers->cutField("tool.depth_per_pass")->isHidden());
    QVERIFY(!layers->cutField("cut.tab_width")->isHidden());
    QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: grbl"));

    const auto type = [](QAbstractSpinBox* box, const char* text) {
      box->selectAll();
      QTest::keyClicks(box, QString::fromLatin1(text));
      QTest::keyClick(box, Qt::Key_Return);
    };
    type(leadIn, "2");
    QVERIFY(w.Idle());
    type(tabs, "2");
    QVERIFY(w.Idle());
    const QStringList expected{"G21", "G17 G90 G94", "G0 X-2 Y-2", "M3 S1000", "G2 X0 Y0 I2 J0 F1000",
                               "G1 X35 Y0", "M5", "G0 X40 Y0", "M3 S1000", "G1 X40 Y40", "G1 X5 Y40", "M5",
                               "G0 X0 Y40", "M3 S1000", "G1 X0 Y0", "M5", "M2"};
    QAbstractItemModel* model = w.frame->gcode()->lines()->model();
    const auto program = [model] {
      QStringList lines;
      for (int row = 0; row < model->rowCount(); ++row) lines << model->index(row, 0).data().toString();
      return lines;
    };
    QCOMPARE(program(), expected);
    QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: grbl (edited)"));
    w.list->CmSave();
    QVERIFY(w.Idle());
    const auto bytesOf = [](const std::string& path) {
      std::ifstream file(path, std::ios::binary);
      std::stringstream bytes;
      bytes << file.rdbuf();
      return bytes.str();
    };
    const std::string saved = bytesOf(EncodePath(dir.path()) + "/square.nc");
    QCOMPARE(QString::fromStdString(saved), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    cli.start(QStringLiteral(DXFCUT_CLI),
              {QStringLiteral("--profile"), QStringLiteral("grbl"), QStringLiteral("--set"), QStringLiteral("cut.lead_in=2"),
               QStringLiteral("--set"), QStringLiteral("cut.tabs=2"), QStringLiteral("--quiet"), QStringLiteral("-o"),
               QStringLiteral("cli.nc"), QString::fromStdString(drawing)});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(bytesOf(EncodePath(dir.path()) + "/cli.nc"), saved);

    struct Refused {
      const char* key;
      const char* typed;
      QString why;
    };
    const Refused refusals[] = {
        {"cut.lead_in", "-1", QStringLiteral("[cut] lead_in must be a number from 0 to 1000 (mm), not -1")},
        {"cut.tabs", "101", QStringLiteral("[cut] tabs must be an integer from 0 to 100, not 101")},
        // A rule over two keys, which only the reader knows.
        {"cut.compensation", "controller",
         QStringLiteral("[cut] compensation = \"controller\" needs a controller that offsets the tool itself "
                        "([output] cutter_compensation = true); this one does not")},
    };
    const Profile edited = w.list->profile();
    for (const Refused& r : refusals) {
      QWidget* field = layers->cutField(r.key);
      if (auto* choice = qobject_cast<QComboBox*>(field)) {
        choice->setCurrentText(QString::fromLatin1(r.typed));
      } else {
        type(qobject_cast<QAbstractSpinBox*>(field), r.typed);
      }
      QVERIFY2(!w.list->Busy(), r.key);
      QVERIFY2(layers->cutMessage()->text() == r.why, qPrintable(r.key + (": " + layers->cutMessage()->text())));
      QVERIFY2(!layers->cutMessage()->isHidden(), r.key);
      QVERIFY2(layers->profile() == edited, r.key);
      QVERIFY2(w.list->profile() == edited, r.key);
    }
    // The boxes show the profile in force again, and the message goes with the next edit taken.
    QCOMPARE(leadIn->value(), 2.0);
    QCOMPARE(tabs->value(), 2);
    QCOMPARE(qobject_cast<QComboBox*>(layers->cutField("cut.compensation"))->currentText(), QStringLiteral("offset"));
    type(qobject_cast<QAbstractSpinBox*>(layers->cutField("cut.tab_width")), "6");
    QVERIFY(w.Idle());
    QVERIFY(layers->cutMessage()->isHidden());
    QCOMPARE(w.list->profile().tabWidth, 6.0);

    std::string why;
    const std::optional<std::string> path = layers->SaveProfileAs("leads", &why);
    QVERIFY2(path.has_value(), why.c_str());
    const std::string text = bytesOf(*path);
    for (const char* line : {"\nlead_in = 2.0\n", "\ntabs = 2\n", "\ntab_width = 6.0\n"}) {
      QVERIFY2(text.find(line) != std::string::npos, line);
    }
    w.platform.profileAnswers = {"leads"};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    QVERIFY(w.Idle());
    QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: leads"));
    QCOMPARE(w.list->profile().leadIn, 2.0);
    QCOMPARE(w.list->profile().tabs, 2);
    QCOMPARE(w.list->profile().tabWidth, 6.0);
    QCOMPARE(leadIn->value(), 2.0);
    QCOMPARE(tabs->value(), 2);
  }

 private:
  [[nodiscard]] static bool Show(TestWindow& w) {
    w.frame->resize(1300, 700);
    w.frame->show();
    return QTest::qWaitForWindowExposed(w.frame.get());
  }

  std::unique_ptr<ScratchSettings> settings_;
};

QTEST_MAIN(PanesTest)
#include "panes_test.moc"
