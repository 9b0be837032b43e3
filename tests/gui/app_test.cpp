// SPDX-License-Identifier: MIT
// The whole program run: run log lifetime, window, exit status, locale.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <locale.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "gui/command_ids.h"
#include "gui/conv_app.h"
#include "gui/icon_art.h"
#include "gui/list_window.h"
#include "gui/main_frame.h"
#include "gui/text_codec.h"
#include "gui_support.h"
#include "support/fixture.h"

using dxfcut::test::PathExists;
using dxfcut::test::ReadFileBytes;

// The program runs inside the test process with no argument but its name. The callback only
// records what it sees in locals, and the expectations wait until RunGui has returned and the
// folder is restored.
TEST(RunGui, RunLogWindowAndExit) {
  // Probed without touching this process's locale.
  const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t{});
  // Without the locale the program could not switch to decimal commas at all, and the number check
  // below would pass without testing anything.
  if (german == locale_t{}) GTEST_SKIP() << "locale de_DE.UTF-8 not installed (bash scripts/test-locale.sh makes it)";
  freelocale(german);
  dxfcut::test::ScratchSettings settings;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString start = QDir::currentPath();
  // The run log is opened under a relative name, so the current folder decides where it lands. The
  // old line put there next tells an emptied log from one that was never touched.
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  { std::ofstream("quon.txt") << "from an earlier run\n"; }
  // Numbers must not follow a comma-decimal environment.
  setenv("LC_ALL", "de_DE.UTF-8", 1);

  // These start false, so a callback that is never called fails the expectations.
  bool started = false;
  bool logEmptyAtStart = false;
  QString title;
  bool icon = false;
  bool cNumbers = false;
  char arg0[] = "dxfcut-gui";
  char* argv[] = {arg0, nullptr};
  const int status = dxfcut::RunGui(1, argv, [&](dxfcut::ConvApp& app) {
    started = true;
    logEmptyAtStart = PathExists("quon.txt") && ReadFileBytes("quon.txt").empty();
    dxfcut::MainFrame* frame = app.mainWindow();
    title = frame->windowTitle();
    icon = !frame->windowIcon().isNull();
    // strtod follows the numeric locale. With a decimal comma it would stop at the point and
    // return 1, so 1.5 shows that the C rules are in force.
    cNumbers = std::strtod("1.5", nullptr) == 1.5;
    // The zero timer leaves Exit to the event loop instead of triggering it inside this callback.
    // With the frame as context it is dropped if the frame goes first.
    QTimer::singleShot(0, frame, [frame] { frame->Action(dxfcut::CM_EXIT)->trigger(); });
  });
  unsetenv("LC_ALL");
  QDir::setCurrent(start);

  EXPECT_TRUE(started);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(logEmptyAtStart);
  EXPECT_EQ(title, QStringLiteral("DXF->G-Code"));
  EXPECT_TRUE(icon);
  EXPECT_TRUE(cNumbers);
  // No command: an empty log replaces the earlier one.
  EXPECT_TRUE(PathExists(dir.filePath("quon.txt").toStdString()));
  EXPECT_EQ(ReadFileBytes(dir.filePath("quon.txt").toStdString()), "");
}

