// SPDX-License-Identifier: MIT
#include "gui/settings.h"

#include <QFileInfo>
#include <QSettings>

namespace dxfcut {

namespace {

// Keeps the folders, recent drawings and profile choice in persistent settings. Every call opens
// the store anew, so nothing is cached here. The recent list is filtered and cut as it is read,
// and both functions that change it start from that reading, so their write also drops unusable
// stored entries.
QSettings Store() { return QSettings(QStringLiteral("dxfcut"), QStringLiteral("dxfcut-gui")); }

QString FolderKey(SettingsKey dialog) {
  switch (dialog) {
    case SettingsKey::OpenFolder:
      return QStringLiteral("folders/open");
    case SettingsKey::SaveFolder:
      return QStringLiteral("folders/save");
    case SettingsKey::ProfileFolder:
      return QStringLiteral("folders/profile");
  }
  return {};
}

const QString kRecentKey = QStringLiteral("recent/drawings");
const QString kProfileKey = QStringLiteral("profile/choice");

}  // namespace

QSettings SettingsStore() { return Store(); }

QString LastFolder(SettingsKey dialog) { return Store().value(FolderKey(dialog)).toString(); }

void RememberFolder(SettingsKey dialog, const QString& folder) { Store().setValue(FolderKey(dialog), folder); }

QStringList RecentDrawings() {
  QStringList recent = Store().value(kRecentKey).toStringList();
  // A relative name would mean another file in every other folder.
  recent.removeIf([](const QString& path) { return path.isEmpty() || QFileInfo(path).isRelative(); });
  // Cut after the filter, so that dropped entries take up no places.
  return recent.mid(0, kRecentDrawings);
}

void RememberDrawing(const QString& given) {
  // Made absolute because RecentDrawings drops relative names; symlinks are not resolved.
  const QString path = QFileInfo(given).absoluteFilePath();
  QStringList recent = RecentDrawings();
  recent.removeAll(path);
  recent.prepend(path);
  // Five kept and a new one make six: the oldest falls off.
  Store().setValue(kRecentKey, recent.mid(0, kRecentDrawings));
}

void ForgetDrawing(const QString& path) {
  QStringList recent = RecentDrawings();
  // Matches the exact stored text, so a relative path removes nothing.
  recent.removeAll(path);
  Store().setValue(kRecentKey, recent);
}

QString ProfileChoice() { return Store().value(kProfileKey).toString(); }

void RememberProfile(const QString& choice) { Store().setValue(kProfileKey, choice); }

}  // namespace dxfcut
