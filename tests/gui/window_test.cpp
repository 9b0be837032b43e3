// SPDX-License-Identifier: MIT
// The window over a scripted platform: menu, enabling, routing, layout and
// the on-screen log.
#include <QAbstractButton>
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/command_ids.h"
#include "gui/text_codec.h"
#include "gui_support.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

using namespace dxfcut;
using namespace dxfcut::test;

namespace {

// The items a popup would show.
QStringList MenuTexts(QMenu* menu) {
  // Hidden actions are skipped and a separator becomes "-", so comparing the result with an
  // expected list checks texts, order and grouping at once.
  QStringList texts;
  for (QAction* action : menu->actions()) {
    if (action->isVisible()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  return texts;
}

// The next widget in the focus chain that is not part of the given one.
QWidget* NextControl(QWidget* control) {
  // A list view has inner widgets, such as its viewport, that can stand in the focus chain too, so
  // descendants are stepped over. The chain is a ring: when nothing else is in it, the walk comes
  // back to the control and returns that.
  QWidget* next = control->nextInFocusChain();
  while (next != control && control->isAncestorOf(next)) next = next->nextInFocusChain();
  return next;
}

// Pixels of a dialog-unit value, rounded as Windows rounds.
int Pixels(int units, int base, int divisor) { return (2 * units * base + divisor) / (2 * divisor); }

}  // namespace

// Most tests follow one path: queue the answers of the dialogs, trigger a button or an action,
// wait for Idle, then read back the recorded boxes, dialog runs and log lines. The answers must be
// queued before the trigger, because the command takes them while it runs. Each test builds its
// own TestWindow, so no window state passes from one to the next.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function and again for each data row, so the settings and
  // the folder are new for the window that the body builds.
  void init() {
    settings_ = std::make_unique<ScratchSettings>();
    dir_ = std::make_unique<QTemporaryDir>();
  }
  void cleanup() {
    // The window of the test is a local of its body and is gone by now. The two fixtures go in the
    // reverse order of their making.
    dir_.reset();
    settings_.reset();
  }

  void title() {
    TestWindow w;
    QCOMPARE(w.frame->windowTitle(), QStringLiteral("DXF->G-Code"));
    // An icon gives a pixmap no larger than its image, so the exact 32 by 32 below also shows that
    // an image of at least that size is there.
    QVERIFY(!w.frame->windowIcon().isNull());
    QCOMPARE(w.frame->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
  }

  void menuTextsAndOrder() {
    TestWindow w;
    // The texts keep their ampersands, so a changed mnemonic letter fails the comparison just as a
    // changed word does.
    QStringList bar;
    for (QAction* action : w.frame->menuBar()->actions()) bar << action->text();
    QCOMPARE(bar, (QStringList{"&File", "&View", "&Help"}));
    QCOMPARE(MenuTexts(w.frame->fileMenu()),
             (QStringList{"&Open", "&Save", "Save &As", "Save a&nyway...", "&Run", "-", "&Profile...", "-", "E&xit"}));
    QCOMPARE(MenuTexts(w.frame->viewMenu()), (QStringList{"Drawing", "G-code", "Layers"}));
    QCOMPARE(MenuTexts(w.frame->helpMenu()), (QStringList{"&Help Topics", "&What's This?", "-", "&About"}));
    // Each item carries its command identifier, in menu order.
    QList<int> ids;
    for (QMenu* menu : {w.frame->fileMenu(), w.frame->helpMenu()})
      for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible()) ids << action->data().toInt();
    // Separators carry no identifier and are left out. The first seven numbers belong to the File
    // menu, Open to Exit, and the last three to Help. The numbers are written out rather than
    // named, so that renumbering a constant shows here.
    QCOMPARE(ids, (QList<int>{11843, 11842, 11844, 11849, 11847, 11848, 24310, 11846, 902, 11845}));
    // The standard keys.
    const auto keys = [&](int id) { return w.frame->Action(id)->shortcut().toString(QKeySequence::PortableText); };
    // The portable text form does not depend on the platform or the language, so "Ctrl+O" compares
    // equal wherever the test runs.
    QCOMPARE(keys(CM_FILEOPEN), QStringLiteral("Ctrl+O"));
    QCOMPARE(keys(CM_FILESAVE), QStringLiteral("Ctrl+S"));
    QCOMPARE(keys(CM_FILESAVEAS), QStringLiteral("Ctrl+Shift+S"));
    QCOMPARE(keys(CM_EXIT), QStringLiteral("Ctrl+Q"));
  }

  // Every state of the window, with what each offers: the Save button
  // always as File, Save.
  void enablingFollowsConversion() {
    TestWindow w;
    const auto enabled = [&](int id) { return w.frame->Action(id)->isEnabled(); };
    // QVERIFY2 returns from this lambda alone, so a failed state does not keep the later ones from
    // being checked; the state text tells which one failed. The two flags are separate because a
    // conversion with errors turns on Save anyway while Save stays off.
    const auto check = [&](const char* state, bool save, bool anyway) {
      w.PrepareMenu(w.frame->fileMenu());
      w.PrepareMenu(w.frame->helpMenu());
      QVERIFY2(enabled(CM_FILEOPEN), state);
      QVERIFY2(enabled(CM_EXIT), state);
      QVERIFY2(enabled(CM_HELPABOUT), state);
      QVERIFY2(enabled(CM_FILEPROFILE), state);
      QVERIFY2(!enabled(CM_FILERUN), state);
      QVERIFY2(!enabled(CM_HELPTOPICS), state);
      QVERIFY2(!enabled(CM_WHATSTHIS), state);
      QVERIFY2(w.list->openButton->isEnabled(), state);
      QVERIFY2(enabled(CM_FILESAVE) == save, state);
      QVERIFY2(enabled(CM_FILESAVEAS) == save, state);
      QVERIFY2(w.list->saveButton->isEnabled() == save, state);
      QVERIFY2(enabled(CM_FILESAVEANYWAY) == anyway, state);
    };
    check("at start", false, false);

    // An empty optional is the scripted form of a cancelled dialog.
    w.platform.dialogs.openAnswers = {std::nullopt};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    check("after a cancelled Open", false, false);

    // A conversion with errors offers Save anyway alone.
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "gap.dxf", GapDxf())};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    // The count is compared first because a failed QCOMPARE leaves the test, so the index below is
    // not used on an empty list.
    QCOMPARE(w.platform.screen.boxes.size(), std::size_t{1});
    QCOMPARE(w.platform.screen.boxes[0].caption, std::string("DXF Convert"));
    check("with errors", false, true);

