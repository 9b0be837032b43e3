// SPDX-License-Identifier: MIT
// The window when a save or a drawing goes wrong: a write that fails half-way,
// missing and self-referring blocks, a program over the move limit, a FIFO
// given as a drawing or a profile.
#include <signal.h>
#include <sys/resource.h>

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gui/command_ids.h"
#include "gui/text_codec.h"
#include "gui_support.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

using namespace dxfcut;
using namespace dxfcut::test;

namespace {

using Groups = std::vector<std::pair<int, std::string>>;

void Append(Groups& to, const Groups& more) { to.insert(to.end(), more.begin(), more.end()); }

Groups InsertOf(const std::string& block) { return {{0, "INSERT"}, {8, "1"}, {2, block}, {10, "0"}, {20, "0"}}; }

Groups Repeated(const Groups& groups, int times) {
  Groups all;
  for (int i = 0; i < times; ++i) Append(all, groups);
  return all;
}

std::string WithBlocks(const std::vector<std::pair<std::string, Groups>>& blocks, const Groups& entities) {
  Groups all = {{0, "SECTION"}, {2, "BLOCKS"}};
  for (const auto& [name, body] : blocks) {
    Append(all, {{0, "BLOCK"}, {5, name}});
    Append(all, body);
    Append(all, {{0, "ENDBLK"}});
  }
  Append(all, {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
  Append(all, entities);
  Append(all, {{0, "ENDSEC"}, {0, "EOF"}});
  DxfText text;
  for (const auto& [code, value] : all) text.Pair(code, value);
  return text.str();
}

// L0 holds leaf; each of `levels` blocks inserts the one below `fanout`
// times; the drawing inserts the top one.
std::string Nested(const Groups& leaf, int levels, int fanout) {
  std::vector<std::pair<std::string, Groups>> blocks = {{"L0", leaf}};
  for (int level = 1; level <= levels; ++level) {
    blocks.push_back({"L" + std::to_string(level), Repeated(InsertOf("L" + std::to_string(level - 1)), fanout)});
  }
  return WithBlocks(blocks, InsertOf("L" + std::to_string(levels)));
}

// 10^4 move lines, some 200 kB of G-code.
std::string TenThousandMoves() {
  Groups polyline = {{0, "POLYLINE"}, {8, "1"}};
  for (int i = 0; i <= 100; ++i) Append(polyline, {{0, "VERTEX"}, {10, std::to_string(i % 2)}, {20, "0"}});
  Append(polyline, {{0, "SEQEND"}});
  return Nested(polyline, 2, 10);
}

// Temporary files of a save: ".NAME.XXXXXX.tmp".
QStringList Temporaries(const QTemporaryDir& dir) {
  return QDir(dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
}

// For its lifetime, no file of this process may grow past `bytes`: writes
// beyond fail with EFBIG, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previousAction_ = signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, previous_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previousAction_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previousAction_ = SIG_DFL;
};

const Box kErrorsBox{"File has errors. See quon.txt for details.", "DXF Convert", 48};

}  // namespace

class ReliabilityWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The recent list and dialog folders of these windows stay out of the
  // user's own settings.
  void init() {
    settings_ = std::make_unique<ScratchSettings>();
    dir_ = std::make_unique<QTemporaryDir>();
  }
  void cleanup() {
    dir_.reset();
    settings_.reset();
  }

  // Once a failed save left a cut-off program that looked complete.
  void failedSaveLeavesTheOldFile() {
    TestWindow w;
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", TenThousandMoves())};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    QVERIFY(w.list->CeSave());
    const std::string out = w.list->commands().converter().outputName();
    const std::string old = "G21\r\nG1 X1 Y1 F10\r\n";
    WriteFile(*dir_, "part.TXT", old);
    QCOMPARE(ReadFileBytes(out), old);
    {
      const FileSizeLimit limit(64 * 1024);
      w.list->saveButton->click();
      QVERIFY(w.Idle());
    }
    QCOMPARE(w.platform.screen.boxes, (std::vector<Box>{{out, "Can't write file", 48}}));
    QVERIFY(!w.LogLines().contains("Saved to:"));
    QCOMPARE(ReadFileBytes(out), old);
    QCOMPARE(Temporaries(*dir_), QStringList());

    // The same save with room enough puts the whole program in place.
    w.list->saveButton->click();
    QVERIFY(w.Idle());
    QCOMPARE(w.platform.screen.boxes.size(), std::size_t{1});
    QVERIFY(w.LogLines().contains("Saved to:"));
    QVERIFY(ReadFileBytes(out).size() > 64 * 1024);
    QCOMPARE(Temporaries(*dir_), QStringList());
  }

  // Once "Cutting line complete, no errors." and a program of "G21" alone;
  // a thousand INSERTs then gave a thousand boxes at save time.
  void missingBlockIsAConversionWithErrors() {
    TestWindow w;
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", WithBlocks({}, Repeated(InsertOf("NOPE"), 1000)))};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    QVERIFY(!w.list->CeSave());
    QCOMPARE(w.platform.screen.boxes, (std::vector<Box>{kErrorsBox}));
    QCOMPARE(w.LogLines().count("**ERROR** Block not found: NOPE"), 1);
    // Listing these 1 000 INSERTs once took seconds: scrolling to each new
    // line laid out every line before it again, unless all have one height.
    QVERIFY(w.list->LogList->uniformItemSizes());
    QVERIFY(!w.LogLines().contains("Cutting line complete, no errors."));
    w.PrepareMenu(w.frame->fileMenu());
    QVERIFY(!w.frame->Action(CM_FILESAVE)->isEnabled());

    // Saved anyway: one box per name and save.
    QVERIFY(!w.list->saveButton->isEnabled());
    for (std::size_t save = 1; save <= 2; ++save) {
      w.platform.goOnAnswers = {true};
      w.list->Command(CM_FILESAVEANYWAY);
      QVERIFY(w.Idle());
      QCOMPARE(w.platform.screen.boxes.size(), 1 + save);
      QCOMPARE(w.platform.screen.boxes.back(), (Box{"NOPE", "Block not found", 0}));
    }
  }

  // 1 000 missing names once meant 1 000 boxes at every save.
  void missingBlocksAreOneBoxPerSave() {
    TestWindow w;
    Groups inserts;
    for (int i = 0; i < 1000; ++i) Append(inserts, InsertOf("N" + std::to_string(1000 + i)));
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", WithBlocks({}, inserts))};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    QCOMPARE(w.platform.screen.boxes, (std::vector<Box>{kErrorsBox}));
    const Box missing{"N1000, N1001, N1002, N1003, N1004, N1005, N1006, N1007, N1008, N1009, N1010, N1011, N1012, "
                      "N1013, N1014, N1015, N1016, N1017, N1018, N1019 and 980 more",
                      "Blocks not found", 0};
    for (std::size_t save = 1; save <= 2; ++save) {
      w.platform.goOnAnswers = {true};
      w.list->Command(CM_FILESAVEANYWAY);
      QVERIFY(w.Idle());
      QCOMPARE(w.platform.screen.boxes.size(), 1 + save);
      QCOMPARE(w.platform.screen.boxes.back(), missing);
    }
  }

  // Two blocks inserting each other 50 times once gave 2 500 boxes.
  void selfReferringBlocksBoxOncePerNameAndSave() {
    TestWindow w;
    const std::string drawing = WithBlocks({{"A", Repeated(InsertOf("B"), 50)}, {"B", Repeated(InsertOf("A"), 50)}},
                                           [] {
                                             Groups both = InsertOf("A");
                                             Append(both, InsertOf("B"));
                                             return both;
                                           }());
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", drawing)};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    QVERIFY(w.list->CeSave());
    QVERIFY(w.platform.screen.boxes.empty());
    const std::vector<Box> perSave = {{"A", "Block refers to itself", 0}, {"B", "Block refers to itself", 0}};
    std::vector<Box> expected;
    for (int save = 0; save < 2; ++save) {
      w.list->saveButton->click();
      QVERIFY(w.Idle());
      expected.insert(expected.end(), perSave.begin(), perSave.end());
      QCOMPARE(w.platform.screen.boxes, expected);
    }
  }

  // 40 blocks each inserting the next 10 times once wrote G-code until the
  // disk was full, and the window did not answer meanwhile.
  void moveLimitIsAConversionWithErrors() {
    TestWindow w;
    const Groups line = {{0, "LINE"}, {8, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}};
    w.platform.dialogs.openAnswers = {WriteFile(*dir_, "part.dxf", Nested(line, 39, 10))};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    QVERIFY(!w.list->CeSave());
    QCOMPARE(w.platform.screen.boxes, (std::vector<Box>{kErrorsBox}));
    QVERIFY(w.LogLines().contains("**ERROR** The program would have more than 18446744073709551615 move lines, "
                                  "more than the limit of 10000000"));
    w.PrepareMenu(w.frame->fileMenu());
    QVERIFY(!w.frame->Action(CM_FILESAVE)->isEnabled());

    // Drawings with errors may be saved anyway, but never a runaway program:
    // not offered, and refused by the converter if asked all the same.
    const std::string out = w.list->commands().converter().outputName();
    QVERIFY(!w.list->saveButton->isEnabled());
    QVERIFY(!w.frame->Action(CM_FILESAVEANYWAY)->isEnabled());
    w.platform.goOnAnswers = {true};
    w.list->Command(CM_FILESAVEANYWAY);
    QVERIFY(w.Idle());
    QVERIFY(w.platform.questions.empty());
    w.list->commands().CmSaveAnyway();
    QCOMPARE(w.platform.screen.boxes.size(), std::size_t{2});
    QCOMPARE(w.platform.screen.boxes.back(), (Box{out, "Program over the move limit, not saved", 48}));
    QVERIFY(!std::filesystem::exists(out));
    QCOMPARE(Temporaries(*dir_), QStringList());
    QVERIFY(!w.LogLines().contains("Saved to:"));
  }

  // `dxfcut-gui FIFO` once waited in open() for a writer, deaf to Esc and
  // File, Exit; so did a FIFO chosen as the profile.
  void fifosAreRefusedUnopened() {
    TestWindow w;
    const WaitingFifo fifo(EncodePath(dir_->filePath(QStringLiteral("pipe.dxf"))));
    const Box refused{fifo.path(), "Not a regular file", 48};
    w.list->OpenFile(fifo.path());
    QVERIFY(w.Idle());
    QCOMPARE(w.list->commands().lastOpen, OpenOutcome::NotFound);
    QCOMPARE(w.platform.screen.boxes, (std::vector<Box>{refused}));
    // The Open dialog asks again, as for a file that is not there.
    w.platform.dialogs.openAnswers = {fifo.path(), std::nullopt};
    w.list->openButton->click();
    QVERIFY(w.Idle());
    QCOMPARE(w.list->commands().lastOpen, OpenOutcome::Cancelled);
    QCOMPARE(w.platform.screen.boxes, (std::vector<Box>{refused, refused}));
    QVERIFY(w.platform.dialogs.openAnswers.empty());

    const WaitingFifo profile(EncodePath(dir_->filePath(QStringLiteral("pipe.toml"))));
    w.platform.profileAnswers = {profile.path()};
    w.frame->Action(CM_FILEPROFILE)->trigger();
    QCOMPARE(w.platform.screen.boxes.back(),
             (Box{profile.path() + ": is not a regular file: not a profile", "Profile not loaded", 48}));
    QCOMPARE(w.list->profile().name, std::string("classic"));
    QVERIFY(!fifo.opened() && !profile.opened());
  }

 private:
  std::unique_ptr<ScratchSettings> settings_;
  std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_MAIN(ReliabilityWindowTest)
#include "reliability_window_test.moc"
