// SPDX-License-Identifier: MIT
// The problems of the picture as a list under a filter field: with 10^5 of
// them, the one wanted is found by its text.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "picture/picture.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace dxfcut {

class ProblemList : public QWidget {
  Q_OBJECT

 public:
  explicit ProblemList(QWidget* parent = nullptr);

  // Numbered as the picture numbers them; each once, though a gap has two
  // places; the problem's index as each row's Qt::UserRole.
  void Fill(const Picture& picture, const std::function<QString(const std::string&)>& decode);
  // Shows only the rows whose text holds text, in any case.
  void Filter(const QString& text);

  QListWidget* list() const { return list_; }
  QLineEdit* filterField() const { return filter_; }
  // "12 of 100000 shown" while filtered, else empty.
  QLabel* countLabel() const { return count_; }

 private:
  QLineEdit* filter_ = nullptr;
  QLabel* count_ = nullptr;
  QListWidget* list_ = nullptr;
};

}  // namespace dxfcut
