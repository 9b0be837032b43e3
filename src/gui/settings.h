// SPDX-License-Identifier: MIT
// What the window keeps between runs, in QSettings under the organisation
// "dxfcut" and the application "dxfcut-gui".
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

namespace dxfcut {

// How many drawings the File menu's recent list holds.
inline constexpr int kRecentDrawings = 5;

// The store itself, for what the window keeps of its own (geometry, docks).
QSettings SettingsStore();

enum class SettingsKey { OpenFolder, SaveFolder, ProfileFolder };

// The folder the last run of that dialog chose from; empty when none.
QString LastFolder(SettingsKey dialog);
void RememberFolder(SettingsKey dialog, const QString& folder);

// The drawings opened last, newest first.
QStringList RecentDrawings();
// Puts path first, dropping an older place of it and what no longer fits.
void RememberDrawing(const QString& path);
void ForgetDrawing(const QString& path);

// The profile as the operator chose it: a bundled name or a file path;
// empty when none was chosen (classic).
QString ProfileChoice();
void RememberProfile(const QString& choice);

}  // namespace dxfcut
