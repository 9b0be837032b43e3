// SPDX-License-Identifier: MIT
// The frame as a workbench: a profile change converts again and Save writes
// what is shown, Save As by the profile, Save anyway, absolute recent paths,
// boxes centred and logged, the remembered layout, the classic hint, the
// pointer's place.
#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "gui/command_ids.h"
#include "gui/drawing_view.h"
#include "gui/gcode_pane.h"
#include "gui/log_view.h"
#include "gui/settings.h"
#include "gui/text_codec.h"
#include "gui_support.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

using namespace dxfcut;
using namespace dxfcut::test;

namespace {

// CleanDxf's line, an inch on layer 0, as each profile writes it: classic
// travels 25.4 mm on layer 0; grbl reads millimetres and cuts every layer.
constexpr const char* kClassicLine = "G21\r\nG0 X25.4 Y0 F100\r\n";
// Saves are compared byte for byte with ReadFileBytes, so the CRLF endings, the order of the
// header words and the closing M5 and M2 are all part of the expectation.
constexpr const char* kGrblLine = "G21\r\nG17 G90 G94\r\nM3 S1000\r\nG1 X1 Y0 F1000\r\nM5\r\nM2\r\n";

// Two circles, which the classic reading does not know.
std::string CirclesDxf() {
  // Each value follows its group code on a line of its own. The circles stand at 10/10 and 30/10
  // with radius 5, so the drawing reaches x = 30 + 5 = 35 and y = 10 + 5 = 15, which the extents
  // in classicHintSwitchesToGrbl rely on.
  return "0\nSECTION\n2\nENTITIES\n"
         "0\nCIRCLE\n8\n1\n10\n10\n20\n10\n40\n5\n"
         "0\nCIRCLE\n8\n1\n10\n30\n20\n10\n40\n5\n"
         "0\nENDSEC\n0\nEOF\n";
}

// QRect counts whole pixels: columns 0 to 9 beside columns 10 to 19 do not intersect, so widgets
// that merely touch pass. Both rectangles must be in the same coordinates, hence InWindow.
bool Overlap(const QRect& a, const QRect& b) { return a.intersects(b); }

// A widget's rectangle in its window's coordinates.
QRect InWindow(const QWidget* widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

}  // namespace

// Most tests queue answers in w.platform, trigger an action, wait with w.Idle() for the conversion
// or save to end, and then compare log, picture, title and files. Answers must be queued before
// the trigger. A test about a second run closes one window in an inner block and builds another,
// and the settings store they share carries the state across.
class FrameTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function and again before each data row, so no profile,
  // layout or recent file leaks from one case into the next.
  void init() {
    settings_ = std::make_unique<ScratchSettings>();
    dir_ = std::make_unique<QTemporaryDir>();
  }
  // Qt Test runs this after a failed test too. The windows are locals of the test functions, so
  // they are destroyed before the folder and the settings go.
  void cleanup() {
    dir_.reset();
    settings_.reset();
  }

  // What the window shows after a profile change is what Save writes.
  void profileChangeConvertsAgain() {
    TestWindow w;
    // Showing the window is not enough here: the Save further down is sent as a key sequence, and
    // a shortcut needs the active window.
    QVERIFY(ShowActive(w));
    const std::string path = WriteFile(*dir_, "part.dxf", CleanDxf());
    w.list->OpenFile(path);
    QVERIFY(w.Idle());
    QCOMPARE(w.frame->windowTitle(), QStringLiteral("part.dxf - DXF->G-Code"));
    QVERIFY(w.list->picture() != nullptr);
    QCOMPARE(w.list->picture()->picture.paths.size(), std::size_t{1});
    // The path count is 1 under both profiles, so it is this flag, false here and true after the
    // switch, that shows the picture was replaced.
    QVERIFY(!w.list->picture()->picture.paths[0].cut);
    w.list->saveButton->click();
    QVERIFY(w.Idle());
    const std::string classicOut = EncodePath(dir_->filePath("part.TXT"));
    QCOMPARE(ReadFileBytes(classicOut), std::string(kClassicLine));

    // The answer has to be queued before the trigger, which asks for the profile while it runs.
    w.platform.profileAnswers = {"grbl"};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    QVERIFY(w.Idle());
    QCOMPARE(w.list->profile().name, std::string("grbl"));
    QVERIFY(w.list->CeSave());
    QVERIFY(w.list->saveButton->isEnabled());
    // The picture is the new conversion's: one cut of 1 mm.
    QCOMPARE(w.list->picture()->picture.paths.size(), std::size_t{1});
    QVERIFY(w.list->picture()->picture.paths[0].cut);
    QCOMPARE(w.list->picture()->picture.paths[0].to.x, 1.0);
    // Compared as pointers: the view must show the very picture the dialog holds, not one left
    // from the classic conversion.
    QCOMPARE(w.frame->drawing()->view()->picture(), w.list->picture().get());
    QCOMPARE(w.LogLines().last(), QStringLiteral("Cutting line complete, no errors."));
    // No file dialog has run so far: the first Save took its name from the drawing, and the
    // profile change converted the open drawing without asking for it again.
    QVERIFY(w.platform.dialogs.runs.empty());

    QTest::keySequence(w.frame.get(), QKeySequence::Save);
    QVERIFY(w.Idle());
    QCOMPARE(ReadFileBytes(EncodePath(dir_->filePath("part.nc"))), std::string(kGrblLine));
    // The two profiles write different extensions, part.TXT and part.nc, so saving under grbl
    // leaves the classic program as it was.
    QCOMPARE(ReadFileBytes(classicOut), std::string(kClassicLine));
    QCOMPARE(w.LogLines().last(), dir_->filePath("part.nc"));
  }

