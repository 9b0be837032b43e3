// SPDX-License-Identifier: MIT
#include "gui/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QLayout>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <algorithm>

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
// Of the saved dock layout: a layout of another version is not restored.
constexpr int kDocksVersion = 1;

// The dropped file when the drop is one local DXF file.
QString DroppedDrawing(const QMimeData* mime) {
  // Two files dropped together give an empty path, just as a drop without files does, and both
  // drop handlers read empty as a refusal.
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().first();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  // The case of the suffix does not matter, so "part.DXF" passes as well as "part.dxf".
  return QFileInfo(path).suffix().compare(QStringLiteral("dxf"), Qt::CaseInsensitive) == 0 ? path : QString();
}

// A panel that scrolls rather than asking for width: the G-code it shares
// a dock's width with decides it, and the window keeps the size it is given.
class NarrowScroll : public QScrollArea {
 public:
  QSize sizeHint() const override { return {minimumSizeHint().width(), QScrollArea::sizeHint().height()}; }
};

}  // namespace

MainFrame::MainFrame(ListWindow* client) : client_(client) {
  setWindowIcon(QIcon(QStringLiteral(":/dxfcut/dxfcut.png")));
  setCentralWidget(client_);
  setAcceptDrops(true);
  ShowTitle();

  fileMenu_ = AddPopup("&File", {{"&Open", CM_FILEOPEN},
                                 {"&Save", CM_FILESAVE},
                                 {"Save &As", CM_FILESAVEAS},
                                 {"Save a&nyway...", CM_FILESAVEANYWAY},
                                 {"&Run", CM_FILERUN},
                                 {nullptr, kSeparator},
                                 {"&Profile...", CM_FILEPROFILE},
                                 {nullptr, kSeparator},
                                 {"E&xit", CM_EXIT}});
  viewMenu_ = menuBar()->addMenu(QStringLiteral("&View"));
  helpMenu_ = AddPopup("&Help", {{"&Help Topics", CM_HELPTOPICS},
                                 {"&What's This?", CM_WHATSTHIS},
                                 {nullptr, kSeparator},
                                 {"&About", CM_HELPABOUT}});
  Action(CM_FILEOPEN)->setShortcut(QKeySequence::Open);
  Action(CM_FILESAVE)->setShortcut(QKeySequence::Save);
  Action(CM_FILESAVEAS)->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  Action(CM_EXIT)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Action(CM_FILESAVEANYWAY)->setStatusTip(QStringLiteral("Write the program of a drawing with errors, as --force does"));
  // The recent list goes between Profile... and Exit, hidden while empty.
  QAction* exit = Action(CM_EXIT);
  for (int i = 0; i < kRecentDrawings; ++i) recent_.push_back(AddItem(fileMenu_, exit, QString(), CM_FILERECENT1 + i));
  recentEnd_ = fileMenu_->insertSeparator(exit);
  ShowRecent();

  statusBar()->addWidget(client_->progressPanel, 1);
  hint_ = new QWidget;
  hint_->setObjectName(QStringLiteral("classicHint"));
  auto* hintLayout = new QHBoxLayout(hint_);
  hintLayout->setContentsMargins(0, 0, 0, 0);
  hintLabel_ = new QLabel;
  hintLabel_->setTextFormat(Qt::PlainText);
  // The line may be cut at a narrow window; the button never is.
  hintLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  hintButton_ = new QPushButton(QStringLiteral("Convert for grbl"));
  hintButton_->setObjectName(QStringLiteral("grblButton"));
  hintButton_->setAutoDefault(false);
  hintLayout->addWidget(hintLabel_, 1);
  hintLayout->addWidget(hintButton_);
  statusBar()->addWidget(hint_, 1);
  hint_->hide();
  connect(hintButton_, &QPushButton::clicked, this, [this] { client_->SwitchProfile("grbl"); });
  pointerLabel_ = new QLabel;
  pointerLabel_->setObjectName(QStringLiteral("pointerLabel"));
  pointerLabel_->setTextFormat(Qt::PlainText);
  statusBar()->addPermanentWidget(pointerLabel_);
  statusBar()->addPermanentWidget(client_->profileLabel);
  client_->progressPanel->hide();

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, client_, &ListWindow::CancelCommand);
  connect(client_, &ListWindow::StateChanged, this, [this] {
    EnableAll();
    ShowTitle();
    ShowHint();
  });
  connect(client_, &ListWindow::CommandFinished, this, [this] {
    if (closeWhenIdle_) close();
  });
  connect(client_, &ListWindow::RecentChanged, this, [this] {
    ShowRecent();
    EnableAll();
  });

  // The dock stays away until there is something to show: until then the
  // window is the dialog alone.
  drawing_ = new DrawingPanel;
  dock_ = new QDockWidget(QStringLiteral("Drawing"), this);
  dock_->setObjectName(QStringLiteral("drawingDock"));
  dock_->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
  dock_->setWidget(drawing_);
  AddDock(dock_, Qt::RightDockWidgetArea, true);
  gcode_ = new GcodePane(drawing_);
  gcodeDock_ = new QDockWidget(QStringLiteral("G-code"), this);
  gcodeDock_->setObjectName(QStringLiteral("gcodeDock"));
  gcodeDock_->setWidget(gcode_);
  AddDock(gcodeDock_, Qt::RightDockWidgetArea, true);
  splitDockWidget(dock_, gcodeDock_, Qt::Horizontal);
  layers_ = new LayersPanel;
  layersDock_ = new QDockWidget(QStringLiteral("Layers"), this);
  layersDock_->setObjectName(QStringLiteral("layersDock"));
  // Scrolled rather than widening the window past a small screen.
  auto* layersScroll = new NarrowScroll;
  layersScroll->setWidget(layers_);
  layersScroll->setWidgetResizable(true);
  layersScroll->setFrameShape(QFrame::NoFrame);
  layersDock_->setWidget(layersScroll);
  AddDock(layersDock_, Qt::RightDockWidgetArea, true);
  tabifyDockWidget(gcodeDock_, layersDock_);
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
  drawing_->view()->setMouseTracking(true);
  drawing_->view()->installEventFilter(this);
  client_->installEventFilter(this);

  EnableAll();
  // Large enough for the whole dialog; Qt would otherwise cap it to a part of the screen.
  resize(sizeHint());
  dialogWidth_ = client_->sizeHint().width();
  QSettings store = SettingsStore();
  restoreGeometry(store.value(QStringLiteral("window/geometry")).toByteArray());
  restored_ = restoreState(store.value(QStringLiteral("window/docks")).toByteArray(), kDocksVersion);
  dialogWidth_ = store.value(QStringLiteral("window/dialogWidth"), dialogWidth_).toInt();
  // Panels that wait for their content wait again, wherever they were.
  for (QDockWidget* dock : waiting_) dock->hide();
}

