// SPDX-License-Identifier: MIT
#include "gui/profile_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/settings.h"
#include "gui/text_codec.h"

namespace dxfcut {

ProfileDialog::ProfileDialog(const std::vector<std::string>& bundled, const std::string& current, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Machine profile"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Bundled profiles:"), this);
  layout->addWidget(label);
  names = new QListWidget(this);
  names->setObjectName(QStringLiteral("profileNames"));
  label->setBuddy(names);
  for (const std::string& name : bundled) {
    // Given the list as parent, the item is in it at once, as setCurrentItem needs.
    auto* item = new QListWidgetItem(QString::fromStdString(name), names);
    if (name == current) names->setCurrentItem(item);
  }
  // When current is a file's path or an unknown name, the first row is selected, so that OK has a
  // name to take.
  if (names->currentItem() == nullptr && names->count() > 0) names->setCurrentRow(0);
  layout->addWidget(names);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The action role sends neither accepted nor rejected: the dialog stays open until PickFile has
  // a file.
  fileButton = buttons->addButton(QStringLiteral("&File..."), QDialogButtonBox::ActionRole);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &ProfileDialog::AcceptName);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(names, &QListWidget::itemActivated, this, &ProfileDialog::AcceptName);
  connect(fileButton, &QPushButton::clicked, this, &ProfileDialog::PickFile);
}

void ProfileDialog::AcceptName() {
  // With no bundled names OK does nothing, and the dialog stays open for File or Cancel.
  if (names->currentItem() == nullptr) return;
  // Set before accept(), which ends exec(): QtPlatform::RunProfileDialog reads the choice right
  // after it.
  choice_ = names->currentItem()->text().toStdString();
  accept();
}

void ProfileDialog::PickFile() {
  QFileDialog dialog(this, QStringLiteral("Profile file"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("Profiles (*.toml)"), QStringLiteral("All files (*)")});
  if (const QString folder = LastFolder(SettingsKey::ProfileFolder); !folder.isEmpty()) dialog.setDirectory(folder);
  // Cancelling the file dialog leads back to the list of names, with the choice and the remembered
  // folder as they were.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
  RememberFolder(SettingsKey::ProfileFolder, QFileInfo(path).absolutePath());
  // The path is absolute, so the choice doesn't hang on the working directory. It shares one
  // string with the bundled names, and nothing here tells the caller which of the two it got.
  choice_ = EncodePath(path);
  accept();
}

}  // namespace dxfcut