  // Converting again shows its progress and can be cancelled: then nothing is shown, nothing saved.
  void cancelledReconversionLeavesNothingToSave() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    w.list->OpenFile(WriteFile(*dir_, "big.dxf", ChainDxf(20'000, "0")));
    QVERIFY(w.Idle());
    QVERIFY(w.list->CeSave());
    {
      // Between Reached() and Release() the conversion is still in its reading phase, so the
      // progress panel and the disabled actions can be checked without racing its end.
      ProgressGate gate(w.list->commands().converter(), Phase::Reading, 2);
      w.platform.profileAnswers = {"grbl"};
      w.frame->Action(CM_FILEPROFILE)->trigger();
      QVERIFY(gate.Reached());
      QTRY_VERIFY(w.list->progressPanel->isVisible());
      QVERIFY(w.list->cancelButton->isVisible());
      // Save was possible a moment ago. While the drawing converts again it must not be, or the
      // classic program could be written with grbl already chosen.
      QVERIFY(!w.list->saveButton->isEnabled());
      QVERIFY(!w.frame->Action(CM_FILESAVE)->isEnabled());
      QVERIFY(!w.frame->Action(CM_FILESAVEANYWAY)->isEnabled());
      // The click comes before the release. The other way round, the conversion could finish
      // before the cancel reached it.
      QTest::mouseClick(w.list->cancelButton, Qt::LeftButton);
      gate.Release();
      QVERIFY(w.Idle());
    }
    QCOMPARE(w.LogLines().last(), QStringLiteral("Cancelled: ") + dir_->filePath("big.dxf"));
    // The classic picture from before the switch must not come back either, as it no longer
    // matches the chosen profile.
    QVERIFY(w.list->picture() == nullptr);
    QVERIFY(!w.list->saveButton->isEnabled());
    QVERIFY(!w.frame->Action(CM_FILESAVE)->isEnabled());
    QVERIFY(!w.frame->Action(CM_FILESAVEAS)->isEnabled());
    QVERIFY(!w.frame->Action(CM_FILESAVEANYWAY)->isEnabled());
    QCOMPARE(w.frame->windowTitle(), QStringLiteral("DXF->G-Code"));
    // The next profile change has no drawing to convert.
    w.platform.profileAnswers = {"linuxcnc"};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    // Asked straight after the trigger with no Idle() before it, since waiting would hide a
    // conversion that had been started here.
    QVERIFY(!w.list->Busy());
    QCOMPARE(w.list->profile().name, std::string("linuxcnc"));
  }

  // Each row is a separate run of the test below, with its own settings and folder. The filter
  // column has the form description, bar, pattern. The listed column is the same filter in Qt's
  // form, with the pattern in a last pair of brackets.
  void saveAsFollowsTheProfile_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("listed");  // the Qt dialog's filter: what it lists
    // The pattern after the bar, *.txt, decides what is listed; the brackets before it belong to
    // the description and stay as they are. The empty fourth value means the classic dialog opens
    // with no name proposed.
    QTest::newRow("classic") << "classic" << "G-Code files (*.Ttxt)|*.txt" << "TXT" << ""
                             << "G-Code files (*.Ttxt) (*.txt)";
    QTest::newRow("grbl") << "grbl" << "G-Code files (*.nc)|*.nc" << "nc" << "part.nc" << "G-Code files (*.nc) (*.nc)";
    QTest::newRow("linuxcnc") << "linuxcnc" << "G-Code files (*.ngc)|*.ngc" << "ngc" << "part.ngc"
                              << "G-Code files (*.ngc) (*.ngc)";
  }
  void saveAsFollowsTheProfile() {
    QFETCH(QString, profile);
    QFETCH(QString, filter);
    QFETCH(QString, extension);
    QFETCH(QString, proposed);
    QFETCH(QString, listed);
    TestWindow w;
    QVERIFY(ShowActive(w));
    QVERIFY(w.list->SwitchProfile(profile.toStdString()));
    w.list->OpenFile(WriteFile(*dir_, "part.dxf", CleanDxf()));
    QVERIFY(w.Idle());
    QVERIFY(w.list->CeSave());
    // Two answers without a name, one for each Save As below. The classic row returns early and
    // uses just the first.
    w.platform.dialogs.saveAnswers = {std::nullopt, std::nullopt};
    QTest::keySequence(w.frame.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QVERIFY(w.Idle());
    QCOMPARE(w.platform.dialogs.runs.size(), std::size_t{1});
    // This refers to the first recorded dialog. The second Save As adds another record, which may
    // move the stored ones, so the last check reads runs[1] afresh instead of going through data.
    const DialogData& data = w.platform.dialogs.runs[0].data;
    QCOMPARE(QString::fromStdString(data.filter), filter);
    QCOMPARE(QString::fromStdString(data.defaultExt), extension);
    // Qt compares a null and an empty string as equal, so an empty file name matches QString() in
    // the classic row.
    QCOMPARE(DecodePath(data.fileName), proposed.isEmpty() ? QString() : dir_->filePath(proposed));
    QCOMPARE(QtNameFilters(data.filter), QStringList{listed});

    // A name chosen under another profile keeps its stem and takes this extension.
    if (profile == QStringLiteral("classic")) return;
    // Planted as if the user had picked it in an earlier dialog. Under grbl the second dialog must
    // then propose chosen.nc, under linuxcnc chosen.ngc.
    w.list->commands().saveData.fileName = EncodePath(dir_->filePath("chosen.TXT"));
    w.frame->Action(CM_FILESAVEAS)->trigger();
    QVERIFY(w.Idle());
    QCOMPARE(DecodePath(w.platform.dialogs.runs[1].data.fileName), dir_->filePath("chosen." + extension));
  }

  // A drawing with errors is saved only after a box has listed its errors.
  void saveAnywayListsTheErrorsFirst() {
    TestWindow w;
    w.list->OpenFile(WriteFile(*dir_, "gap.dxf", GapDxf()));
    QVERIFY(w.Idle());
    QVERIFY(!w.list->CeSave());
    // With errors in the drawing the plain Save is refused and this one allowed, which is the
    // state the rest of the test starts from.
    QVERIFY(w.list->CeSaveAnyway());
    // Collected from the log because the question must repeat these lines word for word.
    const QStringList errorLines = [&] {
      QStringList lines;
      for (const QString& line : w.LogLines())
        if (line.startsWith(QStringLiteral("**ERROR**"))) lines << line;
      return lines;
    }();
    QCOMPARE(errorLines.size(), 1);
    const std::string out = EncodePath(dir_->filePath("gap.TXT"));

    // Cancel writes nothing.
    w.platform.goOnAnswers = {false};
    w.frame->Action(CM_FILESAVEANYWAY)->trigger();
    QVERIFY(w.Idle());
    QCOMPARE(w.platform.questions.size(), std::size_t{1});
    QCOMPARE(w.platform.questions[0].caption, std::string("Save anyway"));
    // One error takes the singular. A blank line separates the opening sentence from the list.
    QCOMPARE(QString::fromStdString(w.platform.questions[0].text),
             "1 error in this drawing; its program follows the drawing as it was read:\n\n" + errorLines[0]);
    QVERIFY(!std::filesystem::exists(out));

    // The same action once more, now answered with yes: the earlier refusal must not have used up
    // the permission to save.
    w.platform.goOnAnswers = {true};
    w.frame->Action(CM_FILESAVEANYWAY)->trigger();
    QVERIFY(w.Idle());
    QCOMPARE(w.LogLines().mid(w.LogLines().size() - 2), (QStringList{"Saved to:", DecodePath(out)}));
    QVERIFY(ReadFileBytes(out).starts_with("G21\r\n"));
    // Questions and boxes are recorded separately. Only the box from opening the drawing is here,
    // so neither the refusal nor the save raised another.
    QCOMPARE(w.platform.screen.boxes.size(), std::size_t{1});  // the conversion's own
  }

  // Past twenty the box counts the rest.
  void saveAnywayNamesTwentyErrors() {
    DxfText text;
    text.Section("ENTITIES");
    // Line i runs from 0/2i to 1/2i. The first ends at 1/0 and the second starts at 0/2, so no
    // line begins where the one before it ended.
    for (int i = 0; i < 25; ++i) text.Line("1", "0", std::to_string(2 * i), "1", std::to_string(2 * i));
    TestWindow w;
    w.list->OpenFile(WriteFile(*dir_, "apart.dxf", text.EndSec().Eof()));
    QVERIFY(w.Idle());
    QStringList errors;
    for (const QString& line : w.LogLines())
      if (line.startsWith(QStringLiteral("**ERROR**"))) errors << line;
    QCOMPARE(errors.size(), 24);  // a gap before each line but the first
    w.platform.goOnAnswers = {false};
    w.frame->Action(CM_FILESAVEANYWAY)->trigger();
    // The question is on record by the time trigger() returns, and the answer was no, so there is
    // no save to wait for.
    QCOMPARE(w.platform.questions.size(), std::size_t{1});
    // The first 20 of the 24 lines are named and 24 - 20 = 4 are counted. The count at the top
    // still covers all of them.
    QCOMPARE(QString::fromStdString(w.platform.questions[0].text),
             "24 errors in this drawing; its program follows the drawing as it was read:\n\n" +
                 errors.mid(0, 20).join(QLatin1Char('\n')) + "\nand 4 more");
  }

  void saveAnywayBoxHasTwoButtons() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    w.list->OpenFile(WriteFile(*dir_, "gap.dxf", GapDxf()));
    QVERIFY(w.Idle());
    // From here the platform opens a real message box instead of recording the question, so the
    // script that answers it must exist before the action is triggered.
    w.platform.realQuestions = true;
    QStringList buttons;
    // A failing QVERIFY or QCOMPARE in here returns from the lambda alone and the test body goes
    // on. That is why finished() and Finish() are checked again after the trigger.
    ModalScript script({[&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box != nullptr);
      QCOMPARE(box->windowTitle(), QStringLiteral("Save anyway"));
      QCOMPARE(box->icon(), QMessageBox::Warning);
      // Button texts may carry an ampersand that marks the keyboard mnemonic; it is taken out so
      // that the plain words can be compared.
      for (QAbstractButton* button : box->buttons()) buttons << button->text().remove(QLatin1Char('&'));
      // Enter takes the safe way.
      QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
      box->button(QMessageBox::Cancel)->click();
    }});
    w.frame->Action(CM_FILESAVEANYWAY)->trigger();
    QVERIFY(w.Idle());
    QVERIFY(script.finished());
    QCOMPARE(script.Finish(), QStringList());
    // The order of buttons in a message box depends on the platform's style, so the names are
    // sorted before the comparison.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Cancel", "Save anyway"}));
    QVERIFY(!std::filesystem::exists(EncodePath(dir_->filePath("gap.TXT"))));
  }

