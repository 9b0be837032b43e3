// SPDX-License-Identifier: MIT
#include "gui/list_window.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "gui/command_ids.h"
#include "gui/dialog_units.h"
#include "gui/settings.h"
#include "gui/text_codec.h"
#include "par/slices.h"
#include "profile/find.h"

namespace dxfcut {

namespace {

// A command that takes longer than this shows its progress.
constexpr qint64 kProgressAfterMs = 500;
// How often the list takes the lines a command has queued.
constexpr int kPollMs = 40;
constexpr int kBarSteps = 1000;
// The errors the Save anyway box names; the rest it counts.
constexpr std::size_t kListedErrors = 20;

QPushButton* TemplateButton(const char* text, int id, QWidget* parent) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(QStringLiteral("control%1").arg(id));
  // Neither button is a default button, so Enter does not press one.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

QString PhaseText(Phase phase) {
  switch (phase) {
    case Phase::Reading:
      return QStringLiteral("Reading");
    case Phase::Building:
      return QStringLiteral("Building the cutting line");
    case Phase::Checking:
      return QStringLiteral("Checking");
    case Phase::Saving:
      return QStringLiteral("Saving");
  }
  return {};
}

// What the drawing before took is free now: handed back to the system, it
// no longer counts against the window.
void ReturnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

std::vector<std::string> ProfileDirs() {
  return BundledProfileDirs(EncodePath(QCoreApplication::applicationFilePath()));
}

}  // namespace

// Long on purpose: the whole window is put together here, in the order it shows.
ListWindow::ListWindow(ConversionState& state, QtPlatform& platform, std::ostream& log, QWidget* parent)
    : QWidget(parent),
      platform_(platform),
      log_(log),
      runner_(std::make_unique<CommandRunner>(platform)),
      commands_(state, *runner_, log) {
  setFont(DialogFont());
  const DialogBaseUnits units = BaseUnitsOf(font());

  // Created in template order, which is also the tab order.
  LogList = new LogView(this);
  LogList->setObjectName(QStringLiteral("control%1").arg(IDC_LOGLIST));
  LogList->setSelectionMode(QAbstractItemView::SingleSelection);
  LogList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  LogList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LogList->setGeometry(units.Map(16, 16, 300, 220));

  openButton = TemplateButton("Open DXF file", IDC_OPENBUTTON, this);
  openButton->setGeometry(units.Map(52, 260, 76, 18));
  saveButton = TemplateButton("Save G-Code file", IDC_SAVEBUTTON, this);
  saveButton->setGeometry(units.Map(200, 260, 76, 18));

  logLabel = new QLabel(QStringLiteral("Log"), this);
  logLabel->setObjectName(QStringLiteral("control%1").arg(IDC_LOGLABEL));
  logLabel->setTextFormat(Qt::PlainText);
  logLabel->setGeometry(units.Map(19, 4, 20, 8));

  templateSize_ = units.Map(0, 0, 348, 300).size();
  logRect_ = LogList->geometry();
  openRect_ = openButton->geometry();
  saveRect_ = saveButton->geometry();
  buttonGap_ = units.Map(0, 0, 8, 0).width();

  // Outside the template: the frame puts these in its status bar.
  profileLabel = new QLabel(this);
  profileLabel->setObjectName(QStringLiteral("profileLabel"));
  profileLabel->setTextFormat(Qt::PlainText);
  progressPanel = new QWidget(this);
  progressPanel->setObjectName(QStringLiteral("progressPanel"));
  auto* progressLayout = new QHBoxLayout(progressPanel);
  progressLayout->setContentsMargins(0, 0, 0, 0);
  progressLabel = new QLabel(progressPanel);
  progressLabel->setTextFormat(Qt::PlainText);
  progressBar = new QProgressBar(progressPanel);
  progressBar->setRange(0, kBarSteps);
  progressBar->setMaximumWidth(units.Map(0, 0, 100, 0).width());
  cancelButton = new QPushButton(QStringLiteral("Cancel"), progressPanel);
  cancelButton->setObjectName(QStringLiteral("cancelButton"));
  cancelButton->setAutoDefault(false);
  cancelButton->setToolTip(QStringLiteral("Stop the command (Esc)"));
  progressLayout->addWidget(progressLabel);
  progressLayout->addWidget(progressBar);
  progressLayout->addWidget(cancelButton);
  progressPanel->hide();

  connect(openButton, &QPushButton::clicked, this, [this] { Command(IDC_OPENBUTTON); });
  connect(saveButton, &QPushButton::clicked, this, [this] { Command(IDC_SAVEBUTTON); });
  connect(cancelButton, &QPushButton::clicked, this, &ListWindow::CancelCommand);
  connect(runner_.get(), &CommandRunner::Finished, this, &ListWindow::Finish);
  // A box or dialog of the command covers the window: the panel waits until it is gone.
  connect(runner_.get(), &CommandRunner::GuiCallStarted, progressPanel, &QWidget::hide);
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &ListWindow::Poll);