void MainFrame::AddDock(QDockWidget* dock, Qt::DockWidgetArea area, bool hidden) {
  // A panel added once the last run's layout is read goes where it was then,
  // shown or closed as it was.
  if (dock->parent() != this) dock->setParent(this);
  const bool placed = restored_ && restoreDockWidget(dock);
  if (!placed) addDockWidget(area, dock);
  QAction* toggle = dock->toggleViewAction();
  viewMenu_->addAction(toggle);
  if (!hidden) {
    if (!placed && isVisible()) dock->show();
    return;
  }
  waiting_.push_back(dock);
  dock->hide();
}

void MainFrame::EnableAll() {
  for (QMenu* menu : {fileMenu_, helpMenu_}) EnableItems(menu);
}

void MainFrame::ShowTitle() {
  const std::string& shown = client_->shownDrawing();
  const QString app = QStringLiteral("DXF->G-Code");
  setWindowTitle(shown.empty() ? app : QFileInfo(DecodePath(shown)).fileName() + QStringLiteral(" - ") + app);
}

void MainFrame::ShowHint() {
  const std::uint64_t unknown = client_->unknownToClassic();
  const bool show = unknown > 0 && client_->profile().entities != EntitySet::All && !client_->Busy();
  if (show) {
    hintLabel_->setText(QStringLiteral("%1 %2 not read by the classic profile: a drawing of today, which grbl reads whole.")
                            .arg(unknown)
                            .arg(unknown == 1 ? QStringLiteral("entity") : QStringLiteral("entities")));
  }
  hint_->setVisible(show);
}

void MainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitDocks();
}

