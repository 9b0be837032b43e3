// SPDX-License-Identifier: MIT
#include "gui/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "gui/command_ids.h"
#include "gui/drawing_view.h"
#include "gui/gcode_pane.h"
#include "gui/layers_panel.h"
#include "gui/list_window.h"
#include "gui/settings.h"
#include "gui/text_codec.h"

namespace dxfcut {

namespace {

constexpr int kSeparator = 0;

// The dropped file when the drop is one local DXF file.
QString DroppedDrawing(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().first();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  return QFileInfo(path).suffix().compare(QStringLiteral("dxf"), Qt::CaseInsensitive) == 0 ? path : QString();
}

}  // namespace

MainFrame::MainFrame(ListWindow* client) : client_(client) {
  setWindowTitle(QStringLiteral("DXF->G-Code"));
  setWindowIcon(QIcon(QStringLiteral(":/dxfcut/dxfcut.png")));
  setCentralWidget(client_);
  setAcceptDrops(true);

  fileMenu_ = AddPopup("&File", {{"&Open", CM_FILEOPEN},
                                 {"&Save", CM_FILESAVE},
                                 {"Save &As", CM_FILESAVEAS},
                                 {"&Run", CM_FILERUN},
                                 {nullptr, kSeparator},
                                 {"&Profile...", CM_FILEPROFILE},
                                 {nullptr, kSeparator},
                                 {"E&xit", CM_EXIT}});
  helpMenu_ = AddPopup("&Help", {{"&Help Topics", CM_HELPTOPICS},
                                 {"&What's This?", CM_WHATSTHIS},
                                 {nullptr, kSeparator},
                                 {"&About", CM_HELPABOUT}});
  // The recent list goes between Profile... and Exit, hidden while empty.
  QAction* exit = Action(CM_EXIT);
  for (int i = 0; i < kRecentDrawings; ++i) recent_.push_back(AddItem(fileMenu_, exit, QString(), CM_FILERECENT1 + i));
  recentEnd_ = fileMenu_->insertSeparator(exit);
  ShowRecent();

  statusBar()->addWidget(client_->progressPanel, 1);
  statusBar()->addPermanentWidget(client_->profileLabel);
  client_->progressPanel->hide();

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, client_, &ListWindow::CancelCommand);
  // Items take their states as their popup opens; one open meanwhile follows the command.
  const auto enableOpen = [this] {
    for (QMenu* menu : {fileMenu_, helpMenu_}) {
      if (menu->isVisible()) EnableItems(menu);
    }
  };
  connect(client_, &ListWindow::CommandStarted, this, enableOpen);
  connect(client_, &ListWindow::CommandFinished, this, [this, enableOpen] {
    enableOpen();
    if (closeWhenIdle_) close();
  });
  connect(client_, &ListWindow::RecentChanged, this, [this, enableOpen] {
    ShowRecent();
    enableOpen();
  });

  // The dock stays away until there is something to show: until then the
  // window is the dialog alone.
  drawing_ = new DrawingPanel;
  dock_ = new QDockWidget(QStringLiteral("Drawing"), this);
  dock_->setObjectName(QStringLiteral("drawingDock"));
  dock_->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
  dock_->setWidget(drawing_);
  addDockWidget(Qt::RightDockWidgetArea, dock_);
  dock_->hide();
  gcode_ = new GcodePane(drawing_);
  gcodeDock_ = new QDockWidget(QStringLiteral("G-code"), this);
  gcodeDock_->setObjectName(QStringLiteral("gcodeDock"));
  gcodeDock_->setWidget(gcode_);
  addDockWidget(Qt::RightDockWidgetArea, gcodeDock_, Qt::Horizontal);
  gcodeDock_->hide();
  layers_ = new LayersPanel;
  layersDock_ = new QDockWidget(QStringLiteral("Layers"), this);
  layersDock_->setObjectName(QStringLiteral("layersDock"));
  layersDock_->setWidget(layers_);
  tabifyDockWidget(gcodeDock_, layersDock_);
  layersDock_->hide();
  connect(client_, &ListWindow::PictureChanged, this, [this] {
    if (client_->picture()) layers_->Show(client_->picture()->layers, client_->profile(), client_->profile().name);
  });
  connect(layers_, &LayersPanel::ProfileEdited, client_, &ListWindow::ConvertAgain);
  connect(client_, &ListWindow::CommandStarted, layers_, [this] { layers_->setEnabled(false); });
  connect(client_, &ListWindow::CommandFinished, layers_, [this] { layers_->setEnabled(true); });
  connect(client_, &ListWindow::PictureChanged, this, &MainFrame::ShowPicture);
  connect(drawing_, &DrawingPanel::RowChosen, this, &MainFrame::SelectRow);
  connect(client_->LogList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const QModelIndexList rows = client_->LogList->selectionModel()->selectedRows();
    drawing_->SelectRow(rows.isEmpty() ? -1 : rows.first().row());
  });

  // The states hold from start-up, before a popup has ever opened.
  EnableItems(fileMenu_);
  EnableItems(helpMenu_);
  // Large enough for the whole dialog; Qt would otherwise cap it to a part of the screen.
  resize(sizeHint());
}

