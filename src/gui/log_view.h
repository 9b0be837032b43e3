// SPDX-License-Identifier: MIT
// The on-screen log: the lines as a list model and the list box over it.
// Lines come in batches; the caret goes to the last line, and the last line
// into view, once a batch is in, so that listing N lines costs O(N).
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <string>
#include <vector>

namespace dxfcut {

class LogModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Appends the lines as one insertion.
  void Append(const QStringList& lines);

 private:
  // A classic listing keeps a line for each entity of every drawing opened:
  // held as UTF-8 in one buffer, a line takes its length and an offset, a
  // third of what a QString of its own takes.
  std::string text_;
  std::vector<std::size_t> ends_;  // where each line ends in text_
};

class LogView : public QListView {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent = nullptr);

  // Appends the lines; the caret and scroll follow when control returns to
  // the event loop, or at SettleCaret, whichever comes first.
  void AppendLines(const QStringList& lines);
  // Puts the caret on the last line and that line into view, leaving the
  // selection as it is.
  void SettleCaret();

  int count() const { return model_.rowCount(); }
  QString text(int row) const;
  int currentRow() const { return currentIndex().row(); }

 private:
  LogModel model_;
  bool caretPending_ = false;
};

}  // namespace dxfcut
