// SPDX-License-Identifier: MIT
// The real file dialogs and message boxes of the Qt platform, driven the way
// an operator would: Open with a file that will not open and a retry, then
// Save As to a new name and over it again.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include <QLabel>
#include <QListWidget>

#include "gui/command_ids.h"
#include "gui/profile_dialog.h"
#include "gui/text_codec.h"
#include "gui_support.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

using namespace dxfcut;
using namespace dxfcut::test;

namespace {

// A file the dialog accepts as existing but that cannot be opened for
// reading, even by root: a socket.
class SocketFile {
 public:
  // Binding is what creates the file. Nothing is thrown on failure, so a test has to check bound()
  // before it relies on the file.
  explicit SocketFile(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and one byte is held back, so the copied path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // A path that does not fit would be bound under a shortened name, so its length is checked
    // before bind is called.
    bound_ = fd_ >= 0 && path.size() < sizeof(address.sun_path) &&
             ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  // Closing a bound socket leaves its file in the folder, so it is unlinked as well.
  ~SocketFile() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  // A copy would close the descriptor and unlink the path a second time.
  SocketFile(const SocketFile&) = delete;
  SocketFile& operator=(const SocketFile&) = delete;
  bool bound() const { return bound_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

// Null when the modal is something else, such as a message box; the steps check for that before
// using it.
QFileDialog* AsFileDialog(QWidget* modal) { return qobject_cast<QFileDialog*>(modal); }

// The name field of Qt's own dialog.
QLineEdit* NameEdit(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// The field is found by its object name in the dialog's widgets. Without it the text is empty, and
// the comparison fails instead of crashing.
QString NameText(QFileDialog* dialog) { return NameEdit(dialog) != nullptr ? NameEdit(dialog)->text() : QString(); }

// Reports a missing field to the caller, whose QVERIFY then fails the test.
bool TypeName(QFileDialog* dialog, const QString& name) {
  if (NameEdit(dialog) == nullptr) return false;
  NameEdit(dialog)->setText(name);
  return true;
}

// Presses the button that belongs to the dialog's mode. A failed QVERIFY here leaves only this
// function; the failure is recorded, but the calling step goes on.
void Accept(QFileDialog* dialog) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QVERIFY(buttons != nullptr);
  QPushButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                       : QDialogButtonBox::Open);
  QVERIFY(accept != nullptr);
  // A click on a disabled button does nothing and would leave the dialog open.
  QVERIFY(accept->isEnabled());
  accept->click();
}

QString ShownFilter(QFileDialog* dialog) {
  auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  return combo != nullptr ? combo->currentText() : QString();
}

}  // namespace

// Each script is made before the action is triggered, because the dialogs come up out of that
// trigger. It hands one modal after another to its steps, and Finish returns what went wrong, so
// an empty list is the good result. WaitIdle comes in between, since the conversion or save goes
// on after the dialog has closed.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void openRetryAndSaveAs() {
    ScratchSettings settings;
    QTemporaryDir dir;
    NullLog runLog;
    // State, platform and log are declared ahead of the frame, so they are destroyed after it.
    ConversionState state;
    QtPlatform platform;
    MainFrame frame(new ListWindow(state, platform, runLog));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    ListWindow* list = frame.client();

    const QString socketPath = dir.filePath("busy.dxf");
    SocketFile socket(EncodePath(socketPath));
    QVERIFY(socket.bound());
    const std::string dxf = WriteFile(dir, "PART.DXF", LineDxf());
    // Raised as the last act of each step. A failed check leaves the step early, so the totals 3,
    // 4 and 6 show that all of them ran to their end.
    int steps = 0;

    ModalScript openScript({
        [&](QWidget* modal) {
          QFileDialog* dialog = AsFileDialog(modal);
          QVERIFY(dialog != nullptr);
          QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
          QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
          QCOMPARE(ShownFilter(dialog), QStringLiteral("CAD files (*.dxf)"));
          QCOMPARE(dialog->defaultSuffix(), QStringLiteral("DXF"));
          QVERIFY(TypeName(dialog, socketPath));
          Accept(dialog);
          ++steps;
        },
        [&](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          QVERIFY(box != nullptr);
          QCOMPARE(box->windowTitle(), QStringLiteral("File not found"));
          QCOMPARE(box->text(), socketPath);
          // Plain text keeps characters in a path from being taken for markup.
          QCOMPARE(box->textFormat(), Qt::PlainText);
          QCOMPARE(box->icon(), QMessageBox::Warning);
          QCOMPARE(box->buttons().size(), 1);
          box->buttons().first()->click();
          ++steps;
        },
        [&](QWidget* modal) {
          QFileDialog* dialog = AsFileDialog(modal);
          QVERIFY(dialog != nullptr);
          // Again, from the path that failed.
          QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
          // The retry offers the name that failed, so the operator can correct it instead of
          // starting over.
          QCOMPARE(NameText(dialog), QStringLiteral("busy.dxf"));
          QVERIFY(TypeName(dialog, DecodePath(dxf)));
          Accept(dialog);
          ++steps;
        },
    });
    frame.Action(CM_FILEOPEN)->trigger();
    QVERIFY(WaitIdle(list));
    QCOMPARE(openScript.Finish(), QStringList());
    QCOMPARE(steps, 3);
    QCOMPARE(list->LogList->text(list->LogList->count() - 1),
             QStringLiteral("Cutting line complete, no errors."));
    QVERIFY(list->CeSave());