  platform_.Attach(this, LogList);
  platform_.SetTextKinds({{}, profile_.entities == EntitySet::All});
  // Asked by the worker only, about the command it runs.
  runner_->SetWorkerTexts(
      [this](const std::string& text) {
        return text == commands_.openData.fileName || text == commands_.saveData.fileName ||
               text == commands_.converter().outputName();
      },
      [this] { return commands_.converter().profile().entities == EntitySet::All; });
  commands_.converter().SetProgress(runner_->ProgressCallback());
  commands_.converter().RecordScreenTags(true);
  commands_.converter().SetPlanningThreads(std::min(par::Cores(), 8u));

  const auto idle = [this] { return !Busy(); };
  // The button and the menu item follow one rule: Save is offered when there is a program to write.
  const auto save = [this] { return !Busy() && CeSave(); };
  table_ = {
      {CM_FILEOPEN, [this] { CmOpen(); }, idle},
      {CM_FILESAVE, [this] { CmSave(); }, save},
      {CM_FILESAVEAS, [this] { CmSaveAs(); }, save},
      {CM_FILESAVEANYWAY, [this] { CmSaveAnyway(); }, [this] { return !Busy() && CeSaveAnyway(); }},
      {CM_FILEPROFILE, [this] { CmProfile(); }, idle},
      // The box would read what the command changes.
      {CM_HELPABOUT, [this] { CmAbout(); }, idle},
      {IDC_SAVEBUTTON, [this] { CmSave(); }, save},
      {IDC_OPENBUTTON, [this] { CmOpen(); }, {}},
  };
  for (int i = 0; i < kRecentDrawings; ++i) {
    table_.push_back({CM_FILERECENT1 + i,
                      [this, i] {
                        if (i < recent_.size()) OpenFile(EncodePath(recent_[i]));
                      },
                      [this, i] { return !Busy() && i < recent_.size(); }});
  }

  recent_ = RecentDrawings();
  const QString remembered = ProfileChoice();
  if (!remembered.isEmpty()) UseProfile(remembered.toStdString(), true);
  ShowProfile();
  EnableButtons();
}

ListWindow::~ListWindow() {
  // The worker goes first: it uses everything below.
  runner_.reset();
  ResetDrawing(commands_.converter().state());
  platform_.SetTextKinds({});
  platform_.Attach(nullptr, nullptr);
}

void ListWindow::CmOpen() {
  Run([](Commands& commands) { commands.CmOpen(); }, true);
}
void ListWindow::CmSave() {
  Run([](Commands& commands) { commands.CmSave(); }, false);
}
void ListWindow::CmSaveAs() {
  Run([](Commands& commands) { commands.CmSaveAs(); }, false);
}
void ListWindow::OpenFile(const std::string& given) {
  // A name relative to where the window started would mean another file
  // once the recent list is used from elsewhere; boxes show the whole path.
  const QString decoded = DecodePath(given);
  const std::string path = given.empty() || QFileInfo(decoded).isAbsolute()
                               ? given
                               : EncodePath(QFileInfo(decoded).absoluteFilePath());
  if (Busy()) return;
  std::error_code error;
  if (picture_ != nullptr && std::filesystem::is_regular_file(path, error)) {
    // The Open will replace the drawing: its picture goes first, before the
    // worker builds the next one where it was.
    picture_.reset();
    emit PictureChanged();
    ReturnFreeMemory();
  }
  Run([path](Commands& commands) { commands.CmOpenFile(path); }, true);
}

bool ListWindow::ConvertAgain(Profile profile) {
  if (Busy()) return false;
  profile_ = profile;
  chosenProfile_ = std::move(profile);
  ShowProfile();
  if (lastDrawing_.empty()) return false;
  OpenFile(lastDrawing_);
  return true;
}

