// SPDX-License-Identifier: MIT
#include "gui/layers_panel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "gui/text_codec.h"
#include "io/atomic_file.h"
#include "profile/read.h"

namespace dxfcut {

namespace {

// Lets the operator edit a profile for the layers of a drawing: a table with a row of controls for
// each layer, a grid of cut settings below it, and a button that saves the outcome as a user
// profile. Show copies layers, profile and base name into the panel; an accepted edit changes that
// copy and emits ProfileEdited with it. A layer's row writes its rule straight into the copy,
// whereas cut settings go through ApplySettings and may be refused. filling_ is up while code
// fills the controls, so that their signals aren't taken for edits.
constexpr LayerUse kUses[] = {LayerUse::Cut, LayerUse::Engrave, LayerUse::Skip, LayerUse::Rapid};

// A cut setting as the panel shows it: a number, a count or one of a few
// words, edited as `--set KEY=VALUE` would, so that the profile reader alone
// decides what is allowed.
struct CutSetting {
  // Also the object name of the setting's field, and what cutField looks it up by.
  std::string_view key;
  const char* label;
  const char* unit = "";
  // Each setting has exactly one of number, count and word. The loops test number, then count, and
  // call word without a test otherwise, so an entry with none of them would crash.
  double Profile::*number = nullptr;
  int Profile::*count = nullptr;
  std::string_view (*word)(const Profile&) = nullptr;
  // Has to hold each text that word can return. The combo box takes only listed texts, so a
  // missing one would leave it on another entry, which CutEdited would then read as an edit.
  std::vector<std::string_view> words = {};
  bool zOnly = false;  // means something only to a tool that moves in Z
};

// The order here is the order in the panel, and the index of a setting is also the index of its
// field in cutFields_ and its label in cutLabels_. kerfBox and directionBox rely on the keys
// "cut.kerf" and "path.direction".
const std::vector<CutSetting>& CutSettings() {
  static const std::vector<CutSetting> settings = {
      {.key = "cut.kerf", .label = "Kerf", .unit = " mm", .number = &Profile::kerf},
      {.key = "cut.compensation",
       .label = "Compensation",
       .word = [](const Profile& p) { return ToText(p.compensation); },
       .words = {"offset", "controller"}},
      {.key = "cut.lead_in", .label = "Lead-in", .unit = " mm", .number = &Profile::leadIn},
      {.key = "cut.lead_out", .label = "Lead-out", .unit = " mm", .number = &Profile::leadOut},
      {.key = "cut.lead_kind",
       .label = "Lead kind",
       .word = [](const Profile& p) { return ToText(p.leadKind); },
       .words = {"arc", "line"}},
      {.key = "cut.overcut", .label = "Overcut", .unit = " mm", .number = &Profile::overcut},
      {.key = "cut.tabs", .label = "Tabs", .count = &Profile::tabs},
      {.key = "cut.tab_width", .label = "Tab width", .unit = " mm", .number = &Profile::tabWidth},
      {.key = "cut.tab_z", .label = "Tab top", .unit = " mm", .number = &Profile::tabZ, .zOnly = true},
      {.key = "tool.depth_per_pass", .label = "Depth per pass", .unit = " mm", .number = &Profile::depthPerPass, .zOnly = true},
      {.key = "cut.pierce_delay", .label = "Pierce delay", .unit = " s", .number = &Profile::pierceDelay},
      {.key = "cut.small_hole", .label = "Small hole", .unit = " mm", .number = &Profile::smallHole},
      {.key = "cut.small_hole_feed", .label = "Small hole feed", .unit = " %", .number = &Profile::smallHoleFeed},
      {.key = "path.start",
       .label = "Start",
       .word = [](const Profile& p) { return ToText(p.start); },
       .words = {"nearest", "corner", "long-edge"}},
      {.key = "path.direction",
       .label = "Direction",
       .word = [](const Profile& p) { return ToText(p.direction); },
       .words = {"as-drawn", "cw", "ccw", "climb", "conventional"}},
  };
  return settings;
}

// Sets the boxes' precision and, in CutEdited, the smallest difference that counts as an edit.
constexpr int kCutDecimals = 3;
// Wide enough that the profile reader, not the box, refuses a value out of range.
constexpr double kCutLargest = 9999.0;

// A number as TOML reads it back exactly, whatever the locale.
std::string NumberText(double value) {
  // to_chars writes the shortest text that reads back as the same double, at most 24 characters,
  // so 32 are enough.
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

// The length is passed along because a string_view needn't end in a null character.
QString Text(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
// The power box's lowest value stands for "the tool's own".
constexpr double kNoPower = -1.0;

// The operation boxes are filled in the order of kUses, so this index is also the box's entry. The
// 4 here and the 3 in RowEdited's clamp follow the length of kUses and change with it. A use that
// isn't listed shows as the first entry.
int UseIndex(LayerUse use) {
  for (int i = 0; i < 4; ++i) {
    if (kUses[i] == use) return i;
  }
  return 0;
}

// Quotes and backslashes get a backslash in front, so that a name such as a"b doesn't end the TOML
// string early.
std::string TomlString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A name that is one file in the folder, nothing above it or hidden.
bool PlainName(const std::string& name) {
  // The test for an empty name comes first, as front() needs a character. Refusing a leading '.'
  // also keeps out "." and "..".
  return !name.empty() && name.find('/') == std::string::npos && name.front() != '.' &&
         name.find('\0') == std::string::npos;
}

}  // namespace

// Only works out the path; SaveProfileAs creates the folder. An empty XDG_CONFIG_HOME counts as
// unset, and without HOME the path starts at the current directory.
std::string UserProfileDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config != '\0') return (std::filesystem::path(config) / "dxfcut/profiles").string();
  const char* home = std::getenv("HOME");
  return (std::filesystem::path(home != nullptr ? home : ".") / ".config/dxfcut/profiles").string();
}

std::string UserProfileToml(const Profile& profile, const std::string& base) {
  std::string text = ProfileToml(profile);
  if (base.empty()) return text;
  // Before the first table: a key there would belong to it.
  const std::size_t table = text.find("\n[");
  const std::string line = "base = " + TomlString(base) + "\n";
  if (table == std::string::npos) return line + text;
  // The cut falls just after the newline before the first '[', so name = "a" followed by [cut]
  // gets the base line between the two.
  return text.substr(0, table + 1) + line + text.substr(table + 1);
}

// Works on its own copy of the profile and returns it. An entry with exactly this name wins over
// one that SameLayer merely takes for the same, hence two passes instead of one with both tests.
Profile WithLayerRule(Profile profile, const std::string& layer, const LayerRule& rule) {
  for (NamedLayer& named : profile.layers) {
    if (named.name == layer) {
      named.rule = rule;
      return profile;
    }
  }
  for (NamedLayer& named : profile.layers) {
    // The entry found this way keeps its own spelling of the name; only its rule changes.
    if (SameLayer(named.name, layer)) {
      named.rule = rule;
      return profile;
    }
  }
  profile.layers.push_back({layer, rule});
  return profile;
}

// Builds the panel in its empty state: no table rows, cut fields and Save button disabled. Show
// fills and enables them.
LayersPanel::LayersPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("layersPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  title_ = new QLabel(this);
  title_->setWordWrap(true);
  layout->addWidget(title_);
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("layersTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Layer"), QStringLiteral("Colour"), QStringLiteral("Entities"),
                                     QStringLiteral("Operation"), QStringLiteral("Feed mm/min"), QStringLiteral("Power S"),
                                     QStringLiteral("Passes")});
  table_->verticalHeader()->hide();
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  layout->addWidget(table_, 1);
  auto* cutBox = new QGroupBox(QStringLiteral("Cut settings"), this);
  cutBox->setObjectName(QStringLiteral("cutSettings"));
  auto* cut = new QGridLayout(cutBox);
  cut->setContentsMargins(4, 4, 4, 4);
  const std::vector<CutSetting>& settings = CutSettings();
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const CutSetting& setting = settings[i];
    QWidget* field = nullptr;
    if (setting.number != nullptr) {
      auto* box = new QDoubleSpinBox(cutBox);
      // The C locale keeps the decimal point a '.', whatever the system's language.
      box->setLocale(QLocale::c());
      box->setRange(-kCutLargest, kCutLargest);
      box->setDecimals(kCutDecimals);
      box->setSingleStep(0.1);
      box->setSuffix(QString::fromLatin1(setting.unit));
      box->setKeyboardTracking(false);
      // editingFinished comes with Enter or when the box loses the focus, so a half-typed number
      // isn't applied.
      connect(box, &QDoubleSpinBox::editingFinished, this, &LayersPanel::CutEdited);
      field = box;
    } else if (setting.count != nullptr) {
      auto* box = new QSpinBox(cutBox);
      box->setRange(-1000, 1000);
      box->setKeyboardTracking(false);
      connect(box, &QSpinBox::editingFinished, this, &LayersPanel::CutEdited);
      field = box;
    } else {
      auto* box = new QComboBox(cutBox);
      // Filled before it is connected: the first item added changes the current index, which would
      // otherwise call CutEdited during construction.
      for (const std::string_view word : setting.words) box->addItem(Text(word));
      connect(box, &QComboBox::currentIndexChanged, this, &LayersPanel::CutEdited);
      field = box;
    }
    field->setObjectName(Text(setting.key));
    field->setEnabled(false);
    auto* label = new QLabel(QString::fromLatin1(setting.label), cutBox);
    label->setBuddy(field);
    cutFields_.push_back(field);
    cutLabels_.push_back(label);
  }
  cutGrid_ = cut;
  cutMessage_ = new QLabel(cutBox);
  cutMessage_->setObjectName(QStringLiteral("cutMessage"));
  // An error message may quote what was typed, and as plain text a '<' in it isn't read as markup.
  cutMessage_->setTextFormat(Qt::PlainText);
  cutMessage_->setWordWrap(true);
  cutMessage_->setStyleSheet(QStringLiteral("color: #b00000"));
  cutMessage_->hide();
  // So far the fields are only collected; this places them in the grid, in the narrowest
  // arrangement until a width is known.
  FitCut(0);
  layout->addWidget(cutBox);
  auto* buttons = new QHBoxLayout;
  save_ = new QPushButton(QStringLiteral("Save profile as..."), this);
  save_->setObjectName(QStringLiteral("saveProfileButton"));
  buttons->addStretch(1);
  buttons->addWidget(save_);
  layout->addLayout(buttons);
  connect(save_, &QPushButton::clicked, this, &LayersPanel::AskAndSave);
  title_->setText(QStringLiteral("No drawing"));
  save_->setEnabled(false);
}

