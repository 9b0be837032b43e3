// The whole program run: run log lifetime, window, exit status, locale.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "gui/command_ids.h"
#include "gui/conv_app.h"
#include "gui/icon_art.h"
#include "gui/main_frame.h"

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace

TEST(RunGui, RunLogWindowAndExit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString start = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  { std::ofstream("quon.txt") << "from an earlier run\n"; }
  // Numbers must not follow a comma-decimal environment.
  setenv("LC_ALL", "de_DE.UTF-8", 1);

  bool started = false;
  bool logEmptyAtStart = false;
  QString title;
  bool icon = false;
  bool cNumbers = false;
  char arg0[] = "dxfcut-gui";
  char* argv[] = {arg0, nullptr};
  const int status = dxfcut::RunGui(1, argv, [&](dxfcut::ConvApp& app) {
    started = true;
    logEmptyAtStart = Exists("quon.txt") && Contents("quon.txt").empty();
    dxfcut::MainFrame* frame = app.mainWindow();
    title = frame->windowTitle();
    icon = !frame->windowIcon().isNull();
    cNumbers = std::strtod("1.5", nullptr) == 1.5;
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
  EXPECT_TRUE(Exists(dir.filePath("quon.txt").toStdString()));
  EXPECT_EQ(Contents(dir.filePath("quon.txt").toStdString()), "");
}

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
      if (qAlpha(pixel) == 0) continue;
      ASSERT_EQ(pixel, picture.pixel(x, y)) << x << "," << y;
      if (!colours.contains(pixel)) colours << pixel;
    }
  }
  EXPECT_LE(colours.size(), 16);
  EXPECT_EQ(Contents(GUI_SOURCE_DIR "/resources/dxfcut.svg"), dxfcut::IconSvg().toStdString());
}
