// SPDX-License-Identifier: MIT
// Repeated Opens of a large drawing end at the memory of one: each Open
// releases the drawing and the picture before it.
#include <QtTest>
#include <fstream>
#include <memory>

#include "gui/conv_app.h"
#include "gui_support.h"
#include "support/dxf_text.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

using namespace dxfcut;
using namespace dxfcut::test;

namespace {

// Resident memory of this process, in bytes, as the system counts it.
long long Resident() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0;
  long long resident = 0;
  statm >> size >> resident;
  return resident * 4096;
}

constexpr std::size_t kEntities = 1'000'000;
constexpr int kOpens = 10;

}  // namespace

class MemoryTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { settings_ = std::make_unique<ScratchSettings>(); }
  void cleanup() { settings_.reset(); }

  // Under grbl the listing is a few lines per Open: what stays is the drawing's.
  void tenOpensHoldOneDrawing() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's own memory hides the window's");
#endif
#if __has_include(<valgrind/valgrind.h>)
    if (RUNNING_ON_VALGRIND) QSKIP("memcheck's own memory hides the window's");
#endif
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "big.dxf", ChainDxf(kEntities, "1"));
    TestWindow w;
    QVERIFY(w.list->SwitchProfile("grbl"));
    long long first = 0;
    std::weak_ptr<const ConversionPicture> before;
    for (int open = 1; open <= kOpens; ++open) {
      w.list->OpenFile(path);
      QVERIFY(w.Idle(120000));
      QCoreApplication::processEvents();
      QCOMPARE(w.list->commands().lastOpen, OpenOutcome::Clean);
      QCOMPARE(w.list->picture()->picture.paths.size(), kEntities);
      // No one holds the picture of the Open before.
      QVERIFY2(before.expired(), qPrintable(QStringLiteral("open %1").arg(open)));
      before = w.list->picture();
      if (open == 1) first = Resident();
    }
    const long long last = Resident();
    qInfo("resident after 1 Open: %lld MB, after %d: %lld MB", first >> 20, kOpens, last >> 20);
    QVERIFY2(last * 10 <= first * 11, qPrintable(QStringLiteral("%1 MB after one Open, %2 MB after %3")
                                                      .arg(first >> 20).arg(last >> 20).arg(kOpens)));
  }

 private:
  std::unique_ptr<ScratchSettings> settings_;
};

int main(int argc, char** argv) {
  // As the window's own start-up does, before any thread.
  ShareOneArena();
  QApplication app(argc, argv);
  MemoryTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "memory_test.moc"
