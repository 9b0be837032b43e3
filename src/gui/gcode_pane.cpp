// SPDX-License-Identifier: MIT
#include "gui/gcode_pane.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QSizePolicy>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "gui/drawing_view.h"
#include "gui/text_codec.h"

namespace dxfcut {

namespace {

// A whole play-back takes about this many steps of kStepMs, however long the program.
constexpr int kPlaySteps = 250;
// A program of 1000 moves goes 4 moves a step and plays in 250 x 40 ms = 10 s; one of 100 moves
// goes 1 move a step and ends after 4 s.
constexpr int kStepMs = 40;

// Works in whole tenths: 125.04 s becomes 1250 tenths, which is 2 minutes of 600 and 50 left over,
// so "2 min 5.0 s".
QString Seconds(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0) return QStringLiteral("?");
  // Tenths rounded once, so that 59.96 s reads "1 min 0.0 s" and not "60.0 s".
  const double tenths = std::round(seconds * 10.0);
  // The cast below is undefined for a value that long long can't hold, so huge times stop here.
  if (tenths > 1e15) return QStringLiteral("?");
  const auto whole = static_cast<long long>(tenths);
  const long long minutes = whole / 600;
  const QString rest = QString::number(static_cast<double>(whole % 600) / 10.0, 'f', 1) + QStringLiteral(" s");
  if (minutes == 0) return rest;
  if (minutes < 60) return QStringLiteral("%1 min ").arg(minutes) + rest;
  return QStringLiteral("%1 h %2 min ").arg(minutes / 60).arg(minutes % 60) + rest;
}

}  // namespace

// The three texts go into one arg() call, which replaces its markers in a single pass, so no
// inserted text is searched for markers again.
QString PlaybackText(int moves, int total, PathPoint tool, double seconds) {
  return QStringLiteral("Move %1 of %2: X %3 Y %4 mm, %5")
      .arg(moves)
      .arg(total)
      .arg(QString::fromStdString(MillimetreText(tool.x)), QString::fromStdString(MillimetreText(tool.y)),
           Seconds(seconds));
}

// The swap sits between the two reset calls, so that an attached view drops its old rows and asks
// for the row count anew. A null picture leaves an empty list.
void ProgramModel::SetPicture(std::shared_ptr<const ConversionPicture> picture) {
  beginResetModel();
  picture_ = std::move(picture);
  endResetModel();
}

// A valid parent is a row of this flat list and has no children. Qt counts rows in int, hence the
// cap on the line count.
int ProgramModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !picture_) return 0;
  return static_cast<int>(std::min<std::size_t>(picture_->program.LineCount(), std::numeric_limits<int>::max()));
}

// Decodes the line anew at each request and keeps nothing. Other roles than the displayed text get
// an empty value, which leaves the view to its defaults.
QVariant ProgramModel::data(const QModelIndex& index, int role) const {
  if (!picture_ || !index.isValid() || role != Qt::DisplayRole) return {};
  return DecodeWindows1252(std::string(picture_->program.Line(static_cast<std::size_t>(index.row()))));
}