void MainFrame::FitDocks() {
  if (dock_->isHidden() || dock_->isFloating() || dockWidgetArea(dock_) != Qt::RightDockWidgetArea) return;
  const int least = client_->minimumSizeHint().width();
  // In a small window the dialog gives up width first: the drawing keeps two fifths.
  const int drawing = std::max(drawing_->minimumSizeHint().width(), width() * 2 / 5);
  const int dialog = std::clamp(dialogWidth_, least, std::max(least, width() - drawing));
  const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
  const int docks = std::max(width() - dialog - separator, drawing_->minimumSizeHint().width());
  ++fitting_;
  if (gcodeDock_->isHidden() || gcodeDock_->isFloating() || dockWidgetArea(gcodeDock_) != Qt::RightDockWidgetArea) {
    resizeDocks({dock_}, {docks}, Qt::Horizontal);
  } else {
    // The G-code beside the picture, which keeps the larger part.
    const int gcode = std::max(std::min(gcode_->sizeHint().width(), docks / 3), gcode_->minimumSizeHint().width());
    resizeDocks({dock_, gcodeDock_}, {docks - gcode - separator, gcode}, Qt::Horizontal);
  }
  --fitting_;
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize && fitting_ == 0 && !dock_->isHidden() &&
      !dock_->isFloating()) {
    // The operator moved the dock's edge when the window kept its size.
    const auto* resize = static_cast<QResizeEvent*>(event);
    if (resize->oldSize().width() > 0 && width() == lastWidth_) dialogWidth_ = resize->size().width();
    lastWidth_ = width();
  }
  if (watched == drawing_->view()) {
    if (event->type() == QEvent::MouseMove && drawing_->view()->picture() != nullptr) {
      const auto* move = static_cast<QMouseEvent*>(event);
      const PathPoint at = drawing_->view()->ToDrawing(move->position());
      pointerLabel_->setText(QStringLiteral("X %1  Y %2 mm").arg(at.x, 0, 'f', 2).arg(at.y, 0, 'f', 2));
    } else if (event->type() == QEvent::Leave) {
      pointerLabel_->clear();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainFrame::Remember() {
  QSettings store = SettingsStore();
  store.setValue(QStringLiteral("window/geometry"), saveGeometry());
  store.setValue(QStringLiteral("window/docks"), saveState(kDocksVersion));
  store.setValue(QStringLiteral("window/dialogWidth"), dialogWidth_);
}

void MainFrame::ShowPicture() {
  drawing_->SetPicture(client_->picture(), client_->pictureFirstRow(),
                       [this](const std::string& text) { return client_->Shown(text); });
  if (!dock_->isHidden() || client_->picture() == nullptr) return;
  dock_->show();
  if (dock_->isFloating()) {
    // The window keeps its size; the program and the layers come all the same.
    for (QDockWidget* dock : {layersDock_, gcodeDock_}) dock->show();
    gcodeDock_->raise();
    return;
  }
  // The dialog keeps its width: the window grows by the docks, which take the rest.
  int wanted = dialogWidth_ + drawing_->sizeHint().width() + gcode_->sizeHint().width();
  if (screen() != nullptr) {
    const int decoration = frameGeometry().width() - width();
    wanted = std::min(wanted, screen()->availableGeometry().width() - decoration);
  }
  // Only a window still the dialog's own size grows: a size the operator chose stays.
  const bool dialogSized = width() <= client_->sizeHint().width();
  if (!restored_ && dialogSized && width() < wanted && !isMaximized() && !isFullScreen()) resize(wanted, height());
  FitDocks();
  // Once the layout has settled the picture's dock, the program's takes a part of it.
  QTimer::singleShot(0, this, [this] {
    layersDock_->show();
    gcodeDock_->show();
    gcodeDock_->raise();
    // Sized once the shown docks are laid out.
    layout()->activate();
    FitDocks();
  });
}

void MainFrame::SelectRow(int row) {
  QListView* list = client_->LogList;
  const QModelIndex index = list->model()->index(row, 0);
  // The model gives an invalid index for a row outside the log, -1 included, so such a row leaves
  // the selection alone.
  if (!index.isValid()) return;
  // A changed selection also fires the selectionChanged handler, which passes the same row back to
  // the drawing.
  list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  list->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// A null before appends the action at the end of the menu. The identifier is kept twice: as the
// action's data, which EnableItems reads, and as the key in actions_, which Action looks up.
// Adding a second item with the same identifier would replace the first in that map.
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
  // States are worked out afresh at each opening, so a change in the client needs no signal while
  // the popup is closed.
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
    // A single ampersand in a menu text marks a shortcut letter. Doubled, it shows as itself:
    // "A&B.dxf" in first place becomes "&1 A&&B.dxf". The status tip below takes the path
    // unchanged.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The path is filled in last, so a percent sign followed by a digit within it is not taken for
    // a place marker.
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
  // Only an explicit no stops here; an undecided command goes on to the client, which may or may
  // not handle it.
  if (decided && !*decided) return;
  if (client_->Command(id)) return;
  // The application's own handler: close without asking.
  if (id == CM_EXIT) close();
}

// CommandEnable has three answers: yes, no and undecided. Exit stays enabled when undecided even
// if the client has no handler for it, because RunCommand closes the window itself in that case.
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
  Remember();
  QMainWindow::closeEvent(event);
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!client_->Busy() && !DroppedDrawing(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* event) {
  const QString path = DroppedDrawing(event->mimeData());
  // Checked again because a command may have started between the drag entering the window and the
  // drop.
  if (client_->Busy() || path.isEmpty()) return;
  event->acceptProposedAction();
  client_->OpenFile(EncodePath(path));
}

}  // namespace dxfcut
