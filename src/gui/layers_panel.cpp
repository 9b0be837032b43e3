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
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>

#include "gui/text_codec.h"
#include "io/atomic_file.h"

namespace dxfcut {

namespace {

constexpr LayerUse kUses[] = {LayerUse::Cut, LayerUse::Engrave, LayerUse::Skip, LayerUse::Rapid};
constexpr Direction kDirections[] = {Direction::AsDrawn, Direction::Cw, Direction::Ccw, Direction::Climb,
                                     Direction::Conventional};

int DirectionIndex(Direction direction) {
  for (int i = 0; i < 5; ++i) {
    if (kDirections[i] == direction) return i;
  }
  return 0;
}

QString Text(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
// The power box's lowest value stands for "the tool's own".
constexpr double kNoPower = -1.0;

int UseIndex(LayerUse use) {
  for (int i = 0; i < 4; ++i) {
    if (kUses[i] == use) return i;
  }
  return 0;
}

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
  return !name.empty() && name.find('/') == std::string::npos && name.front() != '.' &&
         name.find('\0') == std::string::npos;
}

}  // namespace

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
  return text.substr(0, table + 1) + line + text.substr(table + 1);
}

Profile WithLayerRule(Profile profile, const std::string& layer, const LayerRule& rule) {
  for (NamedLayer& named : profile.layers) {
    if (named.name == layer) {
      named.rule = rule;
      return profile;
    }
  }
  for (NamedLayer& named : profile.layers) {
    if (SameLayer(named.name, layer)) {
      named.rule = rule;
      return profile;
    }
  }
  profile.layers.push_back({layer, rule});
  return profile;
}

LayersPanel::LayersPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("layersPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  title_ = new QLabel(this);
  layout->addWidget(title_);
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("layersTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Layer"), QStringLiteral("Colour"), QStringLiteral("Entities"),
                                     QStringLiteral("Operation"), QStringLiteral("Feed mm/min"), QStringLiteral("Power S"),
                                     QStringLiteral("Passes")});
  table_->verticalHeader()->hide();
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  layout->addWidget(table_, 1);
  auto* cut = new QHBoxLayout;
  kerf_ = new QDoubleSpinBox(this);
  kerf_->setObjectName(QStringLiteral("kerfBox"));
  kerf_->setRange(0.0, 100.0);
  kerf_->setDecimals(3);
  kerf_->setSingleStep(0.1);
  kerf_->setSuffix(QStringLiteral(" mm"));
  direction_ = new QComboBox(this);
  direction_->setObjectName(QStringLiteral("directionBox"));
  for (const Direction d : kDirections) direction_->addItem(Text(ToText(d)));
  cut->addWidget(new QLabel(QStringLiteral("Kerf"), this));
  cut->addWidget(kerf_);
  cut->addWidget(new QLabel(QStringLiteral("Direction"), this));
  cut->addWidget(direction_, 1);
  layout->addLayout(cut);
  connect(kerf_, &QDoubleSpinBox::editingFinished, this, &LayersPanel::CutEdited);
  connect(direction_, &QComboBox::currentIndexChanged, this, &LayersPanel::CutEdited);
  auto* buttons = new QHBoxLayout;
  save_ = new QPushButton(QStringLiteral("Save profile as..."), this);
  save_->setObjectName(QStringLiteral("saveProfileButton"));
  buttons->addStretch(1);
  buttons->addWidget(save_);
  layout->addLayout(buttons);
  connect(save_, &QPushButton::clicked, this, &LayersPanel::AskAndSave);
  title_->setText(QStringLiteral("No drawing"));
  save_->setEnabled(false);
  kerf_->setEnabled(false);
  direction_->setEnabled(false);
}

