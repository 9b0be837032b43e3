#include "gui/list_window.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "gui/command_ids.h"
#include "gui/dialog_units.h"

namespace dxfcut {

namespace {

QPushButton* TemplateButton(const char* text, int id, QWidget* parent) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(QStringLiteral("control%1").arg(id));
  // Neither button is a default button, so Enter does not press one.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

ListWindow::ListWindow(ConversionState& state, QtPlatform& platform, std::ostream& log, QWidget* parent)
    : QWidget(parent), state_(state), platform_(platform), commands_(state, platform, log) {
  setFont(DialogFont());
  const DialogBaseUnits units = BaseUnitsOf(font());

  // Created in template order, which is also the tab order.
  LogList = new QListWidget(this);
  LogList->setObjectName(QStringLiteral("control%1").arg(IDC_LOGLIST));
  LogList->setSelectionMode(QAbstractItemView::SingleSelection);
  LogList->setSortingEnabled(false);
  // Every line has one height: scrolling to each new one then costs no layout of all before it.
  LogList->setUniformItemSizes(true);
  LogList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  LogList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LogList->setGeometry(units.Map(16, 16, 300, 220));

  openButton = TemplateButton("Open DXF file", IDC_OPENBUTTON, this);
  openButton->setGeometry(units.Map(52, 260, 76, 18));
  saveButton = TemplateButton("Save G-Code file", IDC_SAVEBUTTON, this);
  saveButton->setGeometry(units.Map(200, 260, 76, 18));

  logLabel = new QLabel(QStringLiteral("Log"), this);
  logLabel->setObjectName(QStringLiteral("control%1").arg(IDC_LOGLABEL));
  logLabel->setTextFormat(Qt::PlainText);
  logLabel->setGeometry(units.Map(19, 4, 20, 8));

  templateSize_ = units.Map(0, 0, 348, 300).size();

  connect(openButton, &QPushButton::clicked, this, [this] { Command(IDC_OPENBUTTON); });
  connect(saveButton, &QPushButton::clicked, this, [this] { Command(IDC_SAVEBUTTON); });

  platform_.Attach(this, LogList);
  platform_.SetUtf8Test([this] { return commands_.converter().profile().entities == EntitySet::All; });
  platform_.SetPathTest([this](const std::string& text) {
    return text == commands_.openData.fileName || text == commands_.saveData.fileName ||
           text == state_.outputName;
  });

  const auto save = [this] { return CeSave(); };
  table_ = {
      {CM_FILEOPEN, [this] { CmOpen(); }, {}},
      {CM_FILESAVE, [this] { CmSave(); }, save},
      {CM_FILESAVEAS, [this] { CmSaveAs(); }, save},
      {CM_HELPABOUT, [this] { CmAbout(); }, {}},
      {IDC_SAVEBUTTON, [this] { CmSave(); }, {}},
      {IDC_OPENBUTTON, [this] { CmOpen(); }, {}},
  };
}

ListWindow::~ListWindow() {
  ResetDrawing(state_);
  platform_.SetPathTest({});
  platform_.SetUtf8Test({});
  platform_.Attach(nullptr, nullptr);
}

void ListWindow::CmOpen() { commands_.CmOpen(); }
void ListWindow::CmSave() { commands_.CmSave(); }
void ListWindow::CmSaveAs() { commands_.CmSaveAs(); }
void ListWindow::CmAbout() { commands_.CmAbout(); }
bool ListWindow::CeSave() const { return commands_.CeSave(); }

const ListWindow::CommandEntry* ListWindow::Find(int id) const {
  for (const CommandEntry& entry : table_) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

bool ListWindow::Command(int id) {
  const CommandEntry* entry = Find(id);
  if (entry == nullptr) return false;
  entry->handler();
  return true;
}

bool ListWindow::HasCommand(int id) const { return Find(id) != nullptr; }

std::optional<bool> ListWindow::CommandEnable(int id) const {
  const CommandEntry* entry = Find(id);
  if (entry == nullptr || !entry->enabler) return std::nullopt;
  return entry->enabler();
}

QSize ListWindow::sizeHint() const { return templateSize_; }

}  // namespace dxfcut