// Chooses how many settings stand side by side from the widest label and the widest field. With a
// label of 90, a field of 110, a spacing of 6 and margins of 4 + 4, one column needs 222 pixels
// and two need 434: a width of 300 gives one, 200 puts the labels above the fields.
void LayersPanel::FitCut(int width) {
  int label = 0;
  int field = 0;
  for (std::size_t i = 0; i < cutFields_.size(); ++i) {
    label = std::max(label, cutLabels_[i]->sizeHint().width());
    field = std::max(field, cutFields_[i]->sizeHint().width());
  }
  // A layout without a uniform spacing reports -1, which would make the sum too small.
  const int spacing = std::max(cutGrid_->horizontalSpacing(), 0);
  const QMargins around = cutGrid_->contentsMargins() + contentsMargins();
  const int one = label + field + spacing + around.left() + around.right() + 8;
  const int two = one + label + field + 2 * spacing;
  // Two a row keeps the panel short beside the G-code, where there is the
  // width for it; in the narrowest dock each label stands over its box (0).
  const int columns = width >= two ? 2 : width >= one ? 1 : 0;
  // Runs on each resize of the parent, so the grid is rebuilt only when the number of columns
  // changes.
  if (columns == cutColumns_) return;
  cutColumns_ = columns;
  for (std::size_t i = 0; i < cutFields_.size(); ++i) {
    // Takes the widgets out of the layout only; they stay children of the box and go back in
    // below.
    cutGrid_->removeWidget(cutLabels_[i]);
    cutGrid_->removeWidget(cutFields_[i]);
  }
  cutGrid_->removeWidget(cutMessage_);
  // Two settings a row use four grid columns. Stretch left from the former arrangement would
  // otherwise go on widening columns now used differently.
  for (int c = 0; c < 4; ++c) cutGrid_->setColumnStretch(c, 0);
  const int count = static_cast<int>(cutFields_.size());
  if (columns == 0) {
    for (int i = 0; i < count; ++i) {
      cutGrid_->addWidget(cutLabels_[static_cast<std::size_t>(i)], 2 * i, 0);
      cutGrid_->addWidget(cutFields_[static_cast<std::size_t>(i)], 2 * i + 1, 0);
    }
    cutGrid_->setColumnStretch(0, 1);
    cutGrid_->addWidget(cutMessage_, 2 * count, 0);
    return;
  }
  for (int i = 0; i < count; ++i) {
    // With two a row, setting 5 goes to row 2, its label in grid column 2 and its field in column
    // 3.
    const int row = i / columns;
    const int column = i % columns * 2;
    cutGrid_->addWidget(cutLabels_[static_cast<std::size_t>(i)], row, column);
    cutGrid_->addWidget(cutFields_[static_cast<std::size_t>(i)], row, column + 1);
  }
  // The odd columns hold the fields, so these take the spare width and the labels keep theirs.
  for (int c = 1; c < 2 * columns; c += 2) cutGrid_->setColumnStretch(c, 1);
  // Rounds up to the first free row: 15 settings in two columns fill rows 0 to 7, and the message
  // goes to row 8 across the full width.
  cutGrid_->addWidget(cutMessage_, (count + columns - 1) / columns, 0, 1, 2 * columns);
}

