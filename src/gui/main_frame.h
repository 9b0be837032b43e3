// SPDX-License-Identifier: MIT
// The top-level frame: title, menu bar, icon, the main dialog as client, the
// panels docked beside it, and a status bar with the profile in use, the
// progress of a long command and the pointer's place in the drawing. Its
// size and its panels' places are kept between runs.
#pragma once

#include <QMainWindow>
#include <map>
#include <vector>

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QPushButton;

namespace dxfcut {

class DrawingPanel;
class GcodePane;
class LayersPanel;
class ListWindow;

class MainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // Takes the client as its central widget, and with it ownership.
  explicit MainFrame(ListWindow* client);

  ListWindow* client() const { return client_; }
  // The menu item of a command identifier, or null.
  QAction* Action(int id) const;
  QMenu* fileMenu() const { return fileMenu_; }
  QMenu* helpMenu() const { return helpMenu_; }
  // One item for each panel, which shows or hides it.
  QMenu* viewMenu() const { return viewMenu_; }
  // Docks a panel (named by its object name, which its saved place is kept
  // under) and gives it a View item; hidden: until shown, as the drawing is
  // until an Open has drawn one. Added in the constructor or later, a panel
  // comes back where the last run left it.
  void AddDock(QDockWidget* dock, Qt::DockWidgetArea area, bool hidden);
  // The line and button that offer grbl for a drawing of today read as classic.
  QWidget* hint() const { return hint_; }
  QLabel* hintLabel() const { return hintLabel_; }
  QPushButton* hintButton() const { return hintButton_; }
  // The pointer's place over the drawing, in mm; empty off it.
  QLabel* pointerLabel() const { return pointerLabel_; }
  // The picture of the last conversion, docked beside the dialog once an
  // Open has drawn one.
  DrawingPanel* drawing() const { return drawing_; }
  QDockWidget* drawingDock() const { return dock_; }
  // The program beside its picture, docked under it.
  GcodePane* gcode() const { return gcode_; }
  QDockWidget* gcodeDock() const { return gcodeDock_; }
  // The drawing's layers, editable, in a tab beside the G-code.
  LayersPanel* layers() const { return layers_; }
  QDockWidget* layersDock() const { return layersDock_; }

 protected:
  // Closing while a command runs cancels it and closes when it has ended.
  void closeEvent(QCloseEvent* event) override;
  // The dialog keeps its width; the panels beside it take the rest.
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A DXF file dropped on the window is opened.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QMenu* AddPopup(const char* title, std::initializer_list<std::pair<const char*, int>> items);
  QAction* AddItem(QMenu* menu, QAction* before, const QString& text, int id);
  void RunCommand(int id);
  void EnableItems(QMenu* menu);
  void ShowRecent();
  void ShowPicture();
  // Every item's state from the client's rules, whether its popup shows or not.
  void EnableAll();
  void ShowTitle();
  void ShowHint();
  void FitDocks();
  void Remember();
  // Selects the log row and brings it into view.
  void SelectRow(int row);

  ListWindow* client_;
  QMenu* fileMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QWidget* hint_ = nullptr;
  QLabel* hintLabel_ = nullptr;
  QPushButton* hintButton_ = nullptr;
  QLabel* pointerLabel_ = nullptr;
  bool restored_ = false;  // docks placed as the last run left them
  int dialogWidth_ = 0;    // as wide as the operator last made it
  int fitting_ = 0;        // the frame is moving the dock's edge itself
  int lastWidth_ = 0;
  std::vector<QDockWidget*> waiting_;  // hidden until their content comes
  std::map<int, QAction*> actions_;
  std::vector<QAction*> recent_;
  QAction* recentEnd_ = nullptr;  // the separator after the recent list
  bool closeWhenIdle_ = false;
  DrawingPanel* drawing_ = nullptr;
  QDockWidget* dock_ = nullptr;
  GcodePane* gcode_ = nullptr;
  QDockWidget* gcodeDock_ = nullptr;
  LayersPanel* layers_ = nullptr;
  QDockWidget* layersDock_ = nullptr;
};

}  // namespace dxfcut
