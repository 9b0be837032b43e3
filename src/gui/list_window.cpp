// SPDX-License-Identifier: MIT
#include "gui/list_window.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <utility>

#include "gui/command_ids.h"
#include "gui/dialog_units.h"
#include "gui/settings.h"
#include "gui/text_codec.h"
#include "profile/find.h"

namespace dxfcut {

namespace {

// A command that takes longer than this shows its progress.
constexpr qint64 kProgressAfterMs = 500;
// How often the list takes the lines a command has queued.
constexpr int kPollMs = 40;
constexpr int kBarSteps = 1000;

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

  const auto idle = [this] { return !Busy(); };
  const auto save = [this] { return !Busy() && CeSave(); };
  table_ = {
      {CM_FILEOPEN, [this] { CmOpen(); }, idle},
      {CM_FILESAVE, [this] { CmSave(); }, save},
      {CM_FILESAVEAS, [this] { CmSaveAs(); }, save},
      {CM_FILEPROFILE, [this] { CmProfile(); }, idle},
      // The box would read what the command changes.
      {CM_HELPABOUT, [this] { CmAbout(); }, idle},
      {IDC_SAVEBUTTON, [this] { CmSave(); }, {}},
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
void ListWindow::OpenFile(const std::string& path) {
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
  result.texts = {{commands_.openData.fileName, commands_.saveData.fileName, converter.outputName()},
                  converter.profile().entities == EntitySet::All};
  result.drawn = opens && converter.conversions() != before;
  // A cancelled conversion leaves no drawing, and so no picture.
  if (result.drawn && commands_.lastOpen != OpenOutcome::Cancelled) {
    result.picture = std::make_shared<const ConversionPicture>(PictureOfConversion(converter));
  }
  return result;
}

void ListWindow::CmAbout() { commands_.CmAbout(); }
bool ListWindow::CeSave() const { return canSave_; }

void ListWindow::CmProfile() {
  if (Busy()) return;
  const std::optional<std::string> chosen = platform_.RunProfileDialog(BundledProfileNames(ProfileDirs()), profileChoice_);
  if (!chosen || !UseProfile(*chosen, false)) return;
  RememberProfile(QString::fromStdString(profileChoice_));
  ShowProfile();
  if (canSave_) {
    // The program of the last conversion was made for the other profile.
    canSave_ = false;
    platform_.AddLogLine("Profile " + profile_.name + ": open the drawing again to convert it for this profile.");
  }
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
  chosenProfile_ = profile_;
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
  profileLabel->setText(QStringLiteral("Profile: ") + name);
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
  if (!progress || runner_->InGuiCall()) return;
  if (progressPanel->isHidden() && runner_->SinceLastGuiCall() < kProgressAfterMs) return;
  progressLabel->setText(PhaseText(progress->first));
  progressBar->setValue(static_cast<int>(progress->second * kBarSteps));
  progressPanel->show();
}

void ListWindow::Finish() {
  CommandResult result = runner_->TakeResult();
  canSave_ = result.canSave;
  platform_.SetTextKinds(std::move(result.texts));
  LogList->SettleCaret();
  if (opening_) {
    const QString path = DecodePath(result.openedPath);
    if (result.open == OpenOutcome::Clean || result.open == OpenOutcome::Errors) {
      lastDrawing_ = result.openedPath;
      RememberDrawing(path);
    } else if (result.open == OpenOutcome::NotFound) {
      ForgetDrawing(path);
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
  }
  emit CommandFinished();
}

void ListWindow::SetBusy(bool busy) {
  openButton->setEnabled(!busy);
  saveButton->setEnabled(!busy);
  if (busy) {
    poll_.start();
    emit CommandStarted();
  } else {
    poll_.stop();
    progressPanel->hide();
  }
}

const ListWindow::CommandEntry* ListWindow::Find(int id) const {
  for (const CommandEntry& entry : table_) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

bool ListWindow::Command(int id) {
  const CommandEntry* entry = Find(id);
  if (entry == nullptr) return false;
  entry->handler();
  return true;
}

bool ListWindow::HasCommand(int id) const { return Find(id) != nullptr; }

std::optional<bool> ListWindow::CommandEnable(int id) const {
  const CommandEntry* entry = Find(id);
  if (entry == nullptr || !entry->enabler) return std::nullopt;
  return entry->enabler();
}

QSize ListWindow::sizeHint() const { return templateSize_; }

}  // namespace dxfcut
