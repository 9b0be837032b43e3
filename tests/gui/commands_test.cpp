// SPDX-License-Identifier: MIT
// The window's commands off the GUI thread: progress, cancel by Esc, the
// Cancel button and closing; what is disabled meanwhile; drops; the recent
// list and the profile item, both kept between runs.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <filesystem>

#include "gui/command_ids.h"
#include "gui/text_codec.h"
#include "gui_support.h"
#include "support/dxf_text.h"

using namespace dxfcut;
using namespace dxfcut::test;

namespace {

// Enough to read in several slices and to save in many reports.
constexpr std::size_t kBigDrawing = 20'000;
// Drawings the File menu lists.
constexpr int kRecent = 5;

// Hidden items are left out, so unused places of the recent list do not show up in a comparison.
QStringList VisibleTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions()) {
    if (action->isVisible()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  return texts;
}

// A directory is walked in no set order, so the names are sorted to compare with a fixed list. An
// empty result means an empty folder.
std::vector<std::string> Names(const QTemporaryDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(EncodePath(dir.path())))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Delivers a drag of urls onto the frame and, when it is taken, the drop.
bool Drop(MainFrame& frame, const QList<QUrl>& urls) {
  // The events only point to the data, so it has to outlive both of them. sendEvent returns after
  // the handler has run, which makes isAccepted the frame's answer.
  QMimeData mime;
  mime.setUrls(urls);
  const QPoint at = frame.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&frame, &enter);
  // A drag refused on entry never becomes a drop, so no drop event is sent.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&frame, &drop);
  return drop.isAccepted();
}

}  // namespace