// Builds the controls first and connects them afterwards, because the slots use the slider, the
// labels and the timer. Picture and list drive each other: a clicked path selects its line, and a
// chosen line lights its path. fromPicture_ and choosing_ each stop one direction of that circle.
GcodePane::GcodePane(DrawingPanel* drawing, QWidget* parent) : QWidget(parent), drawing_(drawing) {
  setObjectName(QStringLiteral("gcodePane"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  title_ = new QLabel(this);
  layout->addWidget(title_);
  model_ = new ProgramModel(this);
  lines_ = new QListView(this);
  lines_->setObjectName(QStringLiteral("gcodeLines"));
  lines_->setModel(model_);
  // One row height for every line: the view never measures the 10^6 of them.
  lines_->setUniformItemSizes(true);
  lines_->setSelectionMode(QAbstractItemView::SingleSelection);
  lines_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(lines_, 1);

  auto* controls = new QHBoxLayout;
  play_ = new QPushButton(QStringLiteral("Play"), this);
  play_->setObjectName(QStringLiteral("playButton"));
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("playbackSlider"));
  slider_->setRange(0, 0);
  controls->addWidget(play_);
  controls->addWidget(slider_, 1);
  layout->addLayout(controls);
  position_ = new QLabel(this);
  position_->setObjectName(QStringLiteral("playbackPosition"));
  // Long texts are cut rather than widen the pane past a small window.
  for (QLabel* label : {title_, position_}) label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(position_);
  timer_ = new QTimer(this);
  timer_->setInterval(kStepMs);

  connect(drawing_, &DrawingPanel::PictureShown, this, &GcodePane::ShowPicture);
  // Runs for a change of row by mouse or keyboard and also for one made by SelectLine, which is
  // why LineChosen has to look at fromPicture_.
  connect(lines_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { LineChosen(current.isValid() ? current.row() : -1); });
  connect(drawing_->view(), &DrawingView::PathClicked, this, [this](int path) {
    // The list reports its new current row before SelectLine returns, so the flag need only be up
    // around this one call.
    fromPicture_ = true;
    SelectLine(LineOfPath(path));
    fromPicture_ = false;
  });
  // Moves lit from elsewhere (a log line) bring the first one's line into view.
  connect(drawing_->view(), &DrawingView::HighlightChanged, this, [this](const std::vector<int>& paths) {
    // With choosing_ set, the highlight came from the list itself, and selecting its line again
    // would scroll the row under the operator's pointer to the centre. An emptied highlight leaves
    // the list as it is.
    if (choosing_ || paths.empty()) return;
    fromPicture_ = true;
    SelectLine(LineOfPath(paths.front()));
    fromPicture_ = false;
  });
  connect(slider_, &QSlider::valueChanged, this, &GcodePane::PlayTo);
  connect(play_, &QPushButton::clicked, this, [this] { playing() ? Pause() : Play(); });
  connect(timer_, &QTimer::timeout, this, &GcodePane::Step);
  // Picks up a picture that the view may hold already, or sets the texts and disabled controls for
  // none.
  ShowPicture();
}

// The timer is the only record of whether the play-back runs; the button's text just follows it.
bool GcodePane::playing() const { return timer_->isActive(); }

// Stops the play-back before the range changes, since Step counts on the slider's maximum. A new
// picture starts with the slider at its end, the whole program drawn.
void GcodePane::ShowPicture() {
  Pause();
  const ConversionPicture* picture = drawing_->view()->picture();
  // The pane holds the picture the view holds, not a copy of its program.
  std::shared_ptr<const ConversionPicture> shared = drawing_->view()->sharedPicture();
  model_->SetPicture(shared);
  const int moves = picture != nullptr ? static_cast<int>(picture->picture.paths.size()) : 0;
  // Without the blocker, the new range and value would each call PlayTo, and the view would be
  // given a play-back position that nobody asked for.
  const QSignalBlocker quiet(slider_);
  slider_->setRange(0, moves);
  slider_->setValue(moves);
  // A page is a twentieth of the program: 50 moves of 1000, and still 1 where the division gives
  // 0.
  slider_->setPageStep(std::max(1, moves / 20));
  slider_->setEnabled(moves > 0);
  play_->setEnabled(moves > 0);
  const std::size_t lines = picture != nullptr ? picture->program.LineCount() : 0;
  title_->setText(picture == nullptr ? QStringLiteral("No program")
                  : lines == 0      ? QStringLiteral("No program to save")
                                    : QStringLiteral("The program as Save writes it: %1 lines").arg(lines));
  // moves > 0 implies a picture, so elapsed is read only where there is one. Its last entry is the
  // time of the whole program.
  position_->setText(moves > 0 ? PlaybackText(moves, moves, drawing_->view()->ToolAt(moves),
                                              picture->elapsed.empty() ? 0.0 : picture->elapsed.back())
                               : QString());
}

int GcodePane::LineOfPath(int path) const {
  const ConversionPicture* picture = drawing_->view()->picture();
  if (picture == nullptr || path < 0 || static_cast<std::size_t>(path) >= picture->picture.paths.size()) return -1;
  const std::int64_t line = picture->picture.paths[static_cast<std::size_t>(path)].gcodeLine - 1;
  return line >= 0 && static_cast<std::size_t>(line) < picture->program.LineCount() ? static_cast<int>(line) : -1;
}

int GcodePane::PathOfLine(int line) const {
  const ConversionPicture* picture = drawing_->view()->picture();
  if (picture == nullptr || line < 0) return -1;
  // Paths come in program order, their lines rising.
  const std::vector<PicturePath>& paths = picture->picture.paths;
  const auto found = std::lower_bound(paths.begin(), paths.end(), std::int64_t{line} + 1,
                                      [](const PicturePath& p, std::int64_t l) { return p.gcodeLine < l; });
  if (found == paths.end() || found->gcodeLine != line + 1) return -1;
  return static_cast<int>(found - paths.begin());
}

void GcodePane::SelectLine(int line) {
  if (line < 0 || line >= model_->rowCount()) {
    // This clears the selection but not the current row, so LineChosen doesn't run and the picture
    // keeps its highlight.
    lines_->selectionModel()->clearSelection();
    return;
  }
  const QModelIndex index = model_->index(line, 0);
  lines_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  lines_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Lights the move of the chosen line. A line without a move, such as a comment, puts the highlight
// out instead.
void GcodePane::LineChosen(int line) {
  if (fromPicture_) return;
  DrawingView* view = drawing_->view();
  const int path = PathOfLine(line);
  if (path < 0) {
    choosing_ = true;
    view->SetHighlight({});
    choosing_ = false;
    return;
  }
  choosing_ = true;
  view->SetHighlight({path});
  choosing_ = false;
  // A move out of view is brought into it, at the scale in force.
  const PicturePath& p = view->picture()->picture.paths[static_cast<std::size_t>(path)];
  const PathPoint middle{0.5 * (p.from.x + p.to.x), 0.5 * (p.from.y + p.to.y)};
  // Only the two ends are tested: a move with one end in view stays where it is, and one that
  // crosses the view with both ends outside is centred.
  if (!view->rect().contains(view->ToScreen(p.to).toPoint()) &&
      !view->rect().contains(view->ToScreen(p.from).toPoint())) {
    view->CentreOn(middle, 1.0);
  }
}

// The slider, the timer and Play all come through here, so slider, picture and position text stay
// in step.
void GcodePane::PlayTo(int moves) {
  DrawingView* view = drawing_->view();
  const ConversionPicture* picture = view->picture();
  if (picture == nullptr) return;
  const int total = static_cast<int>(picture->picture.paths.size());
  moves = std::clamp(moves, 0, total);
  if (slider_->value() != moves) {
    // Blocked, because the slider's signal would call PlayTo a second time for the same move.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(moves);
  }
  view->SetPlayback(moves);
  ShowPosition(moves);
}

// Needs a picture; PlayTo has returned by then if there is none. elapsed[i] is the time at the end
// of move i, so after 3 moves entry 2 is read, and before the first move the time is 0.
void GcodePane::ShowPosition(int moves) {
  const ConversionPicture* picture = drawing_->view()->picture();
  const int total = static_cast<int>(picture->picture.paths.size());
  const double seconds =
      moves > 0 && static_cast<std::size_t>(moves) <= picture->elapsed.size() ? picture->elapsed[static_cast<std::size_t>(moves) - 1]
                                                                               : 0.0;
  position_->setText(PlaybackText(moves, total, drawing_->view()->ToolAt(moves), seconds));
}

void GcodePane::Play() {
  if (slider_->maximum() == 0) return;
  // From the end it starts over; from elsewhere it goes on where it was paused or where the slider
  // was dragged.
  if (slider_->value() >= slider_->maximum()) PlayTo(0);
  play_->setText(QStringLiteral("Pause"));
  timer_->start();
}

void GcodePane::Pause() {
  timer_->stop();
  play_->setText(QStringLiteral("Play"));
}

void GcodePane::Step() {
  const int total = slider_->maximum();
  // The slider holds the position, so dragging it during play moves the play-back too. With 1001
  // moves the step is 4, and min cuts the last one from 1000 to 1001.
  const int next = std::min(total, slider_->value() + std::max(1, total / kPlaySteps));
  PlayTo(next);
  if (next >= total) Pause();
}

}  // namespace dxfcut
