// SPDX-License-Identifier: MIT
#include "gui_support.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include "gui/text_codec.h"
#include "support/dxf_text.h"
#include "support/fixture.h"

namespace dxfcut::test {

QStringList TestWindow::LogLines() const {
  QStringList lines;
  for (int i = 0; i < list->LogList->count(); ++i) lines << list->LogList->text(i);
  return lines;
}

void TestWindow::PrepareMenu(QMenu* menu) const { emit menu->aboutToShow(); }

bool TestWindow::Idle(int timeoutMs) const { return WaitIdle(list, timeoutMs); }

bool WaitIdle(const ListWindow* list, int timeoutMs) {
  return QTest::qWaitFor([list] { return !list->Busy(); }, timeoutMs);
}

ProgressGate::ProgressGate(Converter& converter, Phase phase, int at) {
  // The callback shares ownership of the state, so it stays valid if the converter keeps it after
  // the gate is gone. The previous callback is read before SetProgress replaces it, which lets
  // every report still reach it.
  converter.SetProgress([state = state_, original = converter.progress(), phase, at, seen = 0](
                            Phase reported, double fraction) mutable {
    // Only reports of the chosen phase are counted, and the count runs past at, so the worker is
    // held once. With at = 2, the first report passes, the second waits and the third passes.
    if (reported == phase && ++seen == at) {
      (void)original(reported, fraction);
      std::unique_lock<std::mutex> lock(state->mutex);
      state->reached = true;
      // The predicate makes an early Release() count: if open is already set, the worker does not
      // wait at all.
      state->released.wait(lock, [&] { return state->open; });
    }
    // The held report reaches the original callback a second time here, and only this answer,
    // taken after the release, goes back to the converter.
    return original(reported, fraction);
  });
}

bool ProgressGate::Reached(int timeoutMs) {
  return QTest::qWaitFor(
      [this] {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->reached;
      },
      timeoutMs);
}

void ProgressGate::Release() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->open = true;
  }
  state_->released.notify_all();
}

ScratchSettings::ScratchSettings() {
  QStandardPaths::setTestModeEnabled(true);
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, dir_.path());
    }
  }
}

ScratchSettings::~ScratchSettings() {
  // Nothing of one test's settings reaches the next.
  QSettings(QStringLiteral("dxfcut"), QStringLiteral("dxfcut-gui")).clear();
}

std::string CleanDxf() { return DxfText().Section("ENTITIES").Line("0", "0.0", "0.0", "1.0", "0.0").EndSec().Eof(); }

std::string DxfWithGap() {
  return DxfText()
      .Section("ENTITIES")
      .Line("0", "0.0", "0.0", "1.0", "0.0")
      .Line("0", "2.0", "0.0", "3.0", "0.0")
      .EndSec()
      .Eof();
}

std::string WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
  return WriteBytes(EncodePath(dir.filePath(name)), bytes);
}

ModalScript::ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  // The timer also fires inside a dialog's own event loop, so dialogs are answered while the test
  // is blocked in exec().
  timer_.start(10);
}

ModalScript::~ModalScript() { timer_.stop(); }

QStringList ModalScript::Finish() {
  // Steps that never ran are not listed as failures; finished() tells whether any remain.
  timer_.stop();
  return failures_;
}

void ModalScript::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  // A QPointer turns null when its window is destroyed, so a new window at a reused address is not
  // taken for a handled one.
  if (handled_.contains(QPointer<QWidget>(modal))) {
    if (since_.elapsed() < 5000) return;
    failures_ << QStringLiteral("left open: %1").arg(modal->windowTitle());
    modal->close();
    return;
  }
  if (next_ == steps_.size()) {
    failures_ << QStringLiteral("unexpected: %1 \"%2\"")
                     .arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
    modal->close();
    return;
  }
  // Window and step are marked as used before the step runs, so polls from a nested event loop
  // move on to the next step.
  handled_ << modal;
  since_.start();
  Step step = steps_[next_++];
  QPointer<QWidget> target = modal;
  QTimer::singleShot(0, modal, [step, target] {
    if (target) step(target.data());
  });
}

}  // namespace dxfcut::test
