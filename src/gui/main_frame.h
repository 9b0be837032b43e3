// SPDX-License-Identifier: MIT
// The top-level frame: title, menu bar, icon, the main dialog as client, and
// a status bar with the profile in use and the progress of a long command.
#pragma once

#include <QMainWindow>
#include <map>
#include <vector>

class QAction;
class QDockWidget;
class QMenu;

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
  // Selects the log row and brings it into view.
  void SelectRow(int row);

  ListWindow* client_;
  QMenu* fileMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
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
