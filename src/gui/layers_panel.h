// SPDX-License-Identifier: MIT
// The drawing's layers beside the picture: each with the colour its cuts
// are drawn in, its entity count, and how the profile in force works it
// (operation, feed, power), editable; and the cut settings of that profile
// (kerf, leads, tabs, passes, start, direction). An edit makes a profile of
// its own, which the window converts the drawing again with, and which can
// be saved under a name among the user's profiles.
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversion_picture.h"
#include "profile/profile.h"

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTableWidget;

namespace dxfcut {

// The user's own profiles: $XDG_CONFIG_HOME/dxfcut/profiles (~/.config
// when unset), where File, Profile... finds them by name.
[[nodiscard]] std::string UserProfileDir();

// The profile as a file that reads back as it, naming base (a bundled
// name or a path) as the profile it started from; no base when empty.
[[nodiscard]] std::string UserProfileToml(const Profile& profile, const std::string& base);

// profile with the rule of the layer named layer: the listed entry of that
// layer replaced (as RuleForLayer matches names), else one added.
[[nodiscard]] Profile WithLayerRule(Profile profile, const std::string& layer, const LayerRule& rule);

class LayersPanel : public QWidget {
  Q_OBJECT

 public:
  enum Column { kName, kColour, kEntities, kOperation, kFeed, kPower, kPasses, kColumns };

  explicit LayersPanel(QWidget* parent = nullptr);

  // The layers of the picture, worked as profile says; base names the
  // profile the edits start from.
  void Show(const std::vector<LayerSummary>& layers, const Profile& profile, const std::string& base);
  // As if the operator had set the row's operation, feed, power and passes.
  void Edit(int row, const LayerRule& rule);
  // As if the operator had set the cut settings: the kerf (mm) and the
  // direction contours are cut in.
  void EditCut(double kerf, Direction direction);
  // The box of a cut setting, by its key as --set names it ("cut.lead_in",
  // "path.start"); null for a key the panel does not show.
  QWidget* cutField(std::string_view key) const;
  // Why the last cut setting was refused, in the profile reader's words; empty
  // once one is taken.
  QLabel* cutMessage() const { return cutMessage_; }
  // Writes the profile in force, with its edits, as name.toml among the
  // user's profiles, replacing one of that name whole or not at all; the
  // path written, or none (with why in error).
  std::optional<std::string> SaveProfileAs(const std::string& name, std::string* error = nullptr);

  // Cut settings a row: two when the panel has the width, else one, and 0
  // for each label over its box in the narrowest.
  int cutColumns() const { return cutColumns_; }
  const Profile& profile() const { return profile_; }
  QTableWidget* table() const { return table_; }
  QPushButton* saveButton() const { return save_; }
  QDoubleSpinBox* kerfBox() const;
  QComboBox* directionBox() const;

 protected:
  // A panel in a scroll area follows the area's width, not its own.
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // An edit changed the profile: the drawing is to be converted again with it.
  void ProfileEdited(const Profile& profile);
  // A profile was saved to path.
  void ProfileSaved(const QString& path);

 private:
  void RowEdited(int row);
  void CutEdited();
  // The cut settings' boxes as profile_ has them; those of Z passes only
  // for a tool that moves in Z.
  void ShowCut();
  // Lays the cut settings out columns a row, for width pixels.
  void FitCut(int width);
  void AskAndSave();

  QLabel* title_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* save_ = nullptr;
  std::vector<QWidget*> cutFields_;  // one for each cut setting, in the panel's order
  std::vector<QLabel*> cutLabels_;
  QLabel* cutMessage_ = nullptr;
  QGridLayout* cutGrid_ = nullptr;
  int cutColumns_ = 0;
  std::vector<LayerSummary> layers_;
  Profile profile_ = ClassicProfile();
  std::string base_ = "classic";
  bool filling_ = false;
};

}  // namespace dxfcut
