// SPDX-License-Identifier: MIT
// The program beside its picture: the G-code a save writes, line by line,
// linked with the moves both ways, and a play-back that draws the program up
// to a move with the tool there and the time it took to get there.
#pragma once

#include <QAbstractListModel>
#include <QWidget>
#include <memory>

#include "app/conversion_picture.h"

class QLabel;
class QListView;
class QPushButton;
class QSlider;
class QTimer;

namespace dxfcut {

class DrawingPanel;

// The program's lines, each decoded only when a view asks for it: a
// program of 10^6 lines costs its text and one offset a line.
class ProgramModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;
  void SetPicture(std::shared_ptr<const ConversionPicture> picture);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::shared_ptr<const ConversionPicture> picture_;
};

class GcodePane : public QWidget {
  Q_OBJECT

 public:
  // Follows the pictures drawing shows, and selects in its view.
  explicit GcodePane(DrawingPanel* drawing, QWidget* parent = nullptr);

  QListView* lines() const { return lines_; }
  QSlider* slider() const { return slider_; }
  QPushButton* playButton() const { return play_; }
  QLabel* position() const { return position_; }
  bool playing() const;

  // The program line (0-based) that holds a path, and the path a line
  // moves along; -1 for none.
  int LineOfPath(int path) const;
  int PathOfLine(int line) const;
  // Selects the line and brings it into view (-1: none).
  void SelectLine(int line);
  // Draws the program up to its first moves moves.
  void PlayTo(int moves);
  void Play();
  void Pause();

  QSize sizeHint() const override { return {320, 240}; }

 private:
  void ShowPicture();
  void LineChosen(int line);
  void Step();
  void ShowPosition(int moves);

  DrawingPanel* drawing_;
  ProgramModel* model_ = nullptr;
  QLabel* title_ = nullptr;
  QListView* lines_ = nullptr;
  QSlider* slider_ = nullptr;
  QPushButton* play_ = nullptr;
  QLabel* position_ = nullptr;
  QTimer* timer_ = nullptr;
  bool fromPicture_ = false;  // a click in the picture selects the line: the picture keeps its highlight
  bool choosing_ = false;     // the pane lights the move of its own line
};

// "Move 3 of 10: X 10 Y 0 mm, 7.5 s"; seconds as minutes and hours from a
// minute on ("2 min 5.0 s", "1 h 0 min 12.0 s").
[[nodiscard]] QString PlaybackText(int moves, int total, PathPoint tool, double seconds);

}  // namespace dxfcut
