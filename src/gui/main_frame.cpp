#include "gui/main_frame.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

#include "gui/command_ids.h"
#include "gui/list_window.h"

namespace dxfcut {

namespace {
constexpr int kSeparator = 0;
}

MainFrame::MainFrame(ListWindow* client) : client_(client) {
  setWindowTitle(QStringLiteral("DXF->G-Code"));
  setWindowIcon(QIcon(QStringLiteral(":/dxfcut/dxfcut.png")));
  setCentralWidget(client_);

  fileMenu_ = AddPopup("&File", {{"&Open", CM_FILEOPEN},
                                 {"&Save", CM_FILESAVE},
                                 {"Save &As", CM_FILESAVEAS},
                                 {"&Run", CM_FILERUN},
                                 {nullptr, kSeparator},
                                 {"E&xit", CM_EXIT}});
  helpMenu_ = AddPopup("&Help", {{"&Help Topics", CM_HELPTOPICS},
                                 {"&What's This?", CM_WHATSTHIS},
                                 {nullptr, kSeparator},
                                 {"&About", CM_HELPABOUT}});
  // The states hold from start-up, before a popup has ever opened.
  EnableItems(fileMenu_);
  EnableItems(helpMenu_);
  // Large enough for the whole dialog; Qt would otherwise cap it to a part of the screen.
  resize(sizeHint());
}

QMenu* MainFrame::AddPopup(const char* title,
                           std::initializer_list<std::pair<const char*, int>> items) {
  QMenu* menu = menuBar()->addMenu(QString::fromLatin1(title));
  for (const auto& [text, id] : items) {
    if (text == nullptr) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setData(id);
    actions_[id] = action;
    connect(action, &QAction::triggered, this, [this, id = id] { RunCommand(id); });
  }
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { EnableItems(menu); });
  return menu;
}

QAction* MainFrame::Action(int id) const {
  const auto found = actions_.find(id);
  return found == actions_.end() ? nullptr : found->second;
}

void MainFrame::RunCommand(int id) {
  if (client_->Command(id)) return;
  // The application's own handler: close without asking.
  if (id == CM_EXIT) close();
}

void MainFrame::EnableItems(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    const int id = action->data().toInt();
    const std::optional<bool> decided = client_->CommandEnable(id);
    // Without an explicit decision an item is enabled when something handles it.
    action->setEnabled(decided ? *decided : client_->HasCommand(id) || id == CM_EXIT);
  }
}

}  // namespace dxfcut