void MainFrame::ShowPicture() {
  drawing_->SetPicture(client_->picture(), client_->pictureFirstRow(),
                       [this](const std::string& text) { return client_->Shown(text); });
  if (!dock_->isHidden()) return;
  dock_->show();
  if (dock_->isFloating()) return;
  // The dialog keeps its size: the window grows by the dock, which takes the rest.
  const int dialog = client_->sizeHint().width();
  int wanted = dialog + drawing_->sizeHint().width() + gcode_->sizeHint().width();
  if (screen() != nullptr) {
    const int decoration = frameGeometry().width() - width();
    wanted = std::min(wanted, screen()->availableGeometry().width() - decoration);
  }
  if (width() < wanted && !isMaximized() && !isFullScreen()) resize(wanted, height());
  const int docks = std::max(width() - dialog, drawing_->minimumSizeHint().width());
  // The G-code beside the picture, which keeps the larger part.
  const int gcode = std::max(std::min(gcode_->sizeHint().width(), docks / 3), gcode_->minimumSizeHint().width());
  resizeDocks({dock_}, {docks}, Qt::Horizontal);
  // Once the layout has settled the picture's dock, the program's takes a part of it.
  QTimer::singleShot(0, this, [this, docks, gcode] {
    layersDock_->show();
    gcodeDock_->show();
    gcodeDock_->raise();
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    resizeDocks({dock_, gcodeDock_}, {docks - gcode - 2 * separator, gcode}, Qt::Horizontal);
  });
}

void MainFrame::SelectRow(int row) {
  QListView* list = client_->LogList;
  const QModelIndex index = list->model()->index(row, 0);
  if (!index.isValid()) return;
  list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  list->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

QAction* MainFrame::AddItem(QMenu* menu, QAction* before, const QString& text, int id) {
  auto* action = new QAction(text, menu);
  menu->insertAction(before, action);
  action->setData(id);
  actions_[id] = action;
  connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  return action;
}

QMenu* MainFrame::AddPopup(const char* title, std::initializer_list<std::pair<const char*, int>> items) {
  QMenu* menu = menuBar()->addMenu(QString::fromLatin1(title));
  for (const auto& [text, id] : items) {
    if (text == nullptr) {
      menu->addSeparator();
      continue;
    }
    AddItem(menu, nullptr, QString::fromLatin1(text), id);
  }
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { EnableItems(menu); });
  return menu;
}

void MainFrame::ShowRecent() {
  const QStringList& files = client_->RecentFiles();
  for (int i = 0; i < kRecentDrawings; ++i) {
    QAction* action = recent_[static_cast<std::size_t>(i)];
    const bool used = i < files.size();
    action->setVisible(used);
    if (!used) continue;
    QString shown = files[i];
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
    action->setStatusTip(files[i]);
  }
  recentEnd_->setVisible(!files.isEmpty());
}

QAction* MainFrame::Action(int id) const {
  const auto found = actions_.find(id);
  return found == actions_.end() ? nullptr : found->second;
}

void MainFrame::RunCommand(int id) {
  // A shortcut or a stale popup may still reach an item the command disabled.
  const std::optional<bool> decided = client_->CommandEnable(id);
  if (decided && !*decided) return;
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

void MainFrame::closeEvent(QCloseEvent* event) {
  if (client_->Busy()) {
    closeWhenIdle_ = true;
    client_->CancelCommand();
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!client_->Busy() && !DroppedDrawing(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* event) {
  const QString path = DroppedDrawing(event->mimeData());
  if (client_->Busy() || path.isEmpty()) return;
  event->acceptProposedAction();
  client_->OpenFile(EncodePath(path));
}

}  // namespace dxfcut