  // A drawing named relative to the folder the window started in.
  void recentPathsAreAbsolute() {
    // The current folder belongs to the whole process, so it is kept here and put back once the
    // first window is done.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    WriteFile(*dir_, "part.dxf", CleanDxf());
    {
      // The inner block destroys this window before the recent list is overwritten below, so it
      // cannot store its own list over the planted one.
      TestWindow w;
      w.list->OpenFile("part.dxf");
      QVERIFY(w.Idle());
      // Opened as a bare part.dxf, the drawing is remembered with its folder, so the entry still
      // works after the current folder changes.
      QCOMPARE(w.list->RecentFiles(), QStringList{dir_->filePath("part.dxf")});
      QCOMPARE(DecodePath(w.list->commands().openData.fileName), dir_->filePath("part.dxf"));
      // A box names the whole path, as it is on screen at start-up.
      w.list->OpenFile("gone.dxf");
      QVERIFY(w.Idle());
      QCOMPARE(w.platform.screen.boxes, (std::vector<Box>{{EncodePath(dir_->filePath("gone.dxf")), "File not found", 48}}));
    }
    QVERIFY(QDir::setCurrent(before));
    // Relative names an older version kept are not offered: they meant another folder.
    QSettings(QStringLiteral("dxfcut"), QStringLiteral("dxfcut-gui"))
        .setValue(QStringLiteral("recent/drawings"), QStringList{"old.dxf", dir_->filePath("part.dxf"), "../x.dxf"});
    // Built after the list was planted, so it starts from those three entries: old.dxf and
    // ../x.dxf are dropped, and the absolute path moves up to first place.
    TestWindow w;
    QCOMPARE(w.list->RecentFiles(), QStringList{dir_->filePath("part.dxf")});
    // The current folder is no longer the drawing's by now, so this opens only because the entry
    // holds the full path.
    w.frame->Action(CM_FILERECENT1)->trigger();
    QVERIFY(w.Idle());
    QVERIFY(w.list->CeSave());
  }