    const QString out = dir.filePath("out.TXT");
    ModalScript saveScript({
        [&](QWidget* modal) {
          QFileDialog* dialog = AsFileDialog(modal);
          QVERIFY(dialog != nullptr);
          QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
          QCOMPARE(ShownFilter(dialog), QStringLiteral("G-Code files (*.Ttxt)"));
          QCOMPARE(dialog->defaultSuffix(), QStringLiteral("TXT"));
          // Qt's own question before replacing a file has to stay switched on, as the second save
          // below depends on it.
          QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
          // A name without extension gets the default one.
          QVERIFY(TypeName(dialog, dir.filePath("out")));
          Accept(dialog);
          ++steps;
        },
    });
    // The menu is not opened here, so its signal is sent by hand before the item's state is read.
    emit frame.fileMenu()->aboutToShow();
    QVERIFY(frame.Action(CM_FILESAVEAS)->isEnabled());
    frame.Action(CM_FILESAVEAS)->trigger();
    QVERIFY(WaitIdle(list));
    QCOMPARE(saveScript.Finish(), QStringList());
    QCOMPARE(steps, 4);
    // Only "out" was typed, so finding the program in out.TXT proves that the suffix was added.
    QVERIFY(ReadFileBytes(EncodePath(out)).starts_with("G21\r\n"));
    const int count = list->LogList->count();
    QCOMPARE(list->LogList->text(count - 2), QStringLiteral("Saved to:"));
    QCOMPARE(list->LogList->text(count - 1), out);

    // Over the same file: the dialog starts there and asks before replacing.
    WriteFile(dir, "out.TXT", "old");
    ModalScript againScript({
        [&](QWidget* modal) {
          QFileDialog* dialog = AsFileDialog(modal);
          QVERIFY(dialog != nullptr);
          QCOMPARE(NameText(dialog), QStringLiteral("out.TXT"));
          // The question about replacing comes up within this click, so the next step runs before
          // this one has ended.
          Accept(dialog);
          ++steps;
        },
        [&](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          QVERIFY(box != nullptr);
          QVERIFY(box->button(QMessageBox::Yes) != nullptr);
          box->button(QMessageBox::Yes)->click();
          ++steps;
        },
    });
    emit frame.fileMenu()->aboutToShow();
    QVERIFY(frame.Action(CM_FILESAVEAS)->isEnabled());
    frame.Action(CM_FILESAVEAS)->trigger();
    QVERIFY(WaitIdle(list));
    QCOMPARE(againScript.Finish(), QStringList());
    QCOMPARE(steps, 6);
    // The file held "old" before, so the program's first line shows that it was replaced.
    QVERIFY(ReadFileBytes(EncodePath(out)).starts_with("G21\r\n"));
    // The second save adds just its two lines, "Saved to:" and the path.
    QCOMPARE(list->LogList->count(), count + 2);
  }

