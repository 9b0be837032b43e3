#include "gui_support.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <fstream>
#include <iterator>
#include <sstream>

#include "gui/text_codec.h"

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
  converter.SetProgress([state = state_, original = converter.progress(), phase, at, seen = 0](
                            Phase reported, double fraction) mutable {
    if (reported == phase && ++seen == at) {
      (void)original(reported, fraction);
      std::unique_lock<std::mutex> lock(state->mutex);
      state->reached = true;
      state->released.wait(lock, [&] { return state->open; });
    }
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

std::string Dxf(const std::vector<std::pair<int, std::string>>& pairs) {
  std::string text;
  for (const auto& [code, value] : pairs) text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

std::string CleanDxf() {
  return Dxf({{0, "SECTION"}, {2, "ENTITIES"},
              {0, "LINE"}, {8, "0"}, {10, "0.0"}, {20, "0.0"}, {11, "1.0"}, {21, "0.0"},
              {0, "ENDSEC"}, {0, "EOF"}});
}

std::string DxfWithGap() {
  return Dxf({{0, "SECTION"}, {2, "ENTITIES"},
              {0, "LINE"}, {8, "0"}, {10, "0.0"}, {20, "0.0"}, {11, "1.0"}, {21, "0.0"},
              {0, "LINE"}, {8, "0"}, {10, "2.0"}, {20, "0.0"}, {11, "3.0"}, {21, "0.0"},
              {0, "ENDSEC"}, {0, "EOF"}});
}

std::string ChainOfLines(std::size_t count) {
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n11\n" + std::to_string(i + 1) + "\n21\n0\n";
  }
  return text + "0\nENDSEC\n0\nEOF\n";
}

std::string DxfWithMissingBlock(const std::string& blockName) {
  return Dxf({{0, "SECTION"}, {2, "ENTITIES"},
              {0, "INSERT"}, {8, "0"}, {2, blockName}, {10, "0.0"}, {20, "0.0"},
              {0, "ENDSEC"}, {0, "EOF"}});
}

std::string WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
  const std::string path = EncodePath(dir.filePath(name));
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ModalScript::ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start(10);
}

ModalScript::~ModalScript() { timer_.stop(); }

QStringList ModalScript::Finish() {
  timer_.stop();
  return failures_;
}

void ModalScript::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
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
  handled_ << QPointer<QWidget>(modal);
  since_.start();
  Step step = steps_[next_++];
  QPointer<QWidget> target = modal;
  QTimer::singleShot(0, modal, [step, target] {
    if (target) step(target.data());
  });
}

}  // namespace dxfcut::test