// The width that counts is the parent's, or the panel's own while it has no parent.
// ParentAboutToChange still sees the old parent and ParentChange the new one, so the filter is
// taken off and put on in these two steps and no former parent stays watched.
bool LayersPanel::event(QEvent* event) {
  if (event->type() == QEvent::ParentAboutToChange && parentWidget() != nullptr) {
    parentWidget()->removeEventFilter(this);
  } else if (event->type() == QEvent::ParentChange && parentWidget() != nullptr) {
    parentWidget()->installEventFilter(this);
    FitCut(parentWidget()->width());
  } else if (event->type() == QEvent::Resize && parentWidget() == nullptr) {
    FitCut(width());
  }
  return QWidget::event(event);
}

// Only looks at the parent's resize; the event is passed on, so the parent still handles it.
bool LayersPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) FitCut(parentWidget()->width());
  return QWidget::eventFilter(watched, event);
}

// Gives null for a key that isn't in CutSettings().
QWidget* LayersPanel::cutField(std::string_view key) const {
  const std::vector<CutSetting>& settings = CutSettings();
  for (std::size_t i = 0; i < settings.size(); ++i) {
    if (settings[i].key == key) return cutFields_[i];
  }
  return nullptr;
}

// The cast gives null if the setting is no longer shown in a box of this type, and EditCut uses
// the result unchecked. The same goes for directionBox.
QDoubleSpinBox* LayersPanel::kerfBox() const { return qobject_cast<QDoubleSpinBox*>(cutField("cut.kerf")); }