  // File, Profile...: a bundled profile by name, then a file by its own dialog.
  void profileDialog() {
    ScratchSettings settings;
    QTemporaryDir dir;
    const std::string shop = WriteFile(dir, "shop.toml", "[output]\nextension = \".ngc\"\n");
    NullLog runLog;
    ConversionState state;
    QtPlatform platform;
    MainFrame frame(new ListWindow(state, platform, runLog));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    ListWindow* list = frame.client();

    // The row is looked up by name, so the order of the bundled profiles may change. The names
    // were gathered in list order, which makes the index the row.
    ModalScript byName({[&](QWidget* modal) {
      auto* dialog = qobject_cast<ProfileDialog*>(modal);
      QVERIFY(dialog != nullptr);
      QStringList names;
      for (int i = 0; i < dialog->names->count(); ++i) names << dialog->names->item(i)->text();
      for (const char* name : {"classic", "grbl", "linuxcnc"}) QVERIFY2(names.contains(name), name);
      QCOMPARE(dialog->names->currentItem()->text(), QStringLiteral("classic"));
      dialog->names->setCurrentRow(static_cast<int>(names.indexOf("linuxcnc")));
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      QVERIFY(buttons != nullptr);
      buttons->button(QDialogButtonBox::Ok)->click();
    }});
    frame.Action(CM_FILEPROFILE)->trigger();
    QCOMPARE(byName.Finish(), QStringList());
    // No drawing is open, so there is nothing to convert again and the label can be read without
    // waiting.
    QCOMPARE(list->profileLabel->text(), QStringLiteral("Profile: linuxcnc"));

    ModalScript byFile({
        [&](QWidget* modal) {
          auto* dialog = qobject_cast<ProfileDialog*>(modal);
          QVERIFY(dialog != nullptr);
          QCOMPARE(dialog->names->currentItem()->text(), QStringLiteral("linuxcnc"));
          // This brings up the file dialog for the second step. OK is not pressed here: choosing a
          // file is enough to end the profile dialog too.
          dialog->fileButton->click();
        },
        [&](QWidget* modal) {
          QFileDialog* dialog = AsFileDialog(modal);
          QVERIFY(dialog != nullptr);
          QCOMPARE(ShownFilter(dialog), QStringLiteral("Profiles (*.toml)"));
          QVERIFY(TypeName(dialog, DecodePath(shop)));
          Accept(dialog);
        },
    });
    frame.Action(CM_FILEPROFILE)->trigger();
    QCOMPARE(byFile.Finish(), QStringList());
    QCOMPARE(list->profileLabel->text(), QStringLiteral("Profile: shop.toml"));
    // Shows that the file was really loaded and not just named in the label.
    QCOMPARE(list->profile().extension, std::string(".ngc"));
  }

  // The first dialog of each kind in a run starts in the folder its last run chose from.
  void foldersKeptBetweenRuns() {
    // Outlives both runs below, while each run has its own window and platform. What the second
    // run knows of the folders comes from here.
    ScratchSettings settings;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("drawings") && QDir(dir.path()).mkpath("programs"));
    // The temporary folder may be reached through a symbolic link, so both sides of the comparison
    // are made canonical.
    const QString drawings = QDir(dir.filePath("drawings")).canonicalPath();
    const QString programs = QDir(dir.filePath("programs")).canonicalPath();
    WriteFile(dir, "drawings/part.dxf", CleanDxf());
    const auto inFolder = [](QFileDialog* dialog, const QString& folder) {
      return QDir(dialog->directory()).canonicalPath() == folder;
    };
    // Plays one run of the program: one Open, then one Save As, each handed to the given function.
    // A modal that is no file dialog arrives there as null.
    const auto run = [&](const std::function<void(QFileDialog*)>& open, const std::function<void(QFileDialog*)>& save) {
      NullLog runLog;
      ConversionState state;
      QtPlatform platform;
      MainFrame frame(new ListWindow(state, platform, runLog));
      frame.show();
      QVERIFY(QTest::qWaitForWindowExposed(&frame));
      ModalScript script({[&](QWidget* modal) { open(AsFileDialog(modal)); }});
      frame.Action(CM_FILEOPEN)->trigger();
      QVERIFY(WaitIdle(frame.client()));
      QCOMPARE(script.Finish(), QStringList());
      QVERIFY(frame.client()->CeSave());
      ModalScript saveScript({[&](QWidget* modal) { save(AsFileDialog(modal)); }});
      emit frame.fileMenu()->aboutToShow();
      frame.Action(CM_FILESAVEAS)->trigger();
      QVERIFY(WaitIdle(frame.client()));
      QCOMPARE(saveScript.Finish(), QStringList());
    };
    bool checked = false;
    // Neither dialog may start in its folder yet, or finding it there in the second run would
    // prove nothing.
    run(
        [&](QFileDialog* dialog) {
          QVERIFY(dialog != nullptr);
          QVERIFY(!inFolder(dialog, drawings));
          QVERIFY(TypeName(dialog, drawings + "/part.dxf"));
          Accept(dialog);
        },
        [&](QFileDialog* dialog) {
          QVERIFY(dialog != nullptr);
          QVERIFY(!inFolder(dialog, programs));
          QVERIFY(TypeName(dialog, programs + "/part.TXT"));
          Accept(dialog);
        });
    run(
        [&](QFileDialog* dialog) {
          QVERIFY(dialog != nullptr);
          QVERIFY(inFolder(dialog, drawings));
          // A bare name this time: it is found only if the dialog really stands in the drawings
          // folder.
          QVERIFY(TypeName(dialog, "part.dxf"));
          Accept(dialog);
        },
        [&](QFileDialog* dialog) {
          QVERIFY(dialog != nullptr);
          QVERIFY(inFolder(dialog, programs));
          // Set after the folder check and read at the end, so the test fails if the last dialog
          // never came or started elsewhere. Rejecting it then ends Save As without writing.
          checked = true;
          dialog->reject();
        });
    QVERIFY(checked);
  }
};

// Supplies main, which creates the QApplication the dialogs need and runs the private slots one by
// one.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
