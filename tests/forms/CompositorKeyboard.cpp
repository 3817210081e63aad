#include "CompositorKeyboard.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace zelmora::forms::test {
namespace {

// Its answers take a moment where the compositor is busy; a minute means it
// is gone.
constexpr int kAnswerWithin = 60000;

// The next line the typist says, without its line end; empty where it says
// nothing in time.
QByteArray Answer(QProcess& typist) {
  while (!typist.canReadLine()) {
    if (typist.state() != QProcess::Running || !typist.waitForReadyRead(kAnswerWithin)) return {};
  }
  return typist.readLine().trimmed();
}

}  // namespace

CompositorKeyboard::CompositorKeyboard(std::unique_ptr<QProcess> typist) : typist_(std::move(typist)) {}

CompositorKeyboard::~CompositorKeyboard() {
  // Its end of input ends the typist, which lets go of the keyboard.
  typist_->closeWriteChannel();
  if (!typist_->waitForFinished(kAnswerWithin)) typist_->kill();
}

void CompositorKeyboard::key(const Key& key, bool down) {
  typist_->write(QStringLiteral("%1 0x%2\n")
                     .arg(QLatin1String(down ? "down" : "up"))
                     .arg(key.symbol, 0, 16)
                     .toLatin1());
  const QByteArray answer = Answer(*typist_);
  EXPECT_EQ(answer, "ok") << "the compositor's keyboard, key 0x" << std::hex << key.symbol << ": "
                          << (answer.isEmpty() ? typist_->readAllStandardError().toStdString() : answer.toStdString());
}

std::unique_ptr<CompositorKeyboard> OpenCompositorKeyboard() {
  QStringList command = QProcess::splitCommand(qEnvironmentVariable("ZELMORA_KEYBOARD"));
  if (command.isEmpty()) return nullptr;
  auto typist = std::make_unique<QProcess>();
  typist->setProgram(command.takeFirst());
  typist->setArguments(command);
  typist->start();
  const QByteArray ready = typist->waitForStarted() ? Answer(*typist) : QByteArray();
  if (ready != "ready") {
    ADD_FAILURE() << "ZELMORA_KEYBOARD gives no keyboard: " << typist->errorString().toStdString() << " "
                  << typist->readAllStandardError().toStdString();
    typist->kill();
    typist->waitForFinished();
    return nullptr;
  }
  return std::make_unique<CompositorKeyboard>(std::move(typist));
}

}  // namespace zelmora::forms::test