CommandResult ListWindow::Perform(const std::function<void(Commands&)>& work, bool opens,
                                  std::optional<Profile> chosen) {
  Converter& converter = commands_.converter();
  if (chosen) converter.SetProfile(std::move(*chosen));
  commands_.lastOpen = OpenOutcome::None;
  const std::uint64_t before = converter.conversions();
  work(commands_);
  CommandResult result;
  result.open = commands_.lastOpen;
  result.openedPath = commands_.openData.fileName;
  result.canSave = commands_.CeSave();
  result.canForce = commands_.CeSaveAnyway();
  if (result.canForce) {
    for (const Problem& problem : converter.problems()) {
      if (!problem.error) continue;
      if (result.errors.size() < kListedErrors) result.errors.push_back(problem.message);
      ++result.errorCount;
    }
  }
  if (converter.profile().entities != EntitySet::All) {
    for (const Problem& problem : converter.problems()) {
      if (problem.kind == ProblemKind::Unsupported) ++result.unknownToClassic;
    }
  }
  result.texts = {{commands_.openData.fileName, commands_.saveData.fileName, converter.outputName()},
                  converter.profile().entities == EntitySet::All};
  result.drawn = opens && converter.conversions() != before;
  // A cancelled conversion leaves no drawing, and so no picture.
  if (result.drawn && commands_.lastOpen != OpenOutcome::Cancelled) {
    result.picture = std::make_shared<const ConversionPicture>(PictureOfConversion(converter));
  }
  return result;
}

void ListWindow::CmAbout() {
  platform_.AboutBox(Commands::kAboutText, Commands::kAboutCaption, QStringLiteral("dxfcut " DXFCUT_VERSION));
}
bool ListWindow::CeSave() const { return canSave_; }

void ListWindow::CmSaveAnyway() {
  if (Busy() || !canForce_) return;
  std::string text = std::to_string(errorCount_) + (errorCount_ == 1 ? " error" : " errors") +
                     " in this drawing; its program follows the drawing as it was read:\n";
  for (const std::string& error : errors_) text += "\n" + error;
  if (errorCount_ > errors_.size()) text += "\nand " + std::to_string(errorCount_ - errors_.size()) + " more";
  if (!platform_.AskToGoOn(text, "Save anyway", "Save anyway")) return;
  Run([](Commands& commands) { commands.CmSaveAnyway(); }, false);
}

void ListWindow::CmProfile() {
  if (Busy()) return;
  const std::optional<std::string> chosen = platform_.RunProfileDialog(BundledProfileNames(ProfileDirs()), profileChoice_);
  if (chosen) SwitchProfile(*chosen);
}

bool ListWindow::SwitchProfile(const std::string& choice) {
  if (Busy() || !UseProfile(choice, false)) return false;
  RememberProfile(QString::fromStdString(profileChoice_));
  ShowProfile();
  // What is shown is what Save writes: the program made for the old profile goes.
  canSave_ = false;
  canForce_ = false;
  if (!shownDrawing_.empty()) {
    OpenFile(shownDrawing_);
  } else {
    emit StateChanged();
  }
  return true;
}

bool ListWindow::UseProfile(const std::string& choice, bool boxLater) {
  const ProfileResult found = FindProfile(choice, ProfileDirs());
  if (!found.profile) {
    std::string text;
    for (const ProfileError& error : found.errors) {
      if (!text.empty()) text += '\n';
      text += ErrorText(error);
    }
    const auto show = [this, text] { platform_.MessageBox(text, "Profile not loaded", MB_ICONWARNING | MB_OK); };
    if (boxLater) {
      QTimer::singleShot(0, this, show);
    } else {
      show();
    }
    return false;
  }
  profile_ = *found.profile;
  loadedProfile_ = profile_;
  chosenProfile_ = profile_;
  platform_.SetBoxLines(profile_.entities == EntitySet::All);
  profileChoice_ = choice;
  TextKinds kinds = platform_.textKinds();
  kinds.utf8 = profile_.entities == EntitySet::All;
  platform_.SetTextKinds(std::move(kinds));
  return true;
}

void ListWindow::ShowProfile() {
  const Profile& profile = profile_;
  // A profile from a file is named by its path; the file name is enough here.
  const bool fromFile = profile.name.find('/') != std::string::npos;
  const QString name = fromFile ? QFileInfo(DecodePath(profile.name)).fileName() : QString::fromStdString(profile.name);
  // Edits in the layers panel make a profile that is no longer the file's.
  const QString edited = profile != loadedProfile_ ? QStringLiteral(" (edited)") : QString();
  profileLabel->setText(QStringLiteral("Profile: ") + name + edited);
  profileLabel->setToolTip(profile.source.empty() ? QStringLiteral("built in") : PlainTip(DecodePath(profile.source)));
}

void ListWindow::Run(std::function<void(Commands&)> work, bool opens) {
  if (Busy()) return;
  opening_ = opens;
  // An Open's lines follow the ones already listed.
  runFirstRow_ = LogList->count();
  runner_->Start([this, work = std::move(work), opens, chosen = std::exchange(chosenProfile_, std::nullopt)] {
    return Perform(work, opens, chosen);
  });
  SetBusy(true);
}

