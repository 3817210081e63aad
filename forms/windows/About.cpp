// Layout of the version box, in the system's own dialog colours.
#include "windows/About.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "Game.h"
#include "widgets/PictureBox.h"

namespace zelmora::forms {

// Passes std::nullopt where the other dialogs pass a background colour, so no colour of its own is
// set for this one. The icon and the three texts belong to the frame; OK belongs to the dialog.
About::About(Game& game, QWidget* parent)
    : DialogForm(Window::About, game, parent, TwipsSize(3375, 1905), std::nullopt, DialogFrame()) {
  setWindowTitle(QString::fromUtf16(u"バージョン情報"));
  leaveOutOfTaskBar();
  // The label style takes an explicit colour, so the system's own text colour is looked up here
  // and handed to all three labels.
  const QColor text = palette().color(QPalette::WindowText);

  auto* frame = add(Control::Frame1, 0, new QFrame(this));
  // Ends at 1335 of the dialog's 1905 twips, which leaves room for OK from 1440 to 1815.
  frame->setGeometry(Twips(0, 0, 3375, 1335));
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);

  // Child of the frame, so 240, 240 counts from the frame's corner.
  add(Control::Image1, 0, new PictureBox(QStringLiteral("icon"), false, frame))->setGeometry(Twips(240, 240, 480, 480));
  addLabel(Control::Label1, 0, Twips(1200, 240, 1695, 255), QString::fromUtf16(u"ＺＥＬＭＯＲＡ"), {.text = text},
           frame);
  addLabel(Control::Label2, 0, Twips(1200, 600, 1695, 375), QStringLiteral("Version 1.00"), {.text = text}, frame);
  addLabel(Control::Label3, 0, Twips(120, 960, 3135, 255), QStringLiteral("Zelmora Project"), {.text = text}, frame);

  auto* ok = addButton(Control::Command1, 0, Twips(1080, 1440, 1215, 375), QStringLiteral("&OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &About::Command1_Click);
}

void About::Command1_Click() { game_.about.Command1_Click(); }

}  // namespace zelmora::forms