QComboBox* LayersPanel::directionBox() const { return qobject_cast<QComboBox*>(cutField("path.direction")); }

// Writes profile_ into the cut fields. It also serves to undo a refused edit, since the boxes then
// go back to what the profile holds.
void LayersPanel::ShowCut() {
  // Show calls this with filling_ already up and CutEdited with it down, so the former value is
  // put back at the end rather than false.
  const bool wasFilling = std::exchange(filling_, true);
  const std::vector<CutSetting>& settings = CutSettings();
  const bool z = profile_.toolMode == ToolMode::ZHeights;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const CutSetting& setting = settings[i];
    QWidget* field = cutFields_[i];
    if (setting.number != nullptr) {
      // The box rounds to its three decimals; profile_ keeps the exact number.
      static_cast<QDoubleSpinBox*>(field)->setValue(profile_.*setting.number);
    } else if (setting.count != nullptr) {
      static_cast<QSpinBox*>(field)->setValue(profile_.*setting.count);
    } else {
      static_cast<QComboBox*>(field)->setCurrentText(Text(setting.word(profile_)));
    }
    field->setEnabled(!layers_.empty());
    // Settings for Z are hidden with their labels for other tools but still filled, so CutEdited
    // finds no difference in them.
    field->setVisible(z || !setting.zOnly);
    cutLabels_[i]->setVisible(z || !setting.zOnly);
  }
  filling_ = wasFilling;
}

