// SPDX-License-Identifier: MIT
// The picture beside the dialog, checked by its pixels: what an Open draws,
// the selection between log and picture both ways, the problem list, zoom,
// pan and fit. The example drawings' geometry is known from their makers.
#include "gui/drawing_view.h"

#include <QDockWidget>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QtTest>
#include <functional>

#include "gui/command_ids.h"
#include "gui/text_codec.h"
#include "gui_support.h"
#include "support/dxf_text.h"

using namespace dxfcut;
using namespace dxfcut::test;

namespace {

// The bundled grbl profile's one feed takes the palette's first colour.
constexpr std::uint32_t kGrblCut = 0x1f3a93;
constexpr std::uint32_t kProblemRed = 0xe00000;
constexpr std::uint32_t kWhite = 0xffffff;

// What a tooltip shows of its text: Qt lays out anything that looks like
// HTML as rich text.
QString ShownTip(const QString& tip) {
  return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

std::string Example(const char* name) { return std::string(EXAMPLES_DIR) + "/" + name; }

bool Near(QRgb pixel, std::uint32_t rgb, int tolerance) {
  return std::abs(qRed(pixel) - static_cast<int>(rgb >> 16 & 0xff)) <= tolerance &&
         std::abs(qGreen(pixel) - static_cast<int>(rgb >> 8 & 0xff)) <= tolerance &&
         std::abs(qBlue(pixel) - static_cast<int>(rgb & 0xff)) <= tolerance;
}

// The pixel is the colour laid at least half over white, as an antialiased
// thin line leaves it.
bool Inked(QRgb pixel, std::uint32_t rgb) {
  const int colour[] = {static_cast<int>(rgb >> 16 & 0xff), static_cast<int>(rgb >> 8 & 0xff),
                        static_cast<int>(rgb & 0xff)};
  const int seen[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
  double cover = 0.0;
  int counted = 0;
  for (int c = 0; c < 3; ++c) {
    if (255 - colour[c] < 48) continue;
    cover += static_cast<double>(255 - seen[c]) / (255 - colour[c]);
    ++counted;
  }
  if (counted == 0) return false;
  cover /= counted;
  if (cover < 0.45) return false;
  for (int c = 0; c < 3; ++c) {
    if (std::abs(cover * colour[c] + (1.0 - cover) * 255 - seen[c]) > 24) return false;
  }
  return true;
}

// Some pixel within radius of at (a square) has the colour (tolerance < 0:
// inked over white).
bool Shows(const QImage& image, QPointF at, std::uint32_t rgb, int radius = 2, int tolerance = -1) {
  const int cx = static_cast<int>(std::lround(at.x()));
  const int cy = static_cast<int>(std::lround(at.y()));
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (!image.valid(x, y)) continue;
      const QRgb pixel = image.pixel(x, y);
      if (tolerance < 0 ? Inked(pixel, rgb) : Near(pixel, rgb, tolerance)) return true;
    }
  }
  return false;
}

// Every pixel within radius of at has the colour.
bool AllOf(const QImage& image, QPointF at, std::uint32_t rgb, int radius) {
  const int cx = static_cast<int>(std::lround(at.x()));
  const int cy = static_cast<int>(std::lround(at.y()));
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (!image.valid(x, y) || !Near(image.pixel(x, y), rgb, 8)) return false;
    }
  }
  return true;
}

QImage Grab(DrawingView* view) { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }

int RowStartingWith(const TestWindow& w, const QString& start) {
  const QStringList lines = w.LogLines();
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
    if (lines[i].startsWith(start)) return i;
  }
  return -1;
}

void SelectRow(TestWindow& w, int row) {
  LogView* list = w.list->LogList;
  list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

void Click(DrawingView* view, QPointF at) { QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at.toPoint()); }

void Wheel(DrawingView* view, QPointF at, int delta) {
  QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view, &wheel);
}

}  // namespace

class DrawingViewTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { settings_ = std::make_unique<ScratchSettings>(); }
  void cleanup() { settings_.reset(); }

  // The plate under grbl: a conversion with errors, drawn all the same.
  void openDrawsProgramAndProblems() {
    TestWindow w;
    QVERIFY(Show(w));
    QVERIFY(!w.frame->drawingDock()->isVisible());
    const QList<QWidget*> controls{w.list->LogList, w.list->openButton, w.list->saveButton, w.list->logLabel};
    QList<QRect> before;
    for (QWidget* c : controls) before << c->geometry();
    QVERIFY(OpenPlate(w));
    QVERIFY(w.frame->drawingDock()->isVisible());
    // The dialog goes back to its own width, its controls where they were from
    // the top left; the dock takes the rest.
    QTRY_COMPARE(w.list->width(), w.list->sizeHint().width());
    for (QWidget* c : QList<QWidget*>{w.list->LogList, w.list->openButton, w.list->logLabel}) {
      QCOMPARE(c->geometry().topLeft(), before[controls.indexOf(c)].topLeft());
    }
    QCOMPARE(w.list->saveButton->geometry().top(), before[2].top());
    QVERIFY(w.list->rect().contains(w.list->saveButton->geometry()));
    QVERIFY(w.frame->drawingDock()->geometry().left() >= w.list->geometry().right());
    // Closed, it comes back from the frame's popup (a right click on the menu bar).
    const std::unique_ptr<QMenu> popup(w.frame->createPopupMenu());
    QVERIFY(popup != nullptr && popup->actions().contains(w.frame->drawingDock()->toggleViewAction()));
    QVERIFY(w.list->width() >= w.list->sizeHint().width());

    DrawingView* view = w.frame->drawing()->view();
    const QImage image = Grab(view);
    // The outline (120 x 80, corner radius 8, the upper right corner at 60
    // degrees: 116/78.93), the slot's long side, a hole (r 3.25 at 10/10).
    for (const PathPoint at :
         {PathPoint{40, 0}, PathPoint{120, 40}, PathPoint{116, 78.928}, PathPoint{50, 45}, PathPoint{13.25, 10}}) {
      QVERIFY2(Shows(image, view->ToScreen(at), kGrblCut), qPrintable(QString("%1/%2").arg(at.x).arg(at.y)));
    }
    // Inside the plate where nothing is cut (the corner arc bent the other way
    // would pass 116/65.07), and outside it, clear of the edge and the lead-in.
    for (const PathPoint at : {PathPoint{30, 55}, PathPoint{60, 40}, PathPoint{116, 65.072}, PathPoint{-3, -3}}) {
      QVERIFY2(AllOf(image, view->ToScreen(at), kWhite, 3), qPrintable(QString("%1/%2").arg(at.x).arg(at.y)));
    }
    // The missing logo's INSERT at 60/20: a red ring, its place itself left clear.
    const QPointF logo = view->ToScreen({60, 20});
    QVERIFY(Shows(image, logo, kProblemRed, 11, 30));
    QVERIFY(!Shows(image, logo, kProblemRed, 1, 30));
    QVERIFY(!Shows(image, view->ToScreen({30, 55}), kProblemRed, 11, 30));

    // Its message as the tooltip there.
    QHelpEvent help(QEvent::ToolTip, logo.toPoint() + QPoint(4, 0), view->mapToGlobal(logo.toPoint()));
    QCoreApplication::sendEvent(view, &help);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("**ERROR** Block not found: MISSING_LOGO"));
    QToolTip::hideText();
  }

  // A kerf's cut 1 mm outside a drawn 20 mm square: the drawn line in a thin
  // pen beside the cut; a picture without it leaves that line blank.
  void drawnLineBesideAKerfsCut() {
    TestWindow w;
    QVERIFY(Show(w));
    QVERIFY(OpenPlate(w));
    DrawingView* view = w.frame->drawing()->view();
    std::vector<NumberedMove> moves;
    const MovePoint corners[] = {{-1, -1}, {21, -1}, {21, 21}, {-1, 21}, {-1, -1}};
    for (std::size_t i = 1; i < std::size(corners); ++i) {
      Move move;
      move.from = corners[i - 1];
      move.to = corners[i];
      move.feed = 1000;
      moves.push_back({move, static_cast<std::int64_t>(i + 1)});
    }
    const std::vector<std::vector<geom::Segment>> drawn = {
        {geom::LineSegment({0, 0}, {20, 0}), geom::LineSegment({20, 0}, {20, 20}), geom::LineSegment({20, 20}, {0, 20}),
         geom::LineSegment({0, 20}, {0, 0})}};
    const auto dark = [](const QImage& image, QPointF at) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const QPoint p(static_cast<int>(std::lround(at.x())) + dx, static_cast<int>(std::lround(at.y())) + dy);
          if (image.valid(p) && qGray(image.pixel(p)) < 200) return true;
        }
      }
      return false;
    };
    for (const bool withDrawn : {true, false}) {
      auto picture = std::make_shared<ConversionPicture>();
      picture->picture = withDrawn ? DrawPicture(moves, {}, {}, drawn) : DrawPicture(moves, {});
      view->SetPicture(picture);
      const QImage image = Grab(view);
      QVERIFY(Shows(image, view->ToScreen({10, -1}), kGrblCut));
      for (const PathPoint at : {PathPoint{10, 0}, PathPoint{20, 10}, PathPoint{0, 10}}) {
        QVERIFY2(dark(image, view->ToScreen(at)) == withDrawn,
                 qPrintable(QString("%1/%2 %3").arg(at.x).arg(at.y).arg(withDrawn)));
      }
      // Between the drawn line and the cut: nothing.
      QVERIFY(AllOf(image, view->ToScreen({10, -0.5}), kWhite, 1));
    }
  }

  // A log line lights up its moves; a move selects its line.
  void selectionBothWays() {
    TestWindow w;
    QVERIFY(Show(w));
    QVERIFY(OpenPlate(w));
    DrawingView* view = w.frame->drawing()->view();
    const int outline = RowStartingWith(w, "Contour 6: 8 pieces, closed, from 112.0/0.0");
    const int slot = RowStartingWith(w, "Contour 2: 4 pieces, closed, inside, from 40.0/35.0");
    QVERIFY(outline >= 0 && slot >= 0);

    QVERIFY(!Shows(Grab(view), view->ToScreen({40, 0}), kSelectionColour, 4, 12));
    SelectRow(w, outline);
    QImage image = Grab(view);
    for (const PathPoint at : {PathPoint{40, 0}, PathPoint{0, 40}, PathPoint{60, 80}})
      QVERIFY(Shows(image, view->ToScreen(at), kSelectionColour, 4, 12));
    // The slot and the holes are other contours.
    QVERIFY(!Shows(image, view->ToScreen({50, 45}), kSelectionColour, 4, 12));
    QVERIFY(!Shows(image, view->ToScreen({13.25, 10}), kSelectionColour, 4, 12));
    // A line about no entity lights nothing.
    SelectRow(w, RowStartingWith(w, "Contours:"));
    QVERIFY(!Shows(Grab(view), view->ToScreen({40, 0}), kSelectionColour, 4, 12));

    struct ClickCase {
      PathPoint at;
      int row;
    };
    const ClickCase clicks[] = {{{50, 35}, slot}, {{120, 30}, outline}, {{85, 40}, slot}};
    for (const ClickCase& c : clicks) {
      w.list->LogList->clearSelection();
      Click(view, view->ToScreen(c.at));
      QCOMPARE(w.list->LogList->currentRow(), c.row);
      QCOMPARE(w.list->LogList->selectionModel()->selectedRows().size(), 1);
      QVERIFY(Shows(Grab(view), view->ToScreen(c.at), kSelectionColour, 4, 12));
    }
    // Away from every move the selection stays.
    Click(view, view->ToScreen({30, 55}));
    QCOMPARE(w.list->LogList->currentRow(), slot);
  }

  // The classic listing names each entity, and an INSERT for its block's moves.
  void classicListingSelects() {
    TestWindow w;
    QVERIFY(Show(w));
    w.list->OpenFile(Example("bracket.dxf"));
    QVERIFY(w.Idle());
    DrawingView* view = w.frame->drawing()->view();
    const int insert = RowStartingWith(w, "INSERT 38/76 to 13/89");
    QVERIFY(insert >= 0);
    // The block's arc, a true one: its top is at 25.4/101.6.
    const PathPoint top{25.4, 101.6};
    const QImage before = Grab(view);
    QVERIFY(!Shows(before, view->ToScreen(top), kSelectionColour, 4, 12));
    QVERIFY(!AllOf(before, view->ToScreen(top), kWhite, 1));
    // Where it would pass turned the other way.
    QVERIFY(AllOf(before, view->ToScreen({25.4, 76.2}), kWhite, 3));
    SelectRow(w, insert);
    const QImage image = Grab(view);
    QVERIFY(Shows(image, view->ToScreen(top), kSelectionColour, 4, 12));
    QVERIFY(!Shows(image, view->ToScreen({50.8, 12.7}), kSelectionColour, 4, 12));

    Click(view, view->ToScreen({50.8, 12.7}));
    QCOMPARE(w.list->LogList->text(w.list->LogList->currentRow()), QStringLiteral("LINE 13/13 to 89/13"));
    Click(view, view->ToScreen({101.6, 30}));
    QCOMPARE(w.list->LogList->text(w.list->LogList->currentRow()), QStringLiteral("POLYLINE 102/25 to 38/76"));
  }

  // A long listing scrolls to the line of the move clicked.
  void clickScrollsTheLogToItsLine() {
    QTemporaryDir dir;
    TestWindow w;
    QVERIFY(Show(w));
    w.list->OpenFile(WriteFile(dir, "chain.dxf", ChainDxf(300)));
    QVERIFY(w.Idle());
    QVERIFY(QTest::qWaitFor([&w] { return w.frame->drawing()->view()->isVisible(); }));
    LogView* list = w.list->LogList;
    const int first = RowStartingWith(w, "LINE 0/0 to 25/0");
    QVERIFY(first >= 0);
    const auto shown = [list](int row) {
      return list->viewport()->rect().intersects(list->visualRect(list->model()->index(row, 0)));
    };
    QVERIFY(!shown(first));
    DrawingView* view = w.frame->drawing()->view();
    Click(view, view->ToScreen({12.7, 0}));
    QCOMPARE(list->currentRow(), first);
    QVERIFY(shown(first));
  }

  // A runaway program: its problems alone, listed, the line still found.
  void overTheMoveLimitListsTheProblemsAlone() {
    QTemporaryDir dir;
    TestWindow w;
    QVERIFY(Show(w));
    w.list->commands().converter().SetMaxMoves(20);
    w.list->OpenFile(WriteFile(dir, "chain.dxf", ChainDxf(50)));
    QVERIFY(w.Idle());
    QVERIFY(QTest::qWaitFor([&w] { return w.frame->drawing()->view()->isVisible(); }));
    const ConversionPicture* picture = w.frame->drawing()->view()->picture();
    QVERIFY(picture != nullptr);
    QVERIFY(picture->picture.paths.empty());
    QListWidget* problems = w.frame->drawing()->problemList();
    QCOMPARE(problems->count(), 1);
    QVERIFY(problems->item(0)->text().contains(QStringLiteral("move lines, more than the limit of 20")));
    QTest::mouseClick(problems->viewport(), Qt::LeftButton, Qt::NoModifier,
                      problems->visualItemRect(problems->item(0)).center());
    QVERIFY(w.list->LogList->text(w.list->LogList->currentRow())
                .startsWith(QStringLiteral("**ERROR** The program would have")));
  }

  void problemListGoesToProblem() {
    TestWindow w;
    QVERIFY(Show(w));
    QVERIFY(OpenPlate(w));
    DrawingView* view = w.frame->drawing()->view();
    QListWidget* problems = w.frame->drawing()->problemList();
    QVERIFY(problems->isVisible());
    QListWidgetItem* logo = nullptr;
    for (int i = 0; i < problems->count(); ++i) {
      if (problems->item(i)->text().endsWith(QStringLiteral("Block not found: MISSING_LOGO"))) logo = problems->item(i);
    }
    QVERIFY(logo != nullptr);
    const double fitted = view->scale();
    QTest::mouseClick(problems->viewport(), Qt::LeftButton, Qt::NoModifier, problems->visualItemRect(logo).center());
    QVERIFY(view->scale() > fitted);
    const QPointF place = view->ToScreen({60, 20});
    QVERIFY(std::abs(place.x() - 0.5 * view->width()) < 1.0 && std::abs(place.y() - 0.5 * view->height()) < 1.0);
    QVERIFY(Shows(Grab(view), place, kProblemRed, 11, 30));
    QCOMPARE(w.list->LogList->text(w.list->LogList->currentRow()),
             QStringLiteral("**ERROR** Block not found: MISSING_LOGO"));
  }

  // The view shows when it has the keyboard, and only then: a frame in
  // the highlight colour along its edges, drawn over the picture.
  void focusFrame() {
    TestWindow w;
    QVERIFY(Show(w));
    QVERIFY(OpenPlate(w));
    w.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.frame.get()));
    DrawingView* view = w.frame->drawing()->view();
    const QColor highlight = view->palette().color(QPalette::Highlight);
    const auto framed = [view, highlight] {
      const QImage image = Grab(view);
      const int wide = image.width();
      const int high = image.height();
      for (const QPoint at : {QPoint(0, high / 2), QPoint(1, high / 3), QPoint(wide - 1, high / 2), QPoint(wide / 2, 0), QPoint(wide / 3, high - 2)}) {
        if (image.pixelColor(at) != highlight) return false;
      }
      return true;
    };
    w.list->LogList->setFocus();
    QTRY_VERIFY(!view->hasFocus());
    QVERIFY(!framed());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_VERIFY(view->hasFocus());
    QVERIFY(framed());
    // Inside the frame the picture is as before: the white of the drawing's ground.
    QCOMPARE(Grab(view).pixelColor(3, view->height() / 2), QColor(Qt::white));
    w.list->LogList->setFocus();
    QTRY_VERIFY(!view->hasFocus());
    QVERIFY(!framed());
  }

  void wheelPanAndFit() {
    TestWindow w;
    QVERIFY(Show(w));
    QVERIFY(OpenPlate(w));
    DrawingView* view = w.frame->drawing()->view();
    const double fitted = view->scale();

    // The drawing point under the pointer stays under it, zooming in and out.
    const QPointF pointer = view->ToScreen({40, 0});
    for (const int delta : {120, 240, -120}) {
      const double scale = view->scale();
      Wheel(view, pointer, delta);
      QVERIFY(std::abs(view->scale() - scale * std::pow(1.2, delta / 120.0)) < 1e-9 * scale);
      const PathPoint under = view->ToDrawing(pointer);
      QVERIFY(std::abs(under.x - 40) < 1e-9 && std::abs(under.y) < 1e-9);
      QVERIFY(Shows(Grab(view), pointer, kGrblCut));
    }
    QVERIFY(view->scale() > 1.4 * fitted);

    // A drag moves the drawing with the pointer.
    const QPointF before = view->ToScreen({40, 0});
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(view, QPoint(110, 105));
    QTest::mouseMove(view, QPoint(130, 120));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(130, 120));
    const QPointF after = view->ToScreen({40, 0});
    QCOMPARE(after - before, QPointF(30, 20));
    QVERIFY(Shows(Grab(view), after, kGrblCut));
    QVERIFY(!Shows(Grab(view), before, kGrblCut));

    // Zoomed well in, then fitted by key and by double-click: the whole part in view.
    for (const std::function<void()>& fit : std::vector<std::function<void()>>{
             [view] { QTest::keyClick(view, Qt::Key_F); }, [view] { QTest::keyClick(view, Qt::Key_Home); },
             [view] { QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50)); }}) {
      for (int i = 0; i < 6; ++i) Wheel(view, view->ToScreen({60, 40}), 240);
      QVERIFY(!view->rect().contains(view->ToScreen({0, 0}).toPoint()));
      fit();
      QCOMPARE(view->scale(), fitted);
      const QImage image = Grab(view);
      for (const PathPoint at : {PathPoint{40, 0}, PathPoint{40, 80}, PathPoint{0, 40}, PathPoint{120, 40}}) {
        QVERIFY(view->rect().contains(view->ToScreen(at).toPoint()));
        QVERIFY(Shows(image, view->ToScreen(at), kGrblCut));
      }
    }
  }

  // The pointer over a problem while the next drawing opens: the tooltip of
  // the picture shown reads only what the GUI thread holds, never the
  // worker's file names (ThreadSanitizer caught it reading the Open's).
  void tooltipsWhileTheNextOpens() {
    QTemporaryDir dir;
    TestWindow w;
    QVERIFY(Show(w));
    QVERIFY(OpenPlate(w));
    DrawingView* view = w.frame->drawing()->view();
    const QPoint logo = view->ToScreen({60, 20}).toPoint() + QPoint(4, 0);
    const auto hover = [view, logo] {
      QHelpEvent help(QEvent::ToolTip, logo, view->mapToGlobal(logo));
      QCoreApplication::sendEvent(view, &help);
    };
    const QString message = QStringLiteral("**ERROR** Block not found: MISSING_LOGO");
    hover();
    QTRY_COMPARE(QToolTip::text(), message);

    const std::string chain = WriteFile(dir, "chain.dxf", ChainDxf(3000));
    w.list->OpenFile(chain);
    int hovers = 0;
    // The old picture goes once the Open reads past its dialog: until then
    // the tooltip is the old problem's, after it none.
    while (w.list->Busy()) {
      hover();
      ++hovers;
      const QString shown = QToolTip::text();
      QVERIFY2(shown.isEmpty() || shown == message, qPrintable(shown));
      QTest::qWait(2);
    }
    QVERIFY(hovers > 0);
    QToolTip::hideText();
    QCOMPARE(w.list->commands().lastOpen, OpenOutcome::Clean);
    // The chain's picture is in place, with no problem to show at the logo's place.
    QVERIFY(view->picture() != nullptr && view->picture()->picture.paths.size() > 0);
    QCOMPARE(w.frame->drawing()->problemList()->count(), 0);
  }

  // A cancelled Open leaves no drawing: the view shows none; a failed one
  // (no file) keeps the last.
  // Names in a drawing and in a path are text, never markup: a block named as
  // an image of 30000 pixels took the window to 7 GB when its marker's
  // tooltip was laid out as HTML.
  void drawingTextShownAsText() {
    QTemporaryDir dir;
    TestWindow w;
    QVERIFY(Show(w));
    const QString folder = dir.path() + QStringLiteral("/<b style=color:red>shop");
    QVERIFY(QDir().mkpath(folder));
    const std::string shop = EncodePath(folder) + "/shop.toml";
    QVERIFY(WriteFile(dir, QStringLiteral("<b style=color:red>shop/shop.toml"),
                      "[drawing]\nentities = \"all\"\n[path]\ncontours = true\n") == shop);
    w.platform.profileAnswers = {shop};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    QVERIFY(w.platform.screen.boxes.empty());
    QCOMPARE(ShownTip(w.list->profileLabel->toolTip()), DecodePath(shop));

    const std::string names[] = {"<img src=x width=30000 height=30000>", "<b style=color:red>BIG"};
    DxfText text;
    text.Section("ENTITIES").Line("1", "0", "0", "30", "0");
    text.Pairs({{0, "INSERT"}, {2, names[0]}, {10, "10"}, {20, "10"}});
    text.Pairs({{0, "INSERT"}, {2, names[1]}, {10, "20"}, {20, "10"}});
    w.list->OpenFile(WriteFile(dir, "names.dxf", text.EndSec().Eof()));
    QVERIFY(w.Idle());
    QVERIFY(QTest::qWaitFor([&w] { return w.frame->drawing()->view()->isVisible(); }));
    DrawingView* view = w.frame->drawing()->view();
    QListWidget* problems = w.frame->drawing()->problemList();
    // The drawing is in inches.
    const PathPoint places[] = {{254, 254}, {508, 254}};
    for (int i = 0; i < 2; ++i) {
      const QString message = QStringLiteral("**ERROR** Block not found: ") + QString::fromStdString(names[i]);
      bool listed = false;
      for (int row = 0; row < problems->count(); ++row) listed |= problems->item(row)->text().endsWith(message);
      QVERIFY2(listed, qPrintable(message));
      const QPoint at = view->ToScreen(places[i]).toPoint() + QPoint(4, 0);
      QHelpEvent help(QEvent::ToolTip, at, view->mapToGlobal(at));
      QCoreApplication::sendEvent(view, &help);
      QTRY_COMPARE(ShownTip(QToolTip::text()), message);
      QToolTip::hideText();
    }
  }

  void viewFollowsTheOpens() {
    TestWindow w;
    QVERIFY(Show(w));
    QVERIFY(OpenPlate(w));
    DrawingView* view = w.frame->drawing()->view();
    QVERIFY(view->picture() != nullptr);
    w.list->OpenFile(Example("no-such.dxf"));
    QVERIFY(w.Idle());
    QVERIFY(view->picture() != nullptr);
    const QPointF outline = view->ToScreen({40, 0});
    QVERIFY(Shows(Grab(view), outline, kGrblCut));

    w.list->commands().converter().SetProgress([](Phase, double) { return false; });
    w.list->OpenFile(Example("plate.dxf"));
    QVERIFY(w.Idle());
    QCOMPARE(w.LogLines().last(), QString::fromStdString("Cancelled: " + Example("plate.dxf")));
    QVERIFY(view->picture() == nullptr);
    QVERIFY(AllOf(Grab(view), outline, kWhite, 3));
  }

 private:
  [[nodiscard]] static bool Show(TestWindow& w) {
    w.frame->resize(1300, 700);
    w.frame->show();
    return QTest::qWaitForWindowExposed(w.frame.get());
  }

  [[nodiscard]] static bool OpenPlate(TestWindow& w) {
    w.platform.profileAnswers = {"grbl"};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    w.list->OpenFile(Example("plate.dxf"));
    if (!w.Idle() || w.list->commands().lastOpen != OpenOutcome::Errors) return false;
    // Settled at its size in the dock.
    return QTest::qWaitFor([&w] { return w.frame->drawing()->view()->isVisible(); });
  }

  std::unique_ptr<ScratchSettings> settings_;
};

QTEST_MAIN(DrawingViewTest)
#include "drawing_view_test.moc"