  // Centred on the window whatever the screen, wide enough for the caption.
  void boxesAreCentredWithTheirCaption() {
    TestWindow w;
    // The window's centre comes to about 140 + 450 = 590 and 90 + 320 = 410; the box is measured
    // against the real frame below.
    w.frame->setGeometry(140, 90, 900, 640);
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    w.platform.realBoxes = true;
    const std::string caption = "Program over the move limit, not saved";
    const std::string path = EncodePath(dir_->filePath("a folder/with a long name/part.nc"));
    QPoint centre;
    int width = 0;
    int needed = 0;
    QString text;
    // The box exists only while it is open, so its place, size and text are copied into locals
    // first. The click comes last because it closes the box.
    ModalScript script({[&](QWidget* modal) {
      centre = modal->frameGeometry().center();
      width = modal->width();
      needed = modal->fontMetrics().horizontalAdvance(QString::fromStdString(caption));
      text = qobject_cast<QMessageBox*>(modal)->text();
      qobject_cast<QMessageBox*>(modal)->buttons().first()->click();
    }});
    // This call returns once the box is closed, so the script must already be waiting.
    w.platform.MessageBox(path, caption, MB_ICONWARNING | MB_OK);
    QVERIFY(script.finished());
    QCOMPARE(script.Finish(), QStringList());
    const QPoint window = w.frame->frameGeometry().center();
    // The offsets in x and y are added up and may come to 4 pixels, which leaves room for halving
    // odd sizes.
    QVERIFY2((centre - window).manhattanLength() <= 4,
             qPrintable(QStringLiteral("box at %1,%2, window at %3,%4")
                            .arg(centre.x()).arg(centre.y()).arg(window.x()).arg(window.y())));
    // The caption is measured in the box's own font. The box must be wider than that, or the title
    // would be cut short.
    QVERIFY2(width > needed, qPrintable(QStringLiteral("%1 <= %2").arg(width).arg(needed)));
    QCOMPARE(text, DecodePath(path));
  }

