// SPDX-License-Identifier: MIT
#include "gui/log_view.h"

#include <QByteArray>
#include <QItemSelectionModel>

namespace dxfcut {

int LogModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(ends_.size());
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  // A line starts where the one before ends, with no separator stored: after "ab" and "cde", ends_
  // is {2, 5} and row 1 is the 3 bytes from offset 2.
  const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
  return QString::fromUtf8(text_.data() + begin, static_cast<qsizetype>(ends_[row] - begin));
}

Qt::ItemFlags LogModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void LogModel::Append(const QStringList& lines) {
  if (lines.isEmpty()) return;
  const int first = rowCount();
  // Qt counts the last row in: 3 lines after 10 rows are rows 10 to 12.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(lines.size()) - 1);
  for (const QString& line : lines) {
    const QByteArray utf8 = line.toUtf8();
    text_.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // Counted in UTF-8 bytes, not characters; an empty line repeats the previous end.
    ends_.push_back(text_.size());
  }
  endInsertRows();
}

LogView::LogView(QWidget* parent) : QListView(parent) {
  // Every line is one line of text: the view lays them out without measuring each.
  setUniformItemSizes(true);
  setModel(&model_);
}

void LogView::AppendLines(const QStringList& lines) {
  if (lines.isEmpty()) return;
  model_.Append(lines);
  // One queued call serves every batch that arrives before it runs.
  if (caretPending_) return;
  caretPending_ = true;
  // The flag is tested again on running, as a direct SettleCaret may have cleared it meanwhile.
  QMetaObject::invokeMethod(
      this, [this] { if (caretPending_) SettleCaret(); }, Qt::QueuedConnection);
}

void LogView::SettleCaret() {
  caretPending_ = false;
  if (model_.rowCount() == 0) return;
  const QModelIndex last = model_.index(model_.rowCount() - 1);
  selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
  scrollTo(last);
}

// A row out of range gives an invalid index, hence an empty string.
QString LogView::text(int row) const { return model_.data(model_.index(row), Qt::DisplayRole).toString(); }

}  // namespace dxfcut
