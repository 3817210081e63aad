// Layout of the password dialog; what a password means is the game's business.
#include "windows/PasswdForm.h"

#include <QLabel>
#include <QPushButton>

#include "widgets/Fonts.h"
#include "Game.h"

namespace zelmora::forms {

PasswdForm::PasswdForm(Game& game, QWidget* parent)
    : DialogForm(Window::PasswdForm, game, parent, TwipsSize(4620, 1155), QColor(0x00, 0x00, 0xFF), DialogFrame()) {
  setWindowTitle(QString::fromUtf16(u"パスワード入力"));
  leaveOutOfTaskBar();

  QLabel* caption = addLabel(Control::Label1, 0, Twips(120, 240, 1575, 375), QString::fromUtf16(u"パスワード："),
                             {.text = Qt::white, .pointSize = 14.25, .bold = true});

  text1_ = add(Control::Text1, 0, new PasswordEdit(this));
  text1_->setGeometry(Twips(1680, 240, 2655, 375));
  text1_->setFont(GameFont(14.25));
  QPalette palette = text1_->palette();
  palette.setColor(QPalette::Base, Qt::black);
  palette.setColor(QPalette::Text, Qt::white);
  text1_->setPalette(palette);
  text1_->onKeyPress = [this](int key) { return Text1_KeyPress(key); };
  // The caption names the box for a screen reader.
  caption->setBuddy(text1_);

  // Not the default button: Enter in the text box is the box's own key.
  auto* ok = addButton(Control::Command1, 0, Twips(2880, 720, 1455, 375), QStringLiteral("&OK"));
  connect(ok, &QPushButton::clicked, this, &PasswdForm::Command1_Click);
  text1_->setFocus();
}

void PasswdForm::Command1_Click() { game_.passwdForm.Command1_Click(text1_->text().toStdU16String()); }

bool PasswdForm::Text1_KeyPress(int key) {
  return game_.passwdForm.Text1_KeyPress(key, text1_->text().toStdU16String());
}

}  // namespace zelmora::forms
