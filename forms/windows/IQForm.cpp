// Layout of the IQ result window; the count-up and colour steps are the game's.
#include "windows/IQForm.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "Game.h"

namespace zelmora::forms {

// Builds the window without a parent, unlike the other dialogs. The score starts as "0" and the
// game's timer handlers do the rest.
IQForm::IQForm(Game& game)
    : DialogForm(Window::IQForm, game, nullptr, TwipsSize(4125, 2760), QColor(0x00, 0x80, 0x00), DialogFrame()) {
  setWindowTitle(QString::fromUtf16(u"IQ診断結果"));
  leaveOutOfTaskBar();
  keepOpenOnEscape();

  caption_ =
      addLabel(Control::Label2, 0, Twips(75, 75, 3975, 615), QString::fromUtf16(u"あなたの ＩＱ は ････"),
               {.text = Qt::white, .background = Qt::black, .border = true, .alignment = Qt::AlignCenter, .pointSize = 21.75});
  // The score is read with the caption above it.
  score_ = addLabel(Control::Label1, 0, Twips(960, 960, 2175, 1215), QStringLiteral("0"),
                    {.text = QColor(0xFF, 0xFF, 0xC0), .alignment = Qt::AlignCenter, .pointSize = 60});
  caption_->setBuddy(score_);

  ok_ = addButton(Control::Command1, 0, Twips(600, 2280, 2895, 375), QStringLiteral("&OK"));
  ok_->setDefault(true);
  // Installed after caption_, score_ and ok_ are all set, because eventFilter reads all three and
  // they have no initial value.
  ok_->installEventFilter(this);
  connect(ok_, &QPushButton::clicked, this, &IQForm::Command1_Click);

  connect(addTimer(Control::Timer2, 50, true), &QTimer::timeout, this, &IQForm::Timer2_Timer);
  connect(addTimer(Control::Timer1, 150, false), &QTimer::timeout, this, &IQForm::Timer1_Timer);
}

// EnabledChange comes when OK is disabled as well as when it is enabled, so isEnabled() picks out
// the second case. The description joins caption and score as they stand at that moment, so the
// score label must hold its final number before OK is enabled. It is set before the focus moves,
// so that it is already there when a reader announces the button. The event is then passed on to
// the base class.
bool IQForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ok_ && event->type() == QEvent::EnabledChange && ok_->isEnabled()) {
    ok_->setAccessibleDescription(caption_->text() + QLatin1Char(' ') + score_->text());
    ok_->setFocus(Qt::OtherFocusReason);
  }
  return DialogForm::eventFilter(watched, event);
}

void IQForm::Timer2_Timer() { game_.iqForm.Timer2_Timer(); }
void IQForm::Timer1_Timer() { game_.iqForm.Timer1_Timer(); }
void IQForm::Command1_Click() { game_.iqForm.Command1_Click(); }

}  // namespace zelmora::forms