// dxfcut-gui FILE: FILE opened and converted at start, as File, Open would
// without its dialog, with the boxes of the real platform.
TEST(RunGui, FileGivenAtStartOpensWithoutTheDialog) {
  struct Case {
    const char* what;
    std::optional<std::string> dxf;  // none: the file is missing
    std::vector<std::pair<QString, QString>> boxes;  // caption, text; "PATH" stands for the file
    QString lastLine;  // empty: no line at all
    // Also picks the object count expected in the first log line: 1 for the clean drawing, 2 for
    // the one with errors.
    bool converted;
  };
  const Case cases[] = {
      {"clean drawing", dxfcut::test::CleanDxf(), {}, "Cutting line complete, no errors.", true},
      {"missing file", std::nullopt, {{"File not found", "PATH"}}, "", false},
      {"drawing with errors",
       dxfcut::test::DxfWithGap(),
       {{"DXF Convert", "File has errors. See quon.txt for details."}},
       "LINE 51/0 to 76/0",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dxfcut::test::ScratchSettings settings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString start = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const std::string path = dxfcut::EncodePath(dir.filePath("part.dxf"));
    if (c.dxf) std::ofstream(path, std::ios::binary) << *c.dxf;

    QStringList lines;
    // Starts as the opposite of what is expected, so a command that never finishes cannot pass.
    bool converted = !c.converted;
    QStringList failures;
    std::string shownName;
    // The end of a string literal lies past its terminating null, so arg0 is complete. The path
    // brings no terminator and gets one below.
    std::vector<char> arg0(std::begin("dxfcut-gui"), std::end("dxfcut-gui"));
    std::vector<char> arg1(path.begin(), path.end());
    arg1.push_back('\0');
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // Lives outside the callback because the boxes come up after it has returned. The
    // CommandFinished handler ends it.
    std::unique_ptr<dxfcut::test::ModalScript> script;
    const int status = dxfcut::RunGui(2, argv, [&](dxfcut::ConvApp& app) {
      std::vector<dxfcut::test::ModalScript::Step> steps;
      for (const auto& [caption, text] : c.boxes) {
        steps.push_back([&, caption = caption, text = text](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          // An unexpected dialog is noted and closed, since left open it would keep the run from
          // ending.
          if (box == nullptr) {
            failures << QStringLiteral("not a box: %1").arg(modal->windowTitle());
            modal->close();
            return;
          }
          if (box->windowTitle() != caption) failures << box->windowTitle();
          // The folder is new for each case, so the table can only hold a marker for the path.
          if (box->text() != (text == "PATH" ? dxfcut::DecodePath(path) : text)) failures << box->text();
          box->buttons().first()->click();
        });
      }
      script = std::make_unique<dxfcut::test::ModalScript>(std::move(steps));
      dxfcut::MainFrame* frame = app.mainWindow();
      dxfcut::ListWindow* list = frame->client();
      QObject::connect(list, &dxfcut::ListWindow::CommandFinished, frame, [&, frame, list] {
        // Asked before Finish, while the script can still tell whether a box is outstanding.
        if (!script->finished()) failures << QStringLiteral("a box did not show");
        failures << script->Finish();
        script.reset();
        // The window is gone once RunGui returns, so what the checks need is copied out before
        // Exit.
        for (int i = 0; i < list->LogList->count(); ++i) lines << list->LogList->text(i);
        converted = list->CeSave();
        shownName = list->commands().openData.fileName;
        frame->Action(dxfcut::CM_EXIT)->trigger();
      });
    });
    const std::string runLog = ReadFileBytes(dir.filePath("quon.txt").toStdString());
    QDir::setCurrent(start);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(converted, c.converted);
    // last() must not be called on an empty list, and a missing file logs no line.
    EXPECT_EQ(lines.isEmpty() ? QString() : lines.last(), c.lastLine);
    if (c.dxf) {
      EXPECT_EQ(lines.first(), QStringLiteral("%1 Primary drawing objects in file.").arg(c.converted ? 1 : 2));
      // A search from the back limited to position 0 can match only at the start, so this is a
      // prefix test.
      EXPECT_EQ(runLog.rfind("Parsing file: " + path, 0), 0u);
    } else {
      EXPECT_EQ(runLog, "");
    }
    // The next Open dialog starts from it.
    EXPECT_EQ(shownName, path);
  }
}

// Holds the PNG and SVG in resources to what the drawing code produces, so a change to the artwork
// has to come with new files.
TEST(Icon, CommittedFilesAreThePicture) {
  const QImage png(QStringLiteral(GUI_SOURCE_DIR "/resources/dxfcut.png"));
  ASSERT_FALSE(png.isNull());
  ASSERT_EQ(png.size(), QSize(32, 32));
  const QImage picture = dxfcut::IconImage();
  QList<QRgb> colours;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb pixel = png.pixel(x, y);
      ASSERT_EQ(qAlpha(pixel) == 0, qAlpha(picture.pixel(x, y)) == 0) << x << "," << y;
      // The colour bits of a fully transparent pixel do not show, so they are neither compared nor
      // counted.
      if (qAlpha(pixel) == 0) continue;
      ASSERT_EQ(pixel, picture.pixel(x, y)) << x << "," << y;
      if (!colours.contains(pixel)) colours << pixel;
    }
  }
  // Counts the distinct colours of visible pixels; transparency is not one of them.
  EXPECT_LE(colours.size(), 16);
  EXPECT_EQ(ReadFileBytes(GUI_SOURCE_DIR "/resources/dxfcut.svg"), dxfcut::IconSvg().toStdString());
}
