// SPDX-License-Identifier: MIT
// Large drawings in a shown window: every line listed with the caret on the
// last, and a window that goes on painting while it converts. Runs offscreen
// and, in CI, under a real X server (Xvfb).
#include <QEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/commands.h"
#include "gui/text_codec.h"
#include "gui_support.h"
#include "support/dxf_text.h"

using namespace dxfcut;
using namespace dxfcut::test;

namespace {

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

class LineRecorder final : public Ui {
 public:
  void AddLogLine(const std::string& text) override { lines << DecodeWindows1252(text); }
  void MessageBox(const std::string&, const std::string&, unsigned) override {}
  QStringList lines;
};

// The screen lines the path core gives for path on this thread, in order.
QStringList CoreLines(const std::string& path) {
  NullLog log;
  ConversionState state;
  LineRecorder screen;
  Converter converter(state, screen, log);
  (void)converter.OpenDrawing(path);
  ResetDrawing(state);
  return screen.lines;
}

}  // namespace

class LiveTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { settings_ = std::make_unique<ScratchSettings>(); }
  void cleanup() { settings_.reset(); }

  void tenThousandEntitiesListCompletely() {
    QTemporaryDir dir;
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    const std::string path = WriteFile(dir, "chain.dxf", ChainDxf(10'000, "0"));
    w.platform.dialogs.openAnswers = {path};
    w.list->openButton->click();
    QVERIFY(w.Idle());

    LogView* list = w.list->LogList;
    // The count, the heading, one line per entity and the verdict.
    QCOMPARE(list->count(), 10'003);
    QCOMPARE(list->text(0), QStringLiteral("10000 Primary drawing objects in file."));
    QCOMPARE(list->text(1), QStringLiteral("Sorted cutting line follows:"));
    QCOMPARE(list->text(2), QStringLiteral("LINE 0/0 to 25/0"));
    QCOMPARE(list->text(10'001), QStringLiteral("LINE 253975/0 to 254000/0"));
    QCOMPARE(list->text(10'002), QStringLiteral("Cutting line complete, no errors."));
    // Nothing lost or reordered on the way from the worker.
    QCOMPARE(w.LogLines(), CoreLines(path));
    // The caret on the last line and in view, nothing selected.
    QCOMPARE(list->currentRow(), 10'002);
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
    const QModelIndex last = list->model()->index(10'002, 0);
    QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(last)));
    QVERIFY(!list->viewport()->rect().intersects(list->visualRect(list->model()->index(0, 0))));
  }

  void windowPaintsWhileItConverts() {
    QTemporaryDir dir;
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    // Large enough that its listing outlasts a few polls of the worker's
    // lines even now that a conversion writes its output buffered.
    w.platform.dialogs.openAnswers = {WriteFile(dir, "chain.dxf", ChainDxf(300'000, "0"))};
    PaintCounter listPaints(w.list->LogList->viewport());

    // A timer of the test's own, and what the window did while it fired.
    int ticksWhileBusy = 0;
    int paintsWhileBusy = 0;
    int paintsAtFirstTick = -1;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, [&] {
      if (!w.list->Busy()) return;
      ++ticksWhileBusy;
      if (paintsAtFirstTick < 0) paintsAtFirstTick = listPaints.paints;
      paintsWhileBusy = listPaints.paints - paintsAtFirstTick;
    });
    timer.start();
    w.list->openButton->click();
    QVERIFY(w.list->Busy());
    QVERIFY(w.Idle());
    timer.stop();

    qInfo("timer ticks while converting: %d, list paints: %d", ticksWhileBusy, paintsWhileBusy);
    QVERIFY(ticksWhileBusy >= 3);
    QVERIFY(paintsWhileBusy >= 1);
    QCOMPARE(w.LogLines().last(), QStringLiteral("Cutting line complete, no errors."));
    QCOMPARE(w.list->LogList->count(), 300'003);
  }

 private:
  std::unique_ptr<ScratchSettings> settings_;
};

QTEST_MAIN(LiveTest)
#include "live_test.moc"