  // Today's reading lists what every box said; the classic listing keeps its lines.
  void boxesAreLoggedUnderTodaysProfiles_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("logged");
    QTest::newRow("classic") << "classic" << false;
    QTest::newRow("grbl") << "grbl" << true;
  }
  void boxesAreLoggedUnderTodaysProfiles() {
    QFETCH(QString, profile);
    QFETCH(bool, logged);
    TestWindow w;
    QVERIFY(w.list->SwitchProfile(profile.toStdString()));
    const QString gone = dir_->filePath("gone.dxf");
    w.list->OpenFile(EncodePath(gone));
    QVERIFY(w.Idle());
    QCOMPARE(w.platform.screen.boxes, (std::vector<Box>{{EncodePath(gone), "File not found", 48}}));
    // The log line puts the caption first and then the box's text. Under classic the log stays
    // empty although the same box was shown.
    QCOMPARE(w.LogLines(), logged ? QStringList{"File not found: " + gone} : QStringList());
  }

  void layoutAtCommonSizes_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("800 x 600") << QSize(800, 600);
    QTest::newRow("1280 x 800") << QSize(1280, 800);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
  }
  // The log, both buttons and the drawing all in view, none over another.
  void layoutAtCommonSizes() {
    QFETCH(QSize, size);
    TestWindow w;
    w.frame->resize(size);
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    w.list->OpenFile(WriteFile(*dir_, "part.dxf", CleanDxf()));
    QVERIFY(w.Idle());
    // The panel comes with the first picture, so its arrival is waited for and not assumed.
    QTRY_VERIFY(w.frame->drawingDock()->isVisible());
    // Lets pending layout events run, so that the rectangles compared below are the final ones.
    QCoreApplication::processEvents();
    // The panels that have just come must fit into the window, not make it grow.
    QCOMPARE(w.frame->size(), size);
    QWidget* view = w.frame->drawing()->view();
    QWidget* program = w.frame->gcode();
    QTRY_VERIFY(program->isVisible());
    const QList<QWidget*> shown{w.list->LogList, w.list->openButton, w.list->saveButton, view, program};
    const QRect window = w.frame->rect();
    for (QWidget* widget : shown) {
      QVERIFY2(widget->isVisible(), widget->metaObject()->className());
      // The widgets have different parents, so their own geometry() values cannot be compared;
      // InWindow puts them all in the window's coordinates.
      QVERIFY2(window.contains(InWindow(widget)), widget->metaObject()->className());
    }
    for (QWidget* button : {static_cast<QWidget*>(w.list->openButton), static_cast<QWidget*>(w.list->saveButton)}) {
      QVERIFY(!Overlap(InWindow(button), InWindow(view)));
      QVERIFY(!Overlap(InWindow(button), InWindow(w.list->LogList)));
      QVERIFY(w.list->rect().contains(button->geometry()));
    }
    QVERIFY(!Overlap(InWindow(w.list->LogList), InWindow(view)));
    QVERIFY(!Overlap(InWindow(w.list->openButton), InWindow(w.list->saveButton)));
    for (QWidget* other : {static_cast<QWidget*>(w.list), view}) QVERIFY(!Overlap(InWindow(program), InWindow(other)));
    // The log uses the height; the drawing and its program, the width the
    // dialog leaves, the drawing no less of it.
    QVERIFY(w.list->LogList->height() > w.list->height() * 2 / 3);
    // The 60 pixels are an allowance for margins and separators. If the dialog wanted 300 of an
    // 800 pixel window, view and program together would need at least 800 - 300 - 60 = 440.
    QVERIFY(view->width() + program->width() >= size.width() - w.list->sizeHint().width() - 60);
    QVERIFY2(view->width() >= program->width(),
             qPrintable(QStringLiteral("view %1, program %2").arg(view->width()).arg(program->width())));
  }

  // Size, place and panel width are the last run's.
  void geometryAndPanelsAreRemembered() {
    int dock = 0;
    {
      TestWindow w;
      w.frame->resize(1100, 700);
      w.frame->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
      w.list->OpenFile(WriteFile(*dir_, "part.dxf", CleanDxf()));
      QVERIFY(w.Idle());
      QTRY_VERIFY(w.frame->drawingDock()->isVisible());
      QTRY_VERIFY(w.frame->gcodeDock()->isVisible());
      QCoreApplication::processEvents();
      // Read after the events have run and before the close, while the panel still has its settled
      // width.
      dock = w.frame->drawingDock()->width();
      QVERIFY(w.frame->close());
    }
    // This window stands for the next run. Both use the one settings store init() made for this
    // test, so what the first left there is what this one starts with.
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    // Nothing in this block sets a size, so 1100 x 700 can only come from the remembered layout.
    QCOMPARE(w.frame->size(), QSize(1100, 700));
    // Until a drawing comes, the panel waits, where it was.
    QVERIFY(!w.frame->drawingDock()->isVisible());
    w.list->OpenFile(WriteFile(*dir_, "part.dxf", CleanDxf()));
    QVERIFY(w.Idle());
    QTRY_VERIFY(w.frame->drawingDock()->isVisible());
    QTRY_VERIFY(w.frame->gcodeDock()->isVisible());
    QCoreApplication::processEvents();
    // Checked again now that the panels are in: their coming must not change the restored size.
    QCOMPARE(w.frame->size(), QSize(1100, 700));
    QCOMPARE(w.frame->drawingDock()->width(), dock);
  }

  // The Drawing panel floated in the last run floats again at the first
  // picture, and the G-code and Layers panels still come beside the dialog.
  void floatingDrawingBringsTheOtherPanels() {
    {
      TestWindow w;
      w.frame->resize(1100, 700);
      w.frame->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
      w.list->OpenFile(WriteFile(*dir_, "part.dxf", CleanDxf()));
      QVERIFY(w.Idle());
      QTRY_VERIFY(w.frame->gcodeDock()->isVisible());
      // Floated after the panels have come and just before closing, so the remembered state has
      // one panel floating and the others docked.
      w.frame->drawingDock()->setFloating(true);
      QVERIFY(w.frame->close());
    }
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    QVERIFY(!w.frame->gcodeDock()->isVisible());
    w.list->OpenFile(WriteFile(*dir_, "part.dxf", CleanDxf()));
    QVERIFY(w.Idle());
    QTRY_VERIFY(w.frame->drawingDock()->isVisible());
    QVERIFY(w.frame->drawingDock()->isFloating());
    QTRY_VERIFY(w.frame->gcodeDock()->isVisible());
    // The floating state belongs to the Drawing panel alone; the G-code panel must come back
    // docked.
    QVERIFY(!w.frame->gcodeDock()->isFloating());
    QVERIFY(w.frame->gcode()->isVisible());
    // A visible but empty pane would pass the checks above, so this one asks for program lines in
    // it.
    QCOMPARE(w.frame->gcode()->lines()->model()->rowCount() > 0, true);
    // isHidden() asks whether the panel itself was hidden, which is a weaker demand than being
    // visible on screen.
    QVERIFY(!w.frame->layersDock()->isHidden());
    QCOMPARE(w.frame->size(), QSize(1100, 700));
  }

  // Closed, the panel comes back from the View menu.
  void viewMenuShowsThePanel() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    w.list->OpenFile(WriteFile(*dir_, "part.dxf", CleanDxf()));
    QVERIFY(w.Idle());
    QTRY_VERIFY(w.frame->drawingDock()->isVisible());
    // value(0) gives a null pointer for an empty menu, where indexing would be undefined; the next
    // line turns that into a failed check.
    QAction* item = w.frame->viewMenu()->actions().value(0);
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), QStringLiteral("Drawing"));
    QVERIFY(item->isChecked());
    w.frame->drawingDock()->close();
    // The item was not clicked: its tick has to follow the panel, or the trigger below would
    // switch the wrong way.
    QVERIFY(!item->isChecked());
    item->trigger();
    QTRY_VERIFY(w.frame->drawingDock()->isVisible());
  }

  // A panel docked after start-up gets its View item and the place it had.
  void laterPanelsComeBackWhereTheyWere() {
    const auto extra = [] {
      auto* dock = new QDockWidget(QStringLiteral("Extra"));
      // A main window recognises its docks by object name when it saves and restores a layout, so
      // both runs must use the same one. Docking makes the frame the parent, which then owns the
      // panel.
      dock->setObjectName(QStringLiteral("extraDock"));
      dock->setWidget(new QLabel(QStringLiteral("extra")));
      return dock;
    };
    {
      TestWindow w;
      w.frame->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
      QDockWidget* dock = extra();
      w.frame->AddDock(dock, Qt::BottomDockWidgetArea, false);
      QStringList items;
      for (QAction* item : w.frame->viewMenu()->actions()) items << item->text();
      QCOMPARE(items, (QStringList{"Drawing", "G-code", "Layers", "Extra"}));
      QVERIFY(dock->isVisible());
      w.frame->addDockWidget(Qt::LeftDockWidgetArea, dock);  // as a drag would
      QVERIFY(w.frame->close());
    }
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    QDockWidget* dock = extra();
    w.frame->AddDock(dock, Qt::BottomDockWidgetArea, false);
    // The call above asked for the bottom area again, but the place remembered from the first run
    // wins.
    QCOMPARE(w.frame->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    QVERIFY(dock->isVisible());
  }

  // A drawing of today opened as classic: a line says so, a button converts it for grbl.
  void classicHintSwitchesToGrbl() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    QVERIFY(!w.frame->hint()->isVisible());
    w.list->OpenFile(WriteFile(*dir_, "circles.dxf", CirclesDxf()));
    QVERIFY(w.Idle());
    QVERIFY(w.frame->hint()->isVisible());
    QCOMPARE(w.frame->hintLabel()->text(),
             QStringLiteral("2 entities not read by the classic profile: a drawing of today, which grbl reads whole."));
    QCOMPARE(w.frame->hintButton()->text(), QStringLiteral("Convert for grbl"));
    // The classic listing is as it was.
    QCOMPARE(w.LogLines().count(QStringLiteral("CIRCLEnot  implemented")), 2);

    // The button changes the profile and converts the open drawing in one step, so Idle() has to
    // follow before anything is read.
    QTest::mouseClick(w.frame->hintButton(), Qt::LeftButton);
    QVERIFY(w.Idle());
    QCOMPARE(w.list->profile().name, std::string("grbl"));
    QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: grbl"));
    QCOMPARE(ProfileChoice(), QStringLiteral("grbl"));
    QVERIFY(!w.frame->hint()->isVisible());
    // Clean here means that grbl read both circles, the two entities the classic listing had
    // skipped.
    QCOMPARE(w.list->commands().lastOpen, OpenOutcome::Clean);
    // From the start at the origin to the far side of the second circle.
    QCOMPARE(w.list->picture()->picture.extentsText, std::string("35 x 15 mm"));

    // A drawing the classic reading knows whole gives none.
    QVERIFY(w.list->SwitchProfile("classic"));
    // Switching back converts the circles again and brings the hint back. Without this, the last
    // check would pass merely because grbl had already removed the hint.
    QVERIFY(w.Idle());
    QVERIFY(w.frame->hint()->isVisible());
    w.list->OpenFile(WriteFile(*dir_, "part.dxf", CleanDxf()));
    QVERIFY(w.Idle());
    QVERIFY(!w.frame->hint()->isVisible());
  }

  void aboutShowsTheVersion() {
    TestWindow w;
    w.platform.realBoxes = true;
    QString version;
    QString text;
    ModalScript script({[&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box != nullptr);
      text = box->text();
      version = box->informativeText();
      box->buttons().first()->click();
    }});
    w.frame->Action(CM_HELPABOUT)->trigger();
    QVERIFY(script.finished());
    QCOMPARE(script.Finish(), QStringList());
    QCOMPARE(text, QStringLiteral("Convert AutoDesk .DXF file into\nG-Code command sequence"));
    // DXFCUT_VERSION has to be a string literal, because the compiler joins it to the text before
    // it.
    QCOMPARE(version, QStringLiteral("dxfcut " DXFCUT_VERSION));
  }

  // The log keeps its lines packed: each comes back as it went in.
  void logKeepsEveryLineAsWritten() {
    LogView view;
    // The lines hold an empty string and characters that take more than one byte in UTF-8. The
    // second batch adds one outside the 16-bit range, a replacement character, and spaces at both
    // ends that must not be trimmed.
    const QStringList first{QStringLiteral("LINE 0/0 to 1/0"), QString(), QString::fromUtf16(u"Maße € 5")};
    const QStringList second{QString::fromUtf16(u"図面 🔧"), QString::fromUtf16(u"bad � byte"),
                             QStringLiteral("  two  spaces  ")};
    view.AppendLines(first);
    // An empty batch adds no row, so the count below is 3 + 0 + 3 = 6.
    view.AppendLines({});
    view.AppendLines(second);
    QCOMPARE(view.count(), 6);
    const QStringList all = first + second;
    for (int row = 0; row < view.count(); ++row) QCOMPARE(view.text(row), all[row]);
    // The rows run from 0 to 5, so row 6 is one past the end and must give an invalid value, not a
    // stray line.
    QVERIFY(!view.model()->data(view.model()->index(6, 0)).isValid());
    QVERIFY(!view.model()->data(view.model()->index(0, 0), Qt::DecorationRole).isValid());
  }

  // The pointer's place over the drawing, in the drawing's millimetres.
  void pointerPlaceInTheStatusBar() {
    TestWindow w;
    w.frame->resize(1200, 700);
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    QVERIFY(w.list->SwitchProfile("grbl"));
    w.list->OpenFile(WriteFile(*dir_, "circles.dxf", CirclesDxf()));
    QVERIFY(w.Idle());
    QTRY_VERIFY(w.frame->drawing()->view()->isVisible());
    DrawingView* view = w.frame->drawing()->view();
    const QPointF at = view->ToScreen({12.5, 7.25});
    // Built by hand because QTest::mouseMove takes whole pixels. Rounding the position could shift
    // the place shown away from 12.50 and 7.25.
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QCOMPARE(w.frame->pointerLabel()->text(), QStringLiteral("X 12.50  Y 7.25 mm"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view, &leave);
    // Once the pointer has left the view the label is empty, so no old place stays on display.
    QCOMPARE(w.frame->pointerLabel()->text(), QString());
  }

 private:
  // Shortcuts reach the active window only.
  [[nodiscard]] static bool ShowActive(TestWindow& w) {
    w.frame->show();
    // This only asks the window system for activation, which may come later or not at all, so the
    // result of the wait is returned for the caller to check.
    w.frame->activateWindow();
    return QTest::qWaitForWindowActive(w.frame.get());
  }

  // Made anew for each test and each data row; windows built within one test share it, which is
  // what lets a second window see the first one's layout.
  std::unique_ptr<ScratchSettings> settings_;
  std::unique_ptr<QTemporaryDir> dir_;
};

// Supplies main(), with an application object and a run of the private slots. The class with
// Q_OBJECT is defined in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(FrameTest)
#include "frame_test.moc"