// Each test queues the dialog answers on the window's platform, starts a command and waits for
// Idle before it looks at the result. To act in the middle of a command it sets a ProgressGate
// first, waits for Reached, does its work and then calls Release. Boxes and dialog runs are
// recorded by the platform, so an empty record proves that none was shown.
class CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test and cleanup after it, so recent files and the profile do
  // not leak from one test to the next. Windows made one after another within a test share the
  // settings, which is how a restart is played.
  void init() {
    settings_ = std::make_unique<ScratchSettings>();
    dir_ = std::make_unique<QTemporaryDir>();
  }
  void cleanup() {
    dir_.reset();
    settings_.reset();
  }

  void escapeCancelsOpen() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    // A drawing converted before: the cancelled Open leaves none.
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "small.dxf", CleanDxf())};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    QVERIFY(w.list->CeSave());
    // Lines logged from here on belong to the cancelled command alone.
    const qsizetype linesBefore = w.LogLines().size();

    const std::string big = WriteFile(*dir_, "big.dxf", ChainDxf(kBigDrawing, "0"));
    w.platform.dialogs.openAnswers = {big};
    {
      // Held past half a second within the file, the command shows how far it is.
      ProgressGate gate(w.list->commands().converter(), Phase::Reading, 2);
      w.list->openButton->click();
      QVERIFY(gate.Reached());
      // The panel appears some time after the command starts, so this polls while the gate holds
      // the reading.
      QTRY_VERIFY(w.list->progressPanel->isVisible());
      QCOMPARE(w.list->progressLabel->text(), QStringLiteral("Reading"));
      // Strictly between the ends: the bar shows a place within the file, not just a start or a
      // finish.
      QVERIFY(w.list->progressBar->value() > 0);
      QVERIFY(w.list->progressBar->value() < w.list->progressBar->maximum());
      // Esc comes before the release, so the request is already there when reading goes on. The
      // other way round the command might finish first.
      QTest::keyClick(w.frame.get(), Qt::Key_Escape);
      gate.Release();
      QVERIFY(w.Idle());
    }
    QVERIFY(!w.list->progressPanel->isVisible());
    // Exactly one new line, so nothing of the half-read drawing reached the log.
    QCOMPARE(w.LogLines().mid(linesBefore), QStringList{QStringLiteral("Cancelled: ") + DecodePath(big)});
    // The earlier small drawing was convertible, so false here means that the cancelled Open took
    // its result away as well.
    QVERIFY(!w.list->CeSave());
    QVERIFY(w.state.drawing.entities.empty());
    QCOMPARE(w.state.drawing.main.size(), std::size_t{0});
    QCOMPARE(w.list->commands().converter().outputName(), std::string());
    QVERIFY(w.platform.screen.boxes.empty());
    // The leading newline pins the message to a line of its own, the last one in the run log.
    QVERIFY(w.runLog.str().ends_with("\nCancelled: " + big + "\n"));
    w.PrepareMenu(w.frame->fileMenu());
    QVERIFY(!w.frame->Action(CM_FILESAVE)->isEnabled());
    // A cancelled drawing is not one to come back to.
    QCOMPARE(w.list->RecentFiles(), QStringList{dir_->filePath("small.dxf")});
  }

  void cancelButtonCancelsSave() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    // The drawing gets a folder of its own, so that anything found in dir_ afterwards was left by
    // the save.
    QTemporaryDir drawings;
    const std::string big = WriteFile(drawings, "big.dxf", ChainDxf(kBigDrawing, "0"));
    w.platform.dialogs.openAnswers = {big};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    QVERIFY(w.list->CeSave());
    const qsizetype linesBefore = w.LogLines().size();

    const std::string target = EncodePath(dir_->filePath("big.TXT"));
    w.platform.dialogs.saveAnswers = {target};
    {
      // With part of the program written.
      ProgressGate gate(w.list->commands().converter(), Phase::Saving, 3);
      w.PrepareMenu(w.frame->fileMenu());
      w.frame->Action(CM_FILESAVEAS)->trigger();
      QVERIFY(gate.Reached());
      QTRY_VERIFY(w.list->progressPanel->isVisible());
      QCOMPARE(w.list->progressLabel->text(), QStringLiteral("Saving"));
      QVERIFY(w.list->progressBar->value() > 0);
      QTest::mouseClick(w.list->cancelButton, Qt::LeftButton);
      gate.Release();
      QVERIFY(w.Idle());
    }
    // No program, whole or partial, under the name or beside it.
    QCOMPARE(Names(*dir_), std::vector<std::string>{});
    // The message names the save target, not the drawing.
    QCOMPARE(w.LogLines().mid(linesBefore), QStringList{QStringLiteral("Cancelled: ") + DecodePath(target)});
    QVERIFY(w.runLog.str().ends_with("\nCancelled: " + target + "\n"));
    QVERIFY(w.platform.screen.boxes.empty());
    // Unlike a cancelled Open, a cancelled save keeps the converted drawing. The output name also
    // stays the one derived from the drawing, big.TXT beside big.dxf, and does not become the
    // abandoned target.
    QVERIFY(w.list->CeSave());
    QCOMPARE(w.list->commands().converter().outputName(), EncodePath(drawings.filePath("big.TXT")));

    w.list->saveButton->click();  // and the drawing still saves
    QVERIFY(w.Idle());
    // Save took the derived name, so the program is now in the drawings folder.
    QCOMPARE(w.LogLines().last(), drawings.filePath("big.TXT"));
  }

  void commandsAreDisabledWhileOneRuns() {
    TestWindow w;
    // This first drawing makes Save and the first recent item available. Finding them disabled
    // later is then due to the running command and not to an empty window.
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", CleanDxf())};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "big.dxf", ChainDxf(kBigDrawing, "0"))};
    const auto enabled = [&](int id) { return w.frame->Action(id)->isEnabled(); };
    {
      ProgressGate gate(w.list->commands().converter(), Phase::Building);
      w.list->openButton->click();
      QVERIFY(gate.Reached());
      QVERIFY(w.list->Busy());
      w.PrepareMenu(w.frame->fileMenu());
      w.PrepareMenu(w.frame->helpMenu());
      for (int id : {CM_FILEOPEN, CM_FILESAVE, CM_FILESAVEAS, CM_FILEPROFILE, CM_FILERECENT1, CM_HELPABOUT})
        QVERIFY2(!enabled(id), qPrintable(w.frame->Action(id)->text()));
      // Exit stays available, since closing the window is one of the ways to cancel.
      QVERIFY(enabled(CM_EXIT));
      QVERIFY(!w.list->openButton->isEnabled());
      QVERIFY(!w.list->saveButton->isEnabled());
      // Nor does a command asked for by its identifier start.
      w.list->Command(CM_FILESAVEAS);
      // The two runs are the two Open dialogs. A third would be Save As, started past the disabled
      // menu item, so Command has to refuse on its own while busy.
      QCOMPARE(w.platform.dialogs.runs.size(), std::size_t{2});
      gate.Release();
      QVERIFY(w.Idle());
    }
    QVERIFY(w.list->CeSave());
    w.PrepareMenu(w.frame->fileMenu());
    // The same items as above, all back once the command is done.
    for (int id : {CM_FILEOPEN, CM_FILESAVE, CM_FILESAVEAS, CM_FILEPROFILE, CM_FILERECENT1}) QVERIFY(enabled(id));
    QVERIFY(w.list->openButton->isEnabled());
    QVERIFY(w.list->saveButton->isEnabled());
  }

  void closingCancelsFirst() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    const std::string big = WriteFile(*dir_, "big.dxf", ChainDxf(kBigDrawing, "0"));
    w.platform.dialogs.openAnswers = {big};
    {
      ProgressGate gate(w.list->commands().converter(), Phase::Reading);
      w.list->openButton->click();
      QVERIFY(gate.Reached());
      // close() returns false because the window does not go while a command runs. It takes the
      // call as a request to cancel and stays visible until the work has stopped.
      QVERIFY(!w.frame->close());
      QVERIFY(w.frame->isVisible());
      gate.Release();
      QVERIFY(w.Idle());
    }
    // Nobody calls close() again: the window goes by itself after the cancelled command, perhaps a
    // little later than Idle, hence the polling.
    QTRY_VERIFY(!w.frame->isVisible());
    QCOMPARE(w.LogLines().last(), QStringLiteral("Cancelled: ") + DecodePath(big));
    QVERIFY(!w.list->CeSave());
  }

  void droppedDrawingOpens() {
    TestWindow w;
    w.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    // The capital extension shows that case does not matter when a drop is judged.
    const std::string path = WriteFile(*dir_, "Part.DXF", CleanDxf());
    const QUrl url = QUrl::fromLocalFile(DecodePath(path));
    // Only one local DXF file is taken.
    const std::string text = WriteFile(*dir_, "notes.txt", "not a drawing");
    // Refused in turn are another extension, two files at once and an address that is not local.
    // The empty log afterwards shows that none of them started a command.
    QVERIFY(!Drop(*w.frame, {QUrl::fromLocalFile(DecodePath(text))}));
    QVERIFY(!Drop(*w.frame, {url, url}));
    QVERIFY(!Drop(*w.frame, {QUrl(QStringLiteral("https://example.org/part.dxf"))}));
    QVERIFY(w.LogLines().isEmpty());

    QVERIFY(Drop(*w.frame, {url}));
    QVERIFY(w.Idle());
    QVERIFY(w.platform.dialogs.runs.empty());  // no dialog
    QCOMPARE(w.LogLines(), (QStringList{"1 Primary drawing objects in file.", "Sorted cutting line follows:",
                                        "LINE 0/0 to 25/0", "Cutting line complete, no errors."}));
    QVERIFY(w.list->CeSave());
    // A drop leaves the same traces as the dialog would: the name for the next Open and an entry
    // in the recent list.
    QCOMPARE(w.list->commands().openData.fileName, path);
    QCOMPARE(w.list->RecentFiles(), QStringList{DecodePath(path)});
  }

  void recentListSurvivesARestart() {
    QStringList paths;
    // Six drawings for five places: part0 drops out and the list runs from part5 down to part1.
    // part2 is the one with errors.
    for (int i = 0; i < kRecent + 1; ++i) {
      paths << DecodePath(WriteFile(*dir_, QStringLiteral("part%1.dxf").arg(i), i == 2 ? DxfWithGap() : CleanDxf()));
    }
    {
      // This window is destroyed at the end of the block, so the next one can know the list only
      // from the settings.
      TestWindow first;
      for (const QString& path : paths) {
        first.platform.dialogs.openAnswers = {EncodePath(path)};
        first.list->openButton->click();
        QVERIFY(first.Idle());
      }
      // A drawing with errors counts; the oldest falls off the end.
      first.PrepareMenu(first.frame->fileMenu());
      QCOMPARE(first.list->RecentFiles().size(), kRecent);
    }
    TestWindow w;
    w.PrepareMenu(w.frame->fileMenu());
    QStringList expected = {"&Open", "&Save", "Save &As", "Save a&nyway...", "&Run", "-", "&Profile...", "-"};
    // Newest first: i = 0 gives "&1" with part5, i = 4 gives "&5" with part1.
    for (int i = 0; i < kRecent; ++i) expected << QStringLiteral("&%1 %2").arg(i + 1).arg(paths[kRecent - i]);
    expected << "-" << "E&xit";
    QCOMPARE(VisibleTexts(w.frame->fileMenu()), expected);
    for (int i = 0; i < kRecent; ++i) QVERIFY(w.frame->Action(CM_FILERECENT1 + i)->isEnabled());

    // An item opens its drawing without the dialog, and moves it to the top.
    w.frame->Action(CM_FILERECENT1 + 2)->trigger();
    QVERIFY(w.Idle());
    QVERIFY(w.platform.dialogs.runs.empty());
    // The item at offset 2 was the third, paths[5 - 2], which is part3. The order is now part3,
    // part5, part4, part2, part1.
    QCOMPARE(w.list->commands().openData.fileName, EncodePath(paths[kRecent - 2]));
    QCOMPARE(w.LogLines().last(), QStringLiteral("Cutting line complete, no errors."));
    QCOMPARE(w.list->RecentFiles().first(), paths[kRecent - 2]);
    QCOMPARE(w.frame->Action(CM_FILERECENT1)->text(), QStringLiteral("&1 ") + paths[kRecent - 2]);

    // One that is gone says so and leaves the list.
    const QString gone = w.list->RecentFiles()[1];
    // Offset 1 is part5 after the move, so the list is read again and not taken from the order
    // above.
    QVERIFY(QFile::remove(gone));
    w.frame->Action(CM_FILERECENT1 + 1)->trigger();
    QVERIFY(w.Idle());
    QCOMPARE(w.platform.screen.boxes.size(), std::size_t{1});
    QCOMPARE(w.platform.screen.boxes[0], (Box{EncodePath(gone), "File not found", 48}));
    QCOMPARE(w.list->RecentFiles().size(), kRecent - 1);
    QVERIFY(!w.list->RecentFiles().contains(gone));
    // Four entries are left, so the fifth item, at offset 4, has to be hidden.
    QVERIFY(!w.frame->Action(CM_FILERECENT1 + kRecent - 1)->isVisible());
  }

  // Three windows in turn share one set of settings. The first picks a profile and meets bad ones,
  // the second starts with the kept choice and moves to a file, and the third finds that file
  // broken.
  void profileItemPicksAndKeepsAProfile() {
    {
      TestWindow w;
      QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: classic"));
      w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", CleanDxf())};
      w.list->openButton->click();
      QVERIFY(w.Idle());
      QVERIFY(w.list->CeSave());

      // A bundled profile by name.
      w.platform.profileAnswers = {"grbl"};
      w.PrepareMenu(w.frame->fileMenu());
      QVERIFY(w.frame->Action(CM_FILEPROFILE)->isEnabled());
      w.frame->Action(CM_FILEPROFILE)->trigger();
      // Each run of the profile dialog leaves a record of the names it offered and the one it
      // marked as current.
      QCOMPARE(w.platform.profileOffers.size(), std::size_t{1});
      const std::vector<std::string>& bundled = w.platform.profileOffers[0].bundled;
      for (const char* name : {"classic", "grbl", "linuxcnc"})
        QVERIFY2(std::find(bundled.begin(), bundled.end(), name) != bundled.end(), name);
      QCOMPARE(w.platform.profileOffers[0].current, std::string("classic"));
      QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: grbl"));
      QCOMPARE(w.list->profile().name, std::string("grbl"));
      // The drawing on screen is converted again, for this profile: its output name, say.
      QVERIFY(w.Idle());
      // The new conversion runs as a command of its own, so the output name is good only after
      // Idle. It turns from the classic .TXT into .nc.
      QVERIFY(w.list->CeSave());
      QCOMPARE(w.list->commands().converter().outputName(), EncodePath(dir_->filePath("part.nc")));
      QCOMPARE(w.LogLines().last(), QStringLiteral("Cutting line complete, no errors."));

      // A bad file: its errors in a box, and grbl stays.
      const std::string bad = WriteFile(*dir_, "bad.toml", "[output]\ndecimals = 5\n");
      w.platform.profileAnswers = {bad};
      w.frame->Action(CM_FILEPROFILE)->trigger();
      QCOMPARE(w.platform.screen.boxes.size(), std::size_t{1});
      QCOMPARE(w.platform.screen.boxes[0],
               (Box{bad + ":2:12: [output] decimals must be an integer from 2 to 4, not 5", "Profile not loaded",
                        48}));
      QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: grbl"));
      QCOMPARE(w.list->profile().name, std::string("grbl"));
      // Several errors: one line each in the one box, in file order.
      const std::string worse = WriteFile(*dir_, "worse.toml", "[output]\ndecimals = 5\nextension = 3\n");
      w.platform.profileAnswers = {worse};
      w.frame->Action(CM_FILEPROFILE)->trigger();
      QCOMPARE(w.platform.screen.boxes.size(), std::size_t{2});
      QCOMPARE(w.platform.screen.boxes[1],
               (Box{worse + ":2:12: [output] decimals must be an integer from 2 to 4, not 5\n" + worse +
                        ":3:13: [output] extension must be \".\" and a name without \"/\" or \"\\\", as \".nc\", not 3",
                    "Profile not loaded", 48}));
      QCOMPARE(w.list->profile().name, std::string("grbl"));

      // Cancel changes nothing.
      w.platform.profileAnswers = {std::nullopt};
      // An empty answer stands for Cancel. The dialog still ran, so its offer is recorded.
      w.frame->Action(CM_FILEPROFILE)->trigger();
      QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: grbl"));
      QCOMPARE(w.platform.profileOffers.back().current, std::string("grbl"));
    }
    {
      // The next run starts with it.
      TestWindow w;
      QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: grbl"));
      QCOMPARE(w.list->profile().name, std::string("grbl"));

      const std::string shop = WriteFile(*dir_, "shop.toml", "[output]\nextension = \".ngc\"\n");
      w.platform.profileAnswers = {shop};
      w.frame->Action(CM_FILEPROFILE)->trigger();
      QVERIFY(w.platform.screen.boxes.empty());
      // The label has only the file name, and the tool tip tells where the file is.
      QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: shop.toml"));
      QCOMPARE(w.list->profileLabel->toolTip(), DecodePath(shop));
      w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", CleanDxf())};
      w.list->openButton->click();
      QVERIFY(w.Idle());
      // The extension from the file replaces that of the drawing, so part.dxf gives part.ngc.
      QCOMPARE(w.list->commands().converter().outputName(), EncodePath(dir_->filePath("part.ngc")));
      // Now broken on disk.
      WriteFile(*dir_, "shop.toml", "[output\n");
    }
    {
      // A profile that no longer loads: its errors once the window runs, and classic.
      TestWindow w;
      QCOMPARE(w.list->profileLabel->text(), QStringLiteral("Profile: classic"));
      // The label is right as soon as the window exists, but the box waits for the event loop, so
      // it is polled for.
      QTRY_COMPARE(w.platform.screen.boxes.size(), std::size_t{1});
      QCOMPARE(w.platform.screen.boxes[0].caption, std::string("Profile not loaded"));
      QVERIFY(w.platform.screen.boxes[0].text.starts_with(EncodePath(dir_->filePath("shop.toml")) + ":1:"));
    }
  }

 private:
  // Held by pointer so that init can make a new one for each test while the test object stays.
  std::unique_ptr<ScratchSettings> settings_;
  std::unique_ptr<QTemporaryDir> dir_;
};

// Supplies main with a QApplication and runs the private slots as tests. The moc include below is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