void LayersPanel::Show(const std::vector<LayerSummary>& layers, const Profile& profile, const std::string& base) {
  filling_ = true;
  layers_ = layers;
  profile_ = profile;
  base_ = base;
  table_->setRowCount(static_cast<int>(layers.size()));
  for (int row = 0; row < static_cast<int>(layers.size()); ++row) {
    const LayerSummary& layer = layers[static_cast<std::size_t>(row)];
    const LayerRule rule = RuleForLayer(profile, layer.name).value_or(LayerRule(LayerUse::Skip, 0.0));
    auto* name = new QTableWidgetItem(DecodeWindows1252(layer.name));
    name->setFlags(Qt::ItemIsEnabled);
    table_->setItem(row, kName, name);
    auto* colour = new QTableWidgetItem(layer.drawn ? QString() : QStringLiteral("none"));
    colour->setFlags(Qt::ItemIsEnabled);
    if (layer.drawn) {
      colour->setBackground(QColor(static_cast<int>(layer.colour >> 16 & 0xff), static_cast<int>(layer.colour >> 8 & 0xff),
                                   static_cast<int>(layer.colour & 0xff)));
    }
    table_->setItem(row, kColour, colour);
    auto* count = new QTableWidgetItem(QString::number(layer.entities));
    count->setFlags(Qt::ItemIsEnabled);
    count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(row, kEntities, count);

    auto* use = new QComboBox(table_);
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
    power->setSpecialValueText(QStringLiteral("tool's"));
    power->setValue(rule.power ? *rule.power : kNoPower);
    table_->setCellWidget(row, kPower, power);
    auto* passes = new QSpinBox(table_);
    passes->setRange(1, 1000);
    passes->setValue(rule.passes);
    table_->setCellWidget(row, kPasses, passes);
    connect(passes, &QSpinBox::editingFinished, this, [this, row] { RowEdited(row); });
    connect(use, &QComboBox::currentIndexChanged, this, [this, row] { RowEdited(row); });
    connect(feed, &QDoubleSpinBox::editingFinished, this, [this, row] { RowEdited(row); });
    connect(power, &QDoubleSpinBox::editingFinished, this, [this, row] { RowEdited(row); });
  }
  table_->resizeColumnsToContents();
  title_->setText(QStringLiteral("Layers as profile %1 works them").arg(QString::fromStdString(profile.name)));
  save_->setEnabled(true);
  kerf_->setValue(profile.kerf);
  direction_->setCurrentIndex(DirectionIndex(profile.direction));
  kerf_->setEnabled(true);
  direction_->setEnabled(true);
  filling_ = false;
}

void LayersPanel::EditCut(double kerf, Direction direction) {
  filling_ = true;
  kerf_->setValue(kerf);
  direction_->setCurrentIndex(DirectionIndex(direction));
  filling_ = false;
  CutEdited();
}

void LayersPanel::CutEdited() {
  if (filling_ || layers_.empty()) return;
  const double kerf = kerf_->value();
  const Direction direction = kDirections[std::clamp(direction_->currentIndex(), 0, 4)];
  if (kerf == profile_.kerf && direction == profile_.direction) return;
  profile_.kerf = kerf;
  profile_.direction = direction;
  emit ProfileEdited(profile_);
}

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

void LayersPanel::RowEdited(int row) {
  if (filling_ || row < 0 || static_cast<std::size_t>(row) >= layers_.size()) return;
  const std::string& name = layers_[static_cast<std::size_t>(row)].name;
  LayerRule rule = RuleForLayer(profile_, name).value_or(LayerRule());
  const auto* use = qobject_cast<QComboBox*>(table_->cellWidget(row, kOperation));
  const auto* feed = qobject_cast<QDoubleSpinBox*>(table_->cellWidget(row, kFeed));
  const auto* power = qobject_cast<QDoubleSpinBox*>(table_->cellWidget(row, kPower));
  rule.use = kUses[std::clamp(use->currentIndex(), 0, 3)];
  rule.feed = feed->value();
  rule.power = power->value() <= kNoPower ? std::nullopt : std::optional<double>(power->value());
  if (const auto* passes = qobject_cast<QSpinBox*>(table_->cellWidget(row, kPasses))) rule.passes = passes->value();
  if (RuleForLayer(profile_, name) == rule) return;
  profile_ = WithLayerRule(profile_, name, rule);
  emit ProfileEdited(profile_);
}

std::optional<std::string> LayersPanel::SaveProfileAs(const std::string& name, std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<std::string> {
    if (error != nullptr) *error = std::move(why);
    return std::nullopt;
  };
  if (!PlainName(name)) return fail("A profile's name is a file name: no '/', not starting with '.'");
  const std::string dir = UserProfileDir();
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  if (made) return fail("Can't create " + dir + ": " + made.message());
  const std::string path = (std::filesystem::path(dir) / (name + ".toml")).string();
  // Saved over itself, the profile would name itself as its base.
  const std::string text = UserProfileToml(profile_, base_ == name ? std::string() : base_);
  AtomicFile file;
  if (!file.Open(path).ok()) return fail("Can't create file " + path);
  std::streambuf& out = *file.Buffer();
  const bool written =
      out.sputn(text.data(), static_cast<std::streamsize>(text.size())) == static_cast<std::streamsize>(text.size());
  if (!written || !file.Commit().ok()) return fail("Can't write file " + path);
  emit ProfileSaved(DecodePath(path));
  return path;
}

void LayersPanel::AskAndSave() {
  bool ok = false;
  const QString name = QInputDialog::getText(this, QStringLiteral("Save profile as"),
                                             QStringLiteral("Name (File, Profile... offers it by this name):"),
                                             QLineEdit::Normal, QString(), &ok);
  if (!ok || name.trimmed().isEmpty()) return;
  std::string why;
  if (!SaveProfileAs(EncodePath(name.trimmed()), &why)) {
    QMessageBox::warning(this, QStringLiteral("Profile not saved"), DecodePath(why));
  }
}

}  // namespace dxfcut
