#include "gui/command_runner.h"

#include <QMetaObject>
#include <QThread>

namespace dxfcut {

struct CommandRunner::Call {
  std::function<void()> run;
  bool done = false;  // under the runner's mutex_
};

CommandRunner::CommandRunner(QtPlatform& gui, QObject* parent) : QObject(parent), gui_(gui) {
  sinceGuiCall_.start();
}

CommandRunner::~CommandRunner() {
  cancel_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
  }
  called_.notify_all();
  if (thread_ != nullptr) thread_->wait();
}

bool CommandRunner::Start(std::function<void()> work) {
  if (thread_ != nullptr) return false;
  cancel_ = false;
  phase_ = -1;
  fraction_ = 0.0;
  sinceGuiCall_.restart();
  thread_.reset(QThread::create([this, work = std::move(work)] {
    work();
    // What the command wrote reaches the GUI thread through mutex_ (see End),
    // a hand-over that the race checker sees as well.
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }));
  connect(thread_.get(), &QThread::finished, this, &CommandRunner::End);
  thread_->start();
  return true;
}

void CommandRunner::End() {
  thread_->wait();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = false;
  }
  thread_.reset();
  DeliverLines();
  emit Finished();
}

Progress CommandRunner::ProgressCallback() {
  return [this](Phase phase, double fraction) {
    fraction_.store(fraction, std::memory_order_relaxed);
    phase_.store(static_cast<int>(phase), std::memory_order_relaxed);
    return !cancel_.load(std::memory_order_relaxed);
  };
}

std::optional<std::pair<Phase, double>> CommandRunner::LastProgress() const {
  const int phase = phase_.load(std::memory_order_relaxed);
  if (phase < 0) return std::nullopt;
  return std::make_pair(static_cast<Phase>(phase), fraction_.load(std::memory_order_relaxed));
}

void CommandRunner::DeliverLines() {
  QStringList lines;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines.swap(queued_);
  }
  gui_.AddLogLines(lines);
}

void CommandRunner::AddLogLine(const std::string& text) {
  // Made into display text here, by the thread that owns the paths it is told apart from.
  QString shown = gui_.Display(text);
  if (QThread::currentThread() == thread()) {
    DeliverLines();
    gui_.AddLogLines({shown});
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  queued_.append(std::move(shown));
}

void CommandRunner::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  OnGui([&] { gui_.MessageBox(text, caption, type); });
}

bool CommandRunner::RunFileOpenDialog(DialogData& data) {
  bool chosen = false;
  return OnGui([&] { chosen = gui_.RunFileOpenDialog(data); }) && chosen;
}

bool CommandRunner::RunFileSaveDialog(DialogData& data) {
  bool chosen = false;
  return OnGui([&] { chosen = gui_.RunFileSaveDialog(data); }) && chosen;
}

bool CommandRunner::OnGui(std::function<void()> call) {
  if (QThread::currentThread() == thread()) {
    call();
    return true;
  }
  auto pending = std::make_shared<Call>();
  pending->run = std::move(call);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (abandoned_) return false;
    call_ = pending;
  }
  QMetaObject::invokeMethod(this, "RunGuiCall", Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(mutex_);
  called_.wait(lock, [&] { return pending->done || abandoned_; });
  call_.reset();
  return pending->done;
}

void CommandRunner::RunGuiCall() {
  std::shared_ptr<Call> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // None when the worker no longer waits: what the call refers to may be gone.
    if (abandoned_ || call_ == nullptr || call_->done) return;
    pending = call_;
  }
  // The lines before a box are in the list when it shows, as they always were.
  DeliverLines();
  emit GuiCallStarted();
  inGuiCall_ = true;
  pending->run();
  inGuiCall_ = false;
  sinceGuiCall_.restart();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending->done = true;
  }
  called_.notify_all();
}

}  // namespace dxfcut
