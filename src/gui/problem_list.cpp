// SPDX-License-Identifier: MIT
#include "gui/problem_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <vector>

namespace dxfcut {

namespace {

// Splits 0xRRGGBB: 0xff8000 gives 255, 128, 0. Higher bits are ignored.
QColor Colour(std::uint32_t rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff), static_cast<int>(rgb & 0xff));
}

}  // namespace

ProblemList::ProblemList(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* row = new QHBoxLayout;
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("problemFilter"));
  filter_->setPlaceholderText(QStringLiteral("Find a problem"));
  filter_->setClearButtonEnabled(true);
  count_ = new QLabel(this);
  row->addWidget(filter_, 1);
  row->addWidget(count_);
  layout->addLayout(row);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("problemList"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows of one height let the list lay out 10^5 of them at once.
  list_->setUniformItemSizes(true);
  layout->addWidget(list_, 1);
  connect(filter_, &QLineEdit::textChanged, this, &ProblemList::Filter);
}

// Sorts the placed problems by index through a table with a slot for each, then appends those
// without a place, and last applies the filter again.
void ProblemList::Fill(const Picture& p, const std::function<QString(const std::string&)>& decode) {
  list_->clear();
  // The slots point into p.markers, which must stay unchanged while the rows are made.
  std::vector<const PictureMarker*> placed(static_cast<std::size_t>(p.problemCount), nullptr);
  for (const PictureMarker& m : p.markers) {
    // The first marker of a problem wins and an index out of range is dropped: markers of problems
    // 2, 0, 2 out of 3 give the rows "1." and "3.".
    if (m.problemIndex >= 0 && m.problemIndex < p.problemCount &&
        placed[static_cast<std::size_t>(m.problemIndex)] == nullptr) {
      placed[static_cast<std::size_t>(m.problemIndex)] = &m;
    }
  }
  for (const PictureMarker* m : placed) {
    if (m == nullptr) continue;
    // The message goes in last, so a "%1" within it is shown as it stands.
    auto* item = new QListWidgetItem(QStringLiteral("%1. %2").arg(m->problemIndex + 1).arg(decode(m->message)));
    // Empty slots are skipped, so a row's position can't stand in for the problem's index.
    item->setData(Qt::UserRole, m->problemIndex);
    item->setToolTip(QStringLiteral("at %1/%2 mm")
                         .arg(QString::fromStdString(MillimetreText(m->at.x)),
                              QString::fromStdString(MillimetreText(m->at.y))));
    item->setForeground(Colour(m->kind == MarkerKind::Problem ? p.styles.problem.colour : p.styles.note.colour));
    list_->addItem(item);
  }
  for (const ListedProblem& listed : p.unplaced) {
    auto* item = new QListWidgetItem(QStringLiteral("%1. %2").arg(listed.problemIndex + 1).arg(decode(listed.message)));
    item->setData(Qt::UserRole, listed.problemIndex);
    item->setToolTip(QStringLiteral("no place in the drawing"));
    list_->addItem(item);
  }
  // Clearing the list leaves the field's text alone and sends no textChanged, so the new rows
  // would otherwise all show under an old filter.
  Filter(filter_->text());
}

void ProblemList::Filter(const QString& text) {
  // Spaces alone count as no filter.
  const QString wanted = text.trimmed();
  int shown = 0;
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    // The row's text includes its number, so "12." finds problem 12, and 112 as well.
    const bool match = wanted.isEmpty() || item->text().contains(wanted, Qt::CaseInsensitive);
    // Rows are hidden, not removed, so a wider filter brings them back without another Fill.
    item->setHidden(!match);
    shown += match ? 1 : 0;
  }
  count_->setText(wanted.isEmpty() ? QString() : QStringLiteral("%1 of %2 shown").arg(shown).arg(list_->count()));
}

}  // namespace dxfcut