// Replaces whatever the panel held, edits not saved included. Row i of the table is layers_[i]
// from here on, which RowEdited depends on, so the rows must not be sorted or moved.
void LayersPanel::Show(const std::vector<LayerSummary>& layers, const Profile& profile, const std::string& base) {
  filling_ = true;
  layers_ = layers;
  profile_ = profile;
  base_ = base;
  table_->setRowCount(static_cast<int>(layers.size()));
  for (int row = 0; row < static_cast<int>(layers.size()); ++row) {
    const LayerSummary& layer = layers[static_cast<std::size_t>(row)];
    // A layer that the profile has no rule for is shown as skipped with feed 0. The profile itself
    // gets no rule for it until the row is edited.
    const LayerRule rule = RuleForLayer(profile, layer.name).value_or(LayerRule(LayerUse::Skip, 0.0));
    auto* name = new QTableWidgetItem(DecodeWindows1252(layer.name));
    // Enabled but neither editable nor selectable: name, colour and count are there to be read.
    name->setFlags(Qt::ItemIsEnabled);
    table_->setItem(row, kName, name);
    auto* colour = new QTableWidgetItem(layer.drawn ? QString() : QStringLiteral("none"));
    colour->setFlags(Qt::ItemIsEnabled);
    if (layer.drawn) {
      // The colour is packed as 0xRRGGBB, so 0xff8000 gives 255, 128 and 0.
      colour->setBackground(QColor(static_cast<int>(layer.colour >> 16 & 0xff), static_cast<int>(layer.colour >> 8 & 0xff),
                                   static_cast<int>(layer.colour & 0xff)));
    }
    table_->setItem(row, kColour, colour);
    auto* count = new QTableWidgetItem(QString::number(layer.entities));
    count->setFlags(Qt::ItemIsEnabled);
    count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(row, kEntities, count);

    auto* use = new QComboBox(table_);
    // Filled from kUses in order, so that the box's index can be turned back into a use by
    // RowEdited.
    for (const LayerUse u : kUses) use->addItem(Text(ToText(u)));
    use->setCurrentIndex(UseIndex(rule.use));
    table_->setCellWidget(row, kOperation, use);
    auto* feed = new QDoubleSpinBox(table_);
    feed->setRange(0.0, 1e6);
    feed->setDecimals(1);
    feed->setValue(rule.feed);
    table_->setCellWidget(row, kFeed, feed);
    auto* power = new QDoubleSpinBox(table_);
    power->setRange(kNoPower, 1e6);
    power->setDecimals(0);
    // The lowest value, -1, is shown as this text. 0 remains a power of its own and isn't the same
    // as leaving it to the tool.
    power->setSpecialValueText(QStringLiteral("tool's"));
    power->setValue(rule.power ? *rule.power : kNoPower);
    table_->setCellWidget(row, kPower, power);
    auto* passes = new QSpinBox(table_);
    passes->setRange(1, 1000);
    passes->setValue(rule.passes);
    table_->setCellWidget(row, kPasses, passes);
    // The row number is captured by value. It stays right because Show makes new controls for each
    // row when the layers change.
    connect(passes, &QSpinBox::editingFinished, this, [this, row] { RowEdited(row); });
    connect(use, &QComboBox::currentIndexChanged, this, [this, row] { RowEdited(row); });
    connect(feed, &QDoubleSpinBox::editingFinished, this, [this, row] { RowEdited(row); });
    connect(power, &QDoubleSpinBox::editingFinished, this, [this, row] { RowEdited(row); });
  }
  table_->resizeColumnsToContents();
  // The cut settings below never squeeze the table past a few rows: the panel scrolls instead.
  const int rows = std::min(table_->rowCount(), 3);
  // Room for the header, at most three rows, the frame and a horizontal scroll bar. With fewer
  // layers the minimum shrinks with them.
  table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height() + rows * table_->verticalHeader()->defaultSectionSize() +
                           2 * table_->frameWidth() + table_->horizontalScrollBar()->sizeHint().height());
  title_->setText(QStringLiteral("Layers as profile %1 works them").arg(QString::fromStdString(profile.name)));
  save_->setEnabled(true);
  cutMessage_->hide();
  // Leaves filling_ up, as it found it; the line below ends the filling.
  ShowCut();
  filling_ = false;
}

