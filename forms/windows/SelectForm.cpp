// Layout of the stage select; the game fills the list and reads the choice.
#include "windows/SelectForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "widgets/Fonts.h"
#include "Game.h"

namespace zelmora::forms {

SelectForm::SelectForm(Game& game, QWidget* parent)
    : DialogForm(Window::SelectForm, game, parent, TwipsSize(3930, 1350), QColor(0xFF, 0xFF, 0xC0), DialogFrame()) {
  setWindowTitle(QString::fromUtf16(u"ステージセレクト"));

  QLabel* prompt =
      addLabel(Control::Label1, 0, Twips(240, 120, 3495, 375), QString::fromUtf16(u"遊びたいステージを選んでください。"),
               {.text = Qt::white, .background = Qt::black, .border = true, .alignment = Qt::AlignCenter, .pointSize = 12});

  // Not editable: the player can only pick one of the listed stages.
  combo1_ = add(Control::combo1, 0, new QComboBox(this));
  combo1_->setEditable(false);
  combo1_->setGeometry(Twips(360, 720, 1695, 360));
  combo1_->setFont(GameFont(12));
  combo1_->setPalette(QApplication::palette(combo1_));
  combo1_->setMaxVisibleItems(8);
  combo1_->setAccessibleName(QString::fromUtf16(u"ステージ"));
  prompt->setBuddy(combo1_);
  // The list describes itself by the stage chosen: a reader tells of a new
  // description of the control it is on, where it tells nothing of a closed
  // list's new choice, and says the choice again when the list takes the
  // focus.
  connect(combo1_, &QComboBox::currentTextChanged, combo1_,
          [combo = combo1_](const QString& chosen) { combo->setAccessibleDescription(chosen); });

  auto* ok = addButton(Control::Command1, 0, Twips(2160, 720, 1455, 375), QStringLiteral("&OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &SelectForm::Command1_Click);
}

void SelectForm::Command1_Click() { game_.selectForm.Command1_Click(combo1_->currentText().toStdU16String()); }

}  // namespace zelmora::forms
