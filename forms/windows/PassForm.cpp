// Layout of the clear notice; the game writes its two lines.
#include "windows/PassForm.h"

#include <QLabel>
#include <QPushButton>

#include "Game.h"

namespace zelmora::forms {

// Both labels are created empty and no pointer to them is kept here; they are registered under
// Label2 and Label1.
PassForm::PassForm(Game& game, QWidget* parent)
    : DialogForm(Window::PassForm, game, parent, TwipsSize(4050, 1590), QColor(Qt::black), DialogFrame()) {
  setWindowTitle(QString::fromUtf16(u"パスワード"));
  leaveOutOfTaskBar();

  // A white strip along the top edge, 4095 twips wide against the dialog's 4050, so it reaches
  // past the right side.
  addLabel(Control::Label2, 0, Twips(0, 0, 4095, 375), QString(),
           {.text = Qt::black,
            .background = Qt::white,
            .border = true,
            .alignment = Qt::AlignCenter,
            .pointSize = 14.25,
            .bold = true});
  // Sets no background, unlike the strip above; its white text relies on the dialog being black.
  addLabel(Control::Label1, 0, Twips(240, 600, 3615, 375), QString(),
           {.text = Qt::white, .alignment = Qt::AlignCenter, .pointSize = 14.25, .bold = true});

  auto* ok = addButton(Control::Command1, 0, Twips(2520, 1080, 1335, 375), QStringLiteral("&OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &PassForm::Command1_Click);
}

// Only passes the click on; what follows is decided by the game.
void PassForm::Command1_Click() { game_.passForm.Command1_Click(); }

}  // namespace zelmora::forms
