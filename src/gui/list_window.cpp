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

ListWindow::ListWindow(ConversionState& state, QtPlatform& platform, QWidget* parent)
    : QWidget(parent), state_(state), platform_(platform), commands_(state, platform) {
  setFont(DialogFont());
  const DialogBaseUnits units = BaseUnitsOf(font());

  // Created in template order, which is also the tab order.
  LogList = new QListWidget(this);
  LogList->setObjectName(QStringLiteral("control%1").arg(IDC_LOGLIST));
  LogList->setSelectionMode(QAbstractItemView::SingleSelection);
  LogList->setSortingEnabled(false);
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
  platform_.SetPathTest([this](const std::string& text) {
    return text == commands_.openData.fileName || text == commands_.saveData.fileName ||
           text == state_.outputName;
  });
  previousUi_ = CurrentUi();
  SetUi(&platform_);
}

ListWindow::~ListWindow() {
  ResetDrawing(state_);
  if (CurrentUi() == &platform_) SetUi(previousUi_);
  platform_.SetPathTest({});
  platform_.Attach(nullptr, nullptr);
}

void ListWindow::CmOpen() { commands_.CmOpen(); }
void ListWindow::CmSave() { commands_.CmSave(); }
void ListWindow::CmSaveAs() { commands_.CmSaveAs(); }
void ListWindow::CmAbout() { commands_.CmAbout(); }
bool ListWindow::CeSave() const { return commands_.CeSave(); }

bool ListWindow::Command(int id) {
  switch (id) {
    case CM_FILEOPEN:
    case IDC_OPENBUTTON:
      CmOpen();
      return true;
    case CM_FILESAVE:
    case IDC_SAVEBUTTON:
      CmSave();
      return true;
    case CM_FILESAVEAS:
      CmSaveAs();
      return true;
    case CM_HELPABOUT:
      CmAbout();
      return true;
    default:
      return false;
  }
}

bool ListWindow::HasCommand(int id) const {
  switch (id) {
    case CM_FILEOPEN:
    case CM_FILESAVE:
    case CM_FILESAVEAS:
    case CM_HELPABOUT:
    case IDC_OPENBUTTON:
    case IDC_SAVEBUTTON:
      return true;
    default:
      return false;
  }
}

std::optional<bool> ListWindow::CommandEnable(int id) const {
  if (id == CM_FILESAVE || id == CM_FILESAVEAS) return CeSave();
  return std::nullopt;
}

QSize ListWindow::sizeHint() const { return templateSize_; }

}  // namespace dxfcut
