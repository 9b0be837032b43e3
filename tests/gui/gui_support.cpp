#include "gui_support.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QMenu>

#include "gui/text_codec.h"
#include "support/fixture.h"

namespace dxfcut::test {

QStringList TestWindow::LogLines() const {
  QStringList lines;
  for (int i = 0; i < list->LogList->count(); ++i) lines << list->LogList->item(i)->text();
  return lines;
}

void TestWindow::PrepareMenu(QMenu* menu) const { emit menu->aboutToShow(); }

std::string WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
  return WriteBytes(EncodePath(dir.filePath(name)), bytes);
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
  handled_ << modal;
  since_.start();
  Step step = steps_[next_++];
  QPointer<QWidget> target = modal;
  QTimer::singleShot(0, modal, [step, target] {
    if (target) step(target.data());
  });
}

}  // namespace dxfcut::test