    // Following the drawing with errors by a good one shows that the error state does not stick:
    // Save comes on and Save anyway goes off again. This Open goes through the menu action, the
    // earlier ones through the button.
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", LineDxf())};
    w.frame->Action(CM_FILEOPEN)->trigger();
    QVERIFY(w.Idle());
    QVERIFY(w.LogLines().contains("Cutting line complete, no errors."));
    check("converted", true, false);

    // A missing file leaves the drawing on screen as it was.
    w.list->OpenFile(EncodePath(dir_->filePath("gone.dxf")));
    QVERIFY(w.Idle());
    // The earlier conversion still stands, so its result can still be saved; a failed Open must
    // not clear the flags.
    check("after a missing file", true, false);
  }

  void enablingOnRealPopup() {
    TestWindow w;
    w.frame->show();
    // The popup is placed by the window's global position, so the window has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", LineDxf())};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    // The items follow the commands at once: a shortcut needs no popup first.
    QVERIFY(w.frame->Action(CM_FILESAVE)->isEnabled());
    // popup() returns at once, unlike exec(), so the test goes on while the menu is open. That is
    // also why the menu has to be hidden by hand at the end.
    w.frame->fileMenu()->popup(w.frame->mapToGlobal(QPoint(0, 0)));
    QTRY_VERIFY(w.frame->fileMenu()->isVisible());
    // Opening the popup must not undo what the conversion set: both save items stay on and Run
    // stays off.
    QVERIFY(w.frame->Action(CM_FILESAVE)->isEnabled());
    QVERIFY(w.frame->Action(CM_FILESAVEAS)->isEnabled());
    QVERIFY(!w.frame->Action(CM_FILERUN)->isEnabled());
    w.frame->fileMenu()->hide();
  }

  void openButtonAndMenuRunOpen_data() {
    // Qt Test pairs this slot with the test of the same name and runs that test once per row, so
    // the button and the menu item must pass the very same checks.
    QTest::addColumn<bool>("byButton");
    QTest::newRow("button 109") << true;
    QTest::newRow("File, Open") << false;
  }
  void openButtonAndMenuRunOpen() {
    QFETCH(bool, byButton);
    TestWindow w;
    // Cancel first: nothing happens; then a file that converts.
    w.platform.dialogs.openAnswers = {std::nullopt};
    const auto open = [&] {
      if (byButton) w.list->openButton->click();
      else w.frame->Action(CM_FILEOPEN)->trigger();
    };
    open();
    QVERIFY(w.Idle());
    // A cancelled dialog is recorded as a run too, so the count is 1 here and 2 after the next
    // Open.
    QCOMPARE(w.platform.dialogs.runs.size(), std::size_t{1});
    QVERIFY(w.platform.dialogs.runs[0].dialog == Dialog::Open);
    QCOMPARE(w.platform.dialogs.runs[0].data.flags, 4100u);
    QCOMPARE(w.platform.dialogs.runs[0].data.filter, std::string("CAD files (*.dxf)|*.dxf"));
    QCOMPARE(w.platform.dialogs.runs[0].data.defaultExt, std::string("DXF"));
    QVERIFY(w.LogLines().isEmpty());

    const std::string path = WriteFile(*dir_, "part.dxf", LineDxf());
    w.platform.dialogs.openAnswers = {path};
    open();
    QVERIFY(w.Idle());
    QCOMPARE(w.platform.dialogs.runs.size(), std::size_t{2});
    // The cancel left no name behind, so the second dialog still starts empty. The third, further
    // down, starts with the path that this one returned.
    QCOMPARE(w.platform.dialogs.runs[1].data.fileName, std::string());
    const QStringList lines = w.LogLines();
    // The first and last lines frame the conversion; what is logged between them is left open, so
    // that added detail does not break this test.
    QCOMPARE(lines.first(), QStringLiteral("1 Primary drawing objects in file."));
    QCOMPARE(lines.last(), QStringLiteral("Cutting line complete, no errors."));
    QVERIFY(w.list->CeSave());
    // The name for a later Save is fixed by the conversion itself: a drawing "part.dxf" gives
    // "part.TXT" in the same folder.
    QCOMPARE(w.list->commands().converter().outputName(), EncodePathStem(path) + ".TXT");
    QVERIFY(w.platform.screen.boxes.empty());

    // The next dialog starts from the path chosen last.
    open();
    QVERIFY(w.Idle());
    QCOMPARE(w.platform.dialogs.runs.back().data.fileName, path);
  }

  void saveButtonAndMenuRunSave_data() {
    QTest::addColumn<bool>("byButton");
    QTest::newRow("button 110") << true;
    QTest::newRow("File, Save") << false;
  }
  void saveButtonAndMenuRunSave() {
    QFETCH(bool, byButton);
    TestWindow w;
    const std::string path = WriteFile(*dir_, "part.dxf", LineDxf());
    w.platform.dialogs.openAnswers = {path};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    // The conversion has already filled part of the log. Taking the rows from this count on leaves
    // what Save added, and the exact comparison then also rules out extra lines.
    const int before = w.list->LogList->count();
    if (byButton) {
      w.list->saveButton->click();
    } else {
      w.PrepareMenu(w.frame->fileMenu());
      w.frame->Action(CM_FILESAVE)->trigger();
    }
    QVERIFY(w.Idle());
    const std::string out = EncodePathStem(path) + ".TXT";
    QCOMPARE(w.LogLines().mid(before), (QStringList{"Saved to:", QString::fromStdString(out)}));
    // The file is read as raw bytes, so the CR LF line end is checked as it lies on the disk.
    QVERIFY(ReadFileBytes(out).starts_with("G21\r\n"));
    QVERIFY(w.platform.dialogs.runs.size() == 1);  // Save asks for no name
    QVERIFY(w.platform.screen.boxes.empty());
  }

  // It once showed an empty "Can't create file" box.
  void saveButtonBeforeAnyOpen() {
    TestWindow w;
    QVERIFY(!w.list->saveButton->isEnabled());
    // click() does nothing on a disabled button, so the call to Command below hands the button's
    // identifier to the handler directly, past the disabled control. With the key sequence that
    // makes three ways to ask for Save, and none may log a line or open a box or dialog.
    w.list->saveButton->click();
    w.list->Command(IDC_SAVEBUTTON);
    QTest::keySequence(w.frame.get(), QKeySequence::Save);
    QVERIFY(w.Idle());
    QVERIFY(w.platform.screen.boxes.empty());
    QVERIFY(w.LogLines().isEmpty());
    QVERIFY(w.platform.dialogs.runs.empty());
  }

  void saveAsMenu() {
    TestWindow w;
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", LineDxf())};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    // The name differs from the "part.TXT" that a plain Save would use, so the log line and the
    // file show that the dialog's answer was taken.
    const std::string out = EncodePath(dir_->filePath("chosen.txt"));
    w.platform.dialogs.saveAnswers = {out};
    w.PrepareMenu(w.frame->fileMenu());
    w.frame->Action(CM_FILESAVEAS)->trigger();
    QVERIFY(w.Idle());
    QVERIFY(w.platform.dialogs.runs.back().dialog == Dialog::Save);
    QCOMPARE(w.platform.dialogs.runs.back().data.flags, 6u);
    QCOMPARE(w.platform.dialogs.runs.back().data.filter, std::string("G-Code files (*.Ttxt)|*.txt"));
    QCOMPARE(w.platform.dialogs.runs.back().data.defaultExt, std::string("TXT"));
    // The lines of the conversion come first in the log, so the comparison takes the last two.
    QCOMPARE(w.LogLines().mid(w.LogLines().size() - 2), (QStringList{"Saved to:", QString::fromStdString(out)}));
    QVERIFY(ReadFileBytes(out).starts_with("G21\r\n"));
  }

  void aboutBox() {
    TestWindow w;
    // With real boxes on, the command opens a true QMessageBox and trigger() does not return until
    // it is closed. The script must therefore be in place beforehand, and its step has to end by
    // clicking the button.
    w.platform.realBoxes = true;
    bool seen = false;
    ModalScript script({[&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box != nullptr);
      // A failed check in this step leaves the lambda alone, so the flag lets the test body see
      // that a message box really came up.
      seen = true;
      QCOMPARE(box->windowTitle(), QStringLiteral("File Converter"));
      QCOMPARE(box->text(), QStringLiteral("Convert AutoDesk .DXF file into\nG-Code command sequence"));
      QCOMPARE(box->icon(), QMessageBox::NoIcon);
      QCOMPARE(box->buttons().size(), 1);
      QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
      box->buttons().first()->click();
    }});
    w.frame->Action(CM_HELPABOUT)->trigger();
    QVERIFY(seen);
    QVERIFY(script.finished());
    QCOMPARE(script.Finish(), QStringList());
  }

  void exitClosesAtOnce() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", LineDxf())};
    w.list->openButton->click();  // converted and never saved
    QVERIFY(w.Idle());
    // This makes sure of the premise: there is a result that could still be saved when Exit is
    // chosen.
    QVERIFY(w.list->CeSave());
    w.platform.realBoxes = true;
    // The script has no steps and Finish must have nothing to report, so a question about the
    // unsaved result would fail the test. The window must be hidden by the time trigger() returns,
    // with no waiting in between.
    ModalScript none({});
    w.frame->Action(CM_EXIT)->trigger();
    QVERIFY(!w.frame->isVisible());
    QCOMPARE(none.Finish(), QStringList());
  }

  void layoutInDialogUnits() {
    TestWindow w;
    const QFont font = w.list->font();
    // The dialog units below derive from the font, so its size is checked before anything is
    // computed from it.
    QCOMPARE(font.pointSize(), 8);
    const QFontMetrics metrics(font);
    // This is the average letter width, rounded to the nearest pixel. The 52 letters divided by 26
    // give twice the average, and adding 1 before halving rounds it: a width of 338 gives 13, and
    // (13 + 1) / 2 is 7 for an average of 6.5.
    const int bx = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const int by = metrics.height();
    // A platform without usable fonts would otherwise fail further down as wrong geometry, which
    // is harder to read than this message.
    QVERIFY2(bx >= 4 && bx <= 10 && by >= 9 && by <= 20, "implausible dialog font");
    struct Control {
      const char* name;
      QWidget* widget;
      int x, y, width, height;
    };
    // Positions and sizes are in dialog units: x and width count quarters of the average letter
    // width, y and height count eighths of the font height.
    const Control table[] = {
        {"list box 101", w.list->LogList, 16, 16, 300, 220},
        {"button 109", w.list->openButton, 52, 260, 76, 18},
        {"button 110", w.list->saveButton, 200, 260, 76, 18},
        {"static 113", w.list->logLabel, 19, 4, 20, 8},
    };
    for (const Control& c : table) {
      // Position and size are rounded separately, and halves go up. With a base width of 6, x = 19
      // is 28.5 pixels, and (2 * 19 * 6 + 4) / 8 gives 29. Rounding the right edge in one step
      // instead could differ by a pixel.
      const QRect expected(Pixels(c.x, bx, 4), Pixels(c.y, by, 8), Pixels(c.width, bx, 4), Pixels(c.height, by, 8));
      QVERIFY2(c.widget->geometry() == expected, c.name);
      // geometry() is relative to the parent, so the rectangles are comparable with the template
      // only while the list widget is the direct parent.
      QVERIFY2(c.widget->parentWidget() == w.list, c.name);
    }
    // The whole template is 348 by 300 units. With a font height of 13, the height is 487.5 pixels
    // and rounds to 488.
    QCOMPARE(w.list->sizeHint(), QSize(Pixels(348, bx, 4), Pixels(300, by, 8)));
    QCOMPARE(w.list->openButton->text(), QStringLiteral("Open DXF file"));
    QCOMPARE(w.list->saveButton->text(), QStringLiteral("Save G-Code file"));
    QCOMPARE(w.list->logLabel->text(), QStringLiteral("Log"));
    // With default and auto-default both off, pressing Enter elsewhere in the window cannot start
    // an Open or a Save.
    for (QPushButton* button : {w.list->openButton, w.list->saveButton}) {
      QVERIFY(!button->isDefault());
      QVERIFY(!button->autoDefault());
    }
    QCOMPARE(w.list->LogList->selectionMode(), QAbstractItemView::SingleSelection);
    // Template order is the tab order.
    QCOMPARE(NextControl(w.list->LogList), static_cast<QWidget*>(w.list->openButton));
    // NextControl is needed for the list above, whose inner widgets would otherwise answer as the
    // next control.
    QCOMPARE(NextControl(w.list->openButton), static_cast<QWidget*>(w.list->saveButton));
  }

  // The log takes what the window gains or loses, the buttons stay below it.
  void resizeGrowsTheLog() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    // At start the whole dialog is in view, as the template lays it out.
    QCOMPARE(w.list->size(), w.list->sizeHint());
    // These rectangles at the start size are the baseline. Each pass below compares with them and
    // not with the pass before, so an error that builds up over several resizes would show.
    const QRect log = w.list->LogList->geometry();
    const QRect open = w.list->openButton->geometry();
    const QRect save = w.list->saveButton->geometry();
    const QRect label = w.list->logLabel->geometry();
    const QSize least = w.list->minimumSizeHint();
    // The sizes go up, down and finally very small, so the differences from the start can be
    // negative as well.
    for (const QSize size : {QSize(1000, 900), QSize(1920, 1080), QSize(800, 600), QSize(300, 200)}) {
      const QByteArray at = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
      w.frame->resize(size);
      // A window does not shrink below its minimum, so the expected size is the larger value in
      // each direction: 300 by 200 against a minimum of 320 by 180 gives 320 by 200. The resize
      // may arrive late, hence the retries.
      QTRY_COMPARE(w.frame->size(), size.expandedTo(w.frame->minimumSizeHint()));
      QTRY_COMPARE(w.list->width(), w.frame->width());
      const int dx = w.list->width() - w.list->sizeHint().width();
      const int dy = w.list->height() - w.list->sizeHint().height();
      QCOMPARE(w.list->logLabel->geometry(), label);
      // Moving just the right and bottom edges keeps the log's top left corner in place. A window
      // 100 pixels wider than the start size makes the log 100 pixels wider.
      QCOMPARE(w.list->LogList->geometry(), log.adjusted(0, 0, dx, dy));
      QCOMPARE(w.list->saveButton->geometry(), save.translated(dx, dy));
      // Only the vertical place of the Open button is fixed here. Sideways it may lie anywhere
      // left of the Save button, which the next check covers.
      QCOMPARE(w.list->openButton->geometry().top(), open.top() + dy);
      QVERIFY2(w.list->openButton->geometry().right() < w.list->saveButton->geometry().left(), at);
      // bottom() is the last pixel row inside a rectangle, so the strict comparison means that the
      // log and the button share no row.
      QVERIFY2(w.list->LogList->geometry().bottom() < w.list->openButton->geometry().top(), at);
      QVERIFY2(w.list->rect().contains(w.list->saveButton->geometry()), at);
      QVERIFY2(w.list->width() >= least.width() && w.list->height() >= least.height(), at);
    }
  }

  void logAppendsAndScrollsWithoutSelecting() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    LogView* list = w.list->LogList;
    w.platform.AddLogLine("first");
    // The first row has to be in the list before it can be selected.
    QCoreApplication::processEvents();
    list->setCurrentIndex(list->model()->index(0, 0));  // the operator selects a line
    // Counting starts at 1 because "first" holds row 0, so the number in each text equals its row.
    for (int i = 1; i < 200; ++i) w.platform.AddLogLine("line " + std::to_string(i));
    QCOMPARE(list->count(), 200);
    QCOMPARE(list->text(0), QStringLiteral("first"));
    QCOMPARE(list->text(199), QStringLiteral("line 199"));
    // The caret follows once the batch is in, when control is back in the event loop.
    QTRY_COMPARE(list->currentRow(), 199);
    // The current row has moved to 199 while the selection stayed on row 0. Following the log must
    // move the caret without taking away the operator's selection.
    QCOMPARE(list->selectionModel()->selectedRows(), QModelIndexList{list->model()->index(0, 0)});
    const auto rowRect = [list](int row) { return list->visualRect(list->model()->index(row, 0)); };
    QTRY_VERIFY(list->viewport()->rect().intersects(rowRect(199)));
    // That row 0 is out of view proves a real scroll; in a view tall enough for 200 rows, the
    // check above would pass without one.
    QVERIFY(!list->viewport()->rect().intersects(rowRect(0)));
  }

  void drawingTextIsWindows1252_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii") << QByteArray("LINE 0/0 to 25/0") << QStringLiteral("LINE 0/0 to 25/0");
    // Tags and entities have to appear literally, so the log must not treat a line as rich text.
    QTest::newRow("markup") << QByteArray("<b>x</b> &amp;") << QStringLiteral("<b>x</b> &amp;");
    // The literal is split because a hex escape takes in all hex digits that follow: "\xD80" would
    // be read as one number. The quotes row is split before its "a" for the same reason.
    QTest::newRow("0xD8 in a label") << QByteArray(" \xD8" "0=") << QString::fromUtf16(u" \u00D80=");
    QTest::newRow("euro") << QByteArray("\x80") << QString::fromUtf16(u"\u20AC");
    QTest::newRow("0x9F") << QByteArray("\x9F") << QString::fromUtf16(u"\u0178");
    QTest::newRow("quotes") << QByteArray("\x93" "a" "\x94") << QString::fromUtf16(u"\u201Ca\u201D");
    // Windows-1252 has no character at 0x81; the byte becomes the code point of the same value and
    // is not dropped or replaced.
    QTest::newRow("undefined 0x81") << QByteArray("\x81") << QString::fromUtf16(u"\u0081");
    QTest::newRow("0xFF") << QByteArray("\xFF") << QString::fromUtf16(u"\u00FF");
    // Read as UTF-8, these two bytes would be one letter. The log has to show two characters, so
    // it must not guess the encoding.
    QTest::newRow("utf-8 bytes stay bytes") << QByteArray("\xC3\xA9") << QString::fromUtf16(u"\u00C3\u00A9");
  }
  void drawingTextIsWindows1252() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    TestWindow w;
    w.platform.AddLogLine(bytes.toStdString());
    QCOMPARE(w.LogLines(), QStringList{shown});
  }

  void pathsAreShownAsTheFileSystemNamesThem() {
    TestWindow w;
    // Log text is otherwise read as Windows-1252, which would turn a UTF-8 file name with this
    // letter into two wrong characters. The path line needs the file system's own decoding.
    const std::string path = WriteFile(*dir_, QString::fromUtf16(u"p\u00E4rt.dxf"), LineDxf());
    w.platform.dialogs.openAnswers = {path};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    w.list->saveButton->click();
    QVERIFY(w.Idle());
    QCOMPARE(w.LogLines().last(), dir_->filePath(QString::fromUtf16(u"p\u00E4rt.TXT")));
    QVERIFY(!ReadFileBytes(EncodePath(dir_->filePath(QString::fromUtf16(u"p\u00E4rt.TXT")))).empty());
  }

  void blockNameWithMarkupShowsPlain() {
    TestWindow w;
    // The name holds both a tag and a byte above 0x7F, so one drawing tests the plain text format
    // and the decoding together.
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "insert.dxf", MissingBlockDxf("<b>x</b>\xD8"))};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    // A missing block is a conversion error now, named in the list as written.
    QCOMPARE(w.platform.screen.boxes.size(), std::size_t{1});
    QCOMPARE(w.platform.screen.boxes[0].caption, std::string("DXF Convert"));
    QVERIFY(w.LogLines().contains(QString::fromUtf16(u"**ERROR** Block not found: <b>x</b>\u00D8")));
    // Real boxes go on only now, so the conversion's own message above was merely recorded and the
    // script has to handle just the box of Save anyway.
    w.platform.realBoxes = true;
    QString shown;
    ModalScript script({[&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box != nullptr);
      QCOMPARE(box->windowTitle(), QStringLiteral("Block not found"));
      // Left to detect the format itself, Qt would take the tags for markup and show a bold x.
      QCOMPARE(box->textFormat(), Qt::PlainText);
      QCOMPARE(box->icon(), QMessageBox::NoIcon);
      // What the label actually renders.
      for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text() == box->text() && label->textFormat() == Qt::PlainText) shown = label->text();
      box->buttons().first()->click();
    }});
    w.platform.goOnAnswers = {true};
    w.frame->Action(CM_FILESAVEANYWAY)->trigger();
    QVERIFY(w.Idle());
    QVERIFY(script.finished());
    QCOMPARE(script.Finish(), QStringList());
    // The variable stays empty unless a plain text label carries the box's text, so this also
    // fails when no such label was found.
    QCOMPARE(shown, QString::fromUtf16(u"<b>x</b>\u00D8"));
  }

  // A block LOGO_\u00DC that the drawing lacks, as each kind of drawing writes
  // its name: the log shows it as such; a modern profile's run log holds UTF-8.
  void nonAsciiNamesOfEveryEncoding_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("logged");
    // The version in the header decides how text is read: drawings marked AC1024 hold UTF-8, while
    // AC1015 names its code page in the variable that follows.
    const QByteArray r2010("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1024\n0\nENDSEC\n");
    const QByteArray r2000(
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n");
    QTest::newRow("R2010, UTF-8") << QStringLiteral("grbl") << r2010 << QByteArray("LOGO_\xC3\x9C")
                                  << QByteArray("LOGO_\xC3\x9C");
    // The drawing holds the single byte DC, yet the run log must hold C3 9C, so the name is
    // converted on its way. The classic row below expects the byte unchanged.
    QTest::newRow("R2000, Windows-1252") << QStringLiteral("grbl") << r2000 << QByteArray("LOGO_\xDC")
                                         << QByteArray("LOGO_\xC3\x9C");
    QTest::newRow("classic, Windows-1252") << QStringLiteral("classic") << QByteArray() << QByteArray("LOGO_\xDC")
                                           << QByteArray("LOGO_\xDC");
  }
  void nonAsciiNamesOfEveryEncoding() {
    QFETCH(QString, profile);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, logged);
    TestWindow w;
    w.platform.profileAnswers = {profile.toStdString()};
    // The profile is chosen before the drawing is opened, because the conversion runs under the
    // profile in force at that time.
    w.frame->Action(CM_FILEPROFILE)->trigger();
    // Group code 2 of the INSERT carries the block name. The drawing has no BLOCKS section, so the
    // lookup is bound to fail and the error quotes the name.
    const std::string dxf = header.toStdString() + "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n1\n2\n" +
                            name.toStdString() + "\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "logo.dxf", dxf)};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    QVERIFY2(w.LogLines().contains(QString::fromUtf16(u"**ERROR** Block not found: LOGO_\u00DC")),
             qPrintable(w.LogLines().join(QLatin1Char('|'))));
    // The run log is searched for raw bytes, since its encoding is the very thing that differs
    // between the rows.
    QVERIFY(w.runLog.str().find(logged.toStdString()) != std::string::npos);
  }

  void destructorResetsDrawing() {
    auto w = std::make_unique<TestWindow>();
    w->platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", LineDxf())};
    w->list->openButton->click();
    QVERIFY(w->Idle());
    // Without this check, the emptiness tested below could come from a drawing that was never
    // loaded.
    QVERIFY(!w->state.drawing.main.empty());
    // Only the frame is destroyed. The state belongs to the TestWindow and outlives it, so it can
    // still be read afterwards.
    w->frame.reset();
    QVERIFY(w->state.drawing.entities.empty());
    QCOMPARE(w->state.drawing.main.size(), std::size_t{0});
  }

  void screenshot() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    // The example drawing when it is there, for a picture of a real conversion.
    const std::string example = ReadFileBytes(EXAMPLES_DIR "/bracket.dxf");
    // The example is copied into the scratch folder because Save writes beside the drawing; opened
    // in place, it would leave its output among the examples.
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "bracket.dxf", example.empty() ? LineDxf() : example)};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    w.list->saveButton->click();
    QVERIFY(w.Idle());
    // The log moves its caret after control is back in the event loop, so pending events are run
    // before the picture is taken.
    QCoreApplication::processEvents();
    const QPixmap picture = w.frame->grab();
    QVERIFY(!picture.isNull());
    const QString path = QStringLiteral(GUI_TEST_OUT_DIR "/window.png");
    QVERIFY(picture.save(path, "PNG"));
    qInfo("window picture: %s", qPrintable(path));

    // A drawing of today with a problem, under the grbl profile.
    const std::string plate = ReadFileBytes(EXAMPLES_DIR "/plate.dxf");
    // Without this example the test ends here as passed, with the first picture already stored.
    if (plate.empty()) return;
    w.platform.profileAnswers = {"grbl"};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "plate.dxf", plate)};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    QCoreApplication::processEvents();
    const QString platePath = QStringLiteral(GUI_TEST_OUT_DIR "/window-plate.png");
    QVERIFY(w.frame->grab().save(platePath, "PNG"));
    qInfo("window picture: %s", qPrintable(platePath));
  }

 private:
  // Cuts at the first dot of the whole path, folders included, so it suits scratch paths whose one
  // dot starts the extension: "/tmp/a/part.dxf" gives "/tmp/a/part". A path without a dot comes
  // back whole.
  static std::string EncodePathStem(const std::string& path) { return path.substr(0, path.find('.')); }

  std::unique_ptr<ScratchSettings> settings_;
  std::unique_ptr<QTemporaryDir> dir_;
};

// The macro supplies main() with an application object. The include after it brings in the
// meta-object code, needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
