// The top-level frame: title, menu bar, icon, and the main dialog as client.
#pragma once

#include <QMainWindow>
#include <map>

class QAction;
class QMenu;

namespace dxfcut {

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

 private:
  QMenu* AddPopup(const char* title, std::initializer_list<std::pair<const char*, int>> items);
  void RunCommand(int id);
  void EnableItems(QMenu* menu);

  ListWindow* client_;
  QMenu* fileMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  std::map<int, QAction*> actions_;
};

}  // namespace dxfcut