// Does in code what typing both values would do. Both boxes are set with filling_ up, so that the
// direction's signal doesn't apply a half-finished change, and a single CutEdited then takes the
// two together.
void LayersPanel::EditCut(double kerf, Direction direction) {
  filling_ = true;
  kerfBox()->setValue(kerf);
  directionBox()->setCurrentText(Text(ToText(direction)));
  filling_ = false;
  CutEdited();
}

// Compares all the fields with the profile, not just the one that sent the signal. Without layers
// there is nothing to edit and the call does nothing.
void LayersPanel::CutEdited() {
  if (filling_ || layers_.empty()) return;
  // Each box that differs from the profile is one setting; all applied at once.
  std::vector<std::string> changed;
  const std::vector<CutSetting>& settings = CutSettings();
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const CutSetting& setting = settings[i];
    const QWidget* field = cutFields_[i];
    std::string value;
    if (setting.number != nullptr) {
      // The limit is half of the last decimal, 0.0005. A kerf of 0.12345 shows as 0.123, a
      // difference of 0.00045, and isn't taken for an edit; typing 0.124 makes it 0.00055, which
      // is.
      const double shown = static_cast<const QDoubleSpinBox*>(field)->value();
      // The box keeps fewer decimals than the profile may have.
      if (std::abs(shown - profile_.*setting.number) < 0.5 * std::pow(10.0, -kCutDecimals)) continue;
      value = NumberText(shown);
    } else if (setting.count != nullptr) {
      const int shown = static_cast<const QSpinBox*>(field)->value();
      if (shown == profile_.*setting.count) continue;
      value = std::to_string(shown);
    } else {
      const QString shown = static_cast<const QComboBox*>(field)->currentText();
      if (shown == Text(setting.word(profile_))) continue;
      value = shown.toStdString();
    }
    // Gives texts such as cut.kerf=0.2, the form ApplySettings takes.
    changed.push_back(std::string(setting.key) + "=" + value);
  }
  // Boxes also report when the focus merely leaves them, so finding no change is ordinary and
  // emits nothing.
  if (changed.empty()) return;
  ProfileResult edited = ApplySettings(profile_, changed);
  // Refused: profile_ stays as it was, the reasons are shown one a line, and the boxes return to
  // the profile's values. With several changes at once, one bad value turns all of them down.
  if (!edited.profile) {
    QString why;
    for (const ProfileError& error : edited.errors) {
      if (!why.isEmpty()) why += QLatin1Char('\n');
      why += DecodePath(error.message);
    }
    cutMessage_->setText(why);
    cutMessage_->show();
    ShowCut();
    return;
  }
  cutMessage_->hide();
  cutMessage_->clear();
  profile_ = std::move(*edited.profile);
  // Fills the boxes again from the profile that came back, so that they show what is in force
  // rather than what was typed.
  ShowCut();
  // Comes last, when profile_ and the boxes agree, since a receiver may call back into the panel.
  emit ProfileEdited(profile_);
}

// Sets a row from code as the operator would, in one edit: the controls change with filling_ up,
// then RowEdited reads them all. A row outside the table has no controls, so the call ends there.
void LayersPanel::Edit(int row, const LayerRule& rule) {
  auto* use = qobject_cast<QComboBox*>(table_->cellWidget(row, kOperation));
  auto* feed = qobject_cast<QDoubleSpinBox*>(table_->cellWidget(row, kFeed));
  auto* power = qobject_cast<QDoubleSpinBox*>(table_->cellWidget(row, kPower));
  if (use == nullptr || feed == nullptr || power == nullptr) return;
  filling_ = true;
  use->setCurrentIndex(UseIndex(rule.use));
  feed->setValue(rule.feed);
  power->setValue(rule.power ? *rule.power : kNoPower);
  if (auto* passes = qobject_cast<QSpinBox*>(table_->cellWidget(row, kPasses))) passes->setValue(rule.passes);
  filling_ = false;
  RowEdited(row);
}

