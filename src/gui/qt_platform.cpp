// SPDX-License-Identifier: MIT
#include "gui/qt_platform.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QMessageBox>
#include <algorithm>
#include <utility>

#include "gui/log_view.h"
#include "gui/profile_dialog.h"
#include "gui/settings.h"
#include "gui/text_codec.h"

namespace dxfcut {

namespace {

// The icon bits of a message-box type.
QMessageBox::Icon IconOf(unsigned type) {
  // The mask keeps the icon bits and drops the button bits: type 33 is 0x21, which leaves 0x20, or
  // 32, and so the question icon.
  switch (type & 0xF0u) {
    case 16:
      return QMessageBox::Critical;
    case 32:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case 64:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

void QtPlatform::Attach(QWidget* owner, LogView* logList) {
  owner_ = owner;
  logList_ = logList;
}

QString DisplayText(const std::string& text, const TextKinds& kinds) {
  if (!text.empty() && std::find(kinds.paths.begin(), kinds.paths.end(), text) != kinds.paths.end()) {
    return DecodePath(text);
  }
  if (kinds.utf8) return DecodeUtf8Text(text);
  return DecodeWindows1252(text);
}

void QtPlatform::WithTextKinds(TextKinds kinds, const std::function<void()>& call) {
  std::swap(kinds_, kinds);
  call();
  std::swap(kinds_, kinds);
}

void QtPlatform::AddLogLine(const std::string& text) { AddLogLines({Display(text)}); }

void QtPlatform::AddLogLines(const QStringList& lines) {
  // A list line never interprets markup, so drawing text shows as it is.
  if (logList_ != nullptr) logList_->AppendLines(lines);
}

void QtPlatform::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  if (boxLines_) AddLogLines({Display(caption) + QStringLiteral(": ") + Display(text)});
  ShowMessageBox(text, caption, type);
}

void QtPlatform::ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) {
  QMessageBox box(owner_);
  box.setWindowTitle(Display(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(Display(text));
  box.setIcon(IconOf(type));
  box.setStandardButtons(QMessageBox::Ok);
  CentreOnWindow(&box, owner_);
  box.exec();
}

void QtPlatform::AboutBox(const std::string& text, const std::string& caption, const QString& version) {
  QMessageBox box(owner_);
  box.setWindowTitle(Display(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(Display(text));
  box.setInformativeText(version);
  box.setStandardButtons(QMessageBox::Ok);
  CentreOnWindow(&box, owner_);
  box.exec();
}

bool QtPlatform::AskToGoOn(const std::string& text, const std::string& caption, const std::string& accept) {
  QMessageBox box(owner_);
  box.setWindowTitle(Display(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(Display(text));
  box.setIcon(QMessageBox::Warning);
  QPushButton* yes = box.addButton(Display(accept), QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Cancel);
  CentreOnWindow(&box, owner_);
  box.exec();
  return box.clickedButton() == yes;
}

void CentreOnWindow(QWidget* dialog, const QWidget* owner) {
  // A title bar cuts a caption longer than the box; its buttons take some room too.
  constexpr int kTitleBarButtons = 120;
  const int caption = dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + kTitleBarButtons;
  auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
  if (qobject_cast<QMessageBox*>(dialog) != nullptr && grid != nullptr) {
    // A box sizes itself to its layout: a row of the caption's width holds it open.
    grid->addItem(new QSpacerItem(caption, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  } else {
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), caption));
  }
  dialog->adjustSize();
  // Before the window manager has placed a window just shown, Qt puts its
  // boxes at the screen's corner: the window's own geometry is known already.
  const QWidget* window = owner != nullptr ? owner->window() : nullptr;
  QRect area;
  if (window != nullptr && window->isVisible()) {
    area = window->frameGeometry();
  } else if (const QScreen* screen = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
             screen != nullptr) {
    area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  const auto centre = [dialog, area] {
    QRect placed(QPoint(0, 0), dialog->frameGeometry().size());
    placed.moveCenter(area.center());
    dialog->move(placed.topLeft());
  };
  // Placed now, Qt leaves the place alone; a box settles its size as it
  // shows, so it is centred again once it is up.
  centre();
  QTimer::singleShot(0, dialog, centre);
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromLatin1(filter.data(), static_cast<qsizetype>(filter.size()))
                                .split(QLatin1Char('|'));
  QStringList filters;
  // Parts are taken in pairs: "Drawings|*.dxf;*.txt|All|*.*" gives "Drawings (*.dxf *.txt)" and
  // "All (*.*)". A last description without a pattern is dropped, and an empty filter gives an
  // empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Qt takes the patterns from the last parentheses, so a description
    // that has its own parentheses stays a description.
    filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

bool QtPlatform::RunFileDialog(DialogData& data, bool save) {
  QFileDialog dialog(owner_);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  CentreOnWindow(&dialog, owner_);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (data.flags & OFN_OVERWRITEPROMPT) == 0);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((data.flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
  }
  const QStringList filters = QtNameFilters(data.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(QString::fromLatin1(data.defaultExt.c_str()));
  const SettingsKey folderKey = save ? SettingsKey::SaveFolder : SettingsKey::OpenFolder;
  if (!data.fileName.empty()) {
    const QFileInfo last(DecodePath(data.fileName));
    dialog.setDirectory(last.absolutePath());
    dialog.selectFile(last.fileName());
  } else if (const QString folder = LastFolder(folderKey); !folder.isEmpty()) {
    // The first dialog of a run starts where the last run's left off.
    dialog.setDirectory(folder);
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  data.fileName = EncodePath(chosen.first());
  RememberFolder(folderKey, QFileInfo(chosen.first()).absolutePath());
  return true;
}

bool QtPlatform::RunFileOpenDialog(DialogData& data) { return RunFileDialog(data, false); }

bool QtPlatform::RunFileSaveDialog(DialogData& data) { return RunFileDialog(data, true); }

std::optional<std::string> QtPlatform::RunProfileDialog(const std::vector<std::string>& bundled,
                                                        const std::string& current) {
  ProfileDialog dialog(bundled, current, owner_);
  // Cancel is told apart from a choice by the empty optional, not by an empty string.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.choice();
}

}  // namespace dxfcut