void ListWindow::CancelCommand() {
  if (Busy()) runner_->Cancel();
}

void ListWindow::Poll() {
  runner_->DeliverLines();
  const std::optional<std::pair<Phase, double>> progress = runner_->LastProgress();
  if (progress && opening_ && picture_ != nullptr) {
    // The Open has read past its dialog and released the drawing: the old
    // picture goes too, so that two drawings are never held at once.
    picture_.reset();
    emit PictureChanged();
  }
  if (!progress || runner_->InGuiCall()) return;
  if (progressPanel->isHidden() && runner_->SinceLastGuiCall() < kProgressAfterMs) return;
  progressLabel->setText(PhaseText(progress->first));
  progressBar->setValue(static_cast<int>(progress->second * kBarSteps));
  progressPanel->show();
}

void ListWindow::Finish() {
  CommandResult result = runner_->TakeResult();
  canSave_ = result.canSave;
  canForce_ = result.canForce;
  errors_ = std::move(result.errors);
  errorCount_ = result.errorCount;
  platform_.SetTextKinds(std::move(result.texts));
  LogList->SettleCaret();
  if (opening_) {
    const QString path = DecodePath(result.openedPath);
    if (result.open == OpenOutcome::Clean || result.open == OpenOutcome::Errors) {
      lastDrawing_ = result.openedPath;
      RememberDrawing(path);
      shownDrawing_ = result.openedPath;
      unknownToClassic_ = result.unknownToClassic;
    } else if (result.open == OpenOutcome::NotFound) {
      ForgetDrawing(path);
    } else if (result.open == OpenOutcome::Cancelled && result.drawn) {
      shownDrawing_.clear();
      unknownToClassic_ = 0;
    }
    const QStringList recent = RecentDrawings();
    if (recent != recent_) {
      recent_ = recent;
      emit RecentChanged();
    }
  }
  SetBusy(false);
  if (opening_ && result.drawn) {
    picture_ = std::move(result.picture);
    pictureFirstRow_ = runFirstRow_;
    emit PictureChanged();
    ReturnFreeMemory();
  }
  emit CommandFinished();
}

void ListWindow::SetBusy(bool busy) {
  EnableButtons();
  if (busy) {
    poll_.start();
    emit CommandStarted();
  } else {
    poll_.stop();
    progressPanel->hide();
  }
  emit StateChanged();
}

void ListWindow::EnableButtons() {
  openButton->setEnabled(CommandEnable(IDC_OPENBUTTON).value_or(true) && !Busy());
  saveButton->setEnabled(CommandEnable(IDC_SAVEBUTTON).value_or(true));
}

// The pointer stays good because table_ is filled in the constructor and not changed afterwards.
const ListWindow::CommandEntry* ListWindow::Find(int id) const {
  for (const CommandEntry& entry : table_) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

bool ListWindow::Command(int id) {
  const CommandEntry* entry = Find(id);
  if (entry == nullptr) return false;
  // A shortcut, a stale popup or a caller may ask for what is not offered now.
  if (!entry->enabler || entry->enabler()) entry->handler();
  return true;
}

bool ListWindow::HasCommand(int id) const { return Find(id) != nullptr; }

std::optional<bool> ListWindow::CommandEnable(int id) const {
  const CommandEntry* entry = Find(id);
  // An unknown id and an entry without an enabler give the same answer; HasCommand tells them
  // apart.
  if (entry == nullptr || !entry->enabler) return std::nullopt;
  return entry->enabler();
}

QSize ListWindow::sizeHint() const { return templateSize_; }

QSize ListWindow::minimumSizeHint() const {
  // Both buttons side by side under a log of a few lines.
  const int width = logRect_.left() + openRect_.width() + buttonGap_ + (templateSize_.width() - saveRect_.left());
  const int height = templateSize_.height() - logRect_.height() + 3 * saveRect_.height();
  return {width, height};
}

void ListWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // At the template's size every control is where the template puts it.
  const QSize size = this->size().expandedTo(minimumSizeHint());
  const int dx = size.width() - templateSize_.width();
  const int dy = size.height() - templateSize_.height();
  LogList->setGeometry(logRect_.adjusted(0, 0, dx, dy));
  const QRect save = saveRect_.translated(dx, dy);
  saveButton->setGeometry(save);
  QRect open = openRect_.translated(0, dy);
  open.moveLeft(std::min(openRect_.left(), save.left() - buttonGap_ - openRect_.width()));
  openButton->setGeometry(open);
}

}  // namespace dxfcut