// Builds the rule from the row's controls and puts it into the panel's profile. It relies on Show
// having made the operation, feed and power controls for each row.
void LayersPanel::RowEdited(int row) {
  if (filling_ || row < 0 || static_cast<std::size_t>(row) >= layers_.size()) return;
  const std::string& name = layers_[static_cast<std::size_t>(row)].name;
  // Starts from the rule in force rather than an empty one, so that anything in it without a
  // control in the table is kept.
  LayerRule rule = RuleForLayer(profile_, name).value_or(LayerRule());
  const auto* use = qobject_cast<QComboBox*>(table_->cellWidget(row, kOperation));
  const auto* feed = qobject_cast<QDoubleSpinBox*>(table_->cellWidget(row, kFeed));
  const auto* power = qobject_cast<QDoubleSpinBox*>(table_->cellWidget(row, kPower));
  // A box with nothing chosen has index -1, which the clamp turns into the first use.
  rule.use = kUses[std::clamp(use->currentIndex(), 0, 3)];
  rule.feed = feed->value();
  // The box's lowest value goes back to no power at all, the reverse of what Show does.
  rule.power = power->value() <= kNoPower ? std::nullopt : std::optional<double>(power->value());
  if (const auto* passes = qobject_cast<QSpinBox*>(table_->cellWidget(row, kPasses))) rule.passes = passes->value();
  // An unchanged rule emits nothing. A layer without a rule compares unequal to any, so it gets
  // its first one here.
  if (RuleForLayer(profile_, name) == rule) return;
  profile_ = WithLayerRule(profile_, name, rule);
  emit ProfileEdited(profile_);
}

// Returns the path written, or nothing with the reason in *error; error may be null. What is saved
// is the panel's profile with its edits, and neither profile_ nor base_ changes by it.
std::optional<std::string> LayersPanel::SaveProfileAs(const std::string& name, std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<std::string> {
    if (error != nullptr) *error = std::move(why);
    return std::nullopt;
  };
  if (!PlainName(name)) return fail("A profile's name is a file name: no '/', not starting with '.'");
  const std::string dir = UserProfileDir();
  std::error_code made;
  // A folder that exists already is no error here, so only a real failure sets made.
  std::filesystem::create_directories(dir, made);
  if (made) return fail("Can't create " + dir + ": " + made.message());
  const std::string path = (std::filesystem::path(dir) / (name + ".toml")).string();
  // Saved over itself, the profile would name itself as its base.
  const std::string text = UserProfileToml(profile_, base_ == name ? std::string() : base_);
  AtomicFile file;
  if (!file.Open(path).ok()) return fail("Can't create file " + path);
  std::streambuf& out = *file.Buffer();
  // sputn may take fewer bytes than it was given, so the count is compared with the whole length.
  const bool written =
      out.sputn(text.data(), static_cast<std::streamsize>(text.size())) == static_cast<std::streamsize>(text.size());
  // After a short write Commit isn't called. The profile counts as saved only once Commit has
  // succeeded, and ProfileSaved is emitted after that.
  if (!written || !file.Commit().ok()) return fail("Can't write file " + path);
  emit ProfileSaved(DecodePath(path));
  return path;
}

// Cancelling or giving a blank name ends without a message. A failed save is explained in a box; a
// successful one is announced only by ProfileSaved.
void LayersPanel::AskAndSave() {
  bool ok = false;
  const QString name = QInputDialog::getText(this, QStringLiteral("Save profile as"),
                                             QStringLiteral("Name (File, Profile... offers it by this name):"),
                                             QLineEdit::Normal, QString(), &ok);
  if (!ok || name.trimmed().isEmpty()) return;
  std::string why;
  // Spaces around the name are dropped, so they don't end up in the file's name.
  if (!SaveProfileAs(EncodePath(name.trimmed()), &why)) {
    QMessageBox::warning(this, QStringLiteral("Profile not saved"), DecodePath(why));
  }
}

}  // namespace dxfcut
