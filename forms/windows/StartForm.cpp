// Layout of the title window; its events go straight to the game.
#include "windows/StartForm.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "Game.h"
#include "widgets/PictureBox.h"

namespace zelmora::forms {

// The controls are placed on client(), not on the window itself, so their coordinates count from
// the client area and not from the menu bar.
StartForm::StartForm(Game& game)
    : MenuForm(Window::StartForm, game, TwipsSize(4065, 1470), QColor(0xFF, 0xFF, 0xC0), FixedFrame(true)) {
  setWindowTitle(QStringLiteral("Zelmora"));
  // The form's own text colour; the controls below set theirs.
  QPalette palette = client().palette();
  palette.setColor(QPalette::WindowText, QColor(0x80, 0xFF, 0xFF));
  // palette() gave a copy, so the new text colour takes effect only when the copy is set back.
  client().setPalette(palette);

  addLabel(Control::Label1, 0, Twips(0, 15, 4095, 615), QString::fromUtf16(u"Ｚｅｌｍｏｒａ"),
           {.text = QColor(0x80, 0x80, 0xFF),
            .background = Qt::black,
            .alignment = Qt::AlignCenter,
            .pointSize = 27.75,
            .bold = true});
  // Wider than the window: its right end is cut off by the client area.
  auto* banner = add(Control::Image1, 1, new PictureBox(QStringLiteral("banner"), false, &client()));
  // Runs to 4500 in a window 4065 wide, so the last 435 twips are not seen. It fills the gap
  // between the title, which ends at 630, and the buttons at 960.
  banner->setGeometry(Twips(0, 645, 4500, 150));

  auto* start = addButton(Control::Command1, 0, Twips(360, 960, 1455, 375), QString::fromUtf16(u"ゲームスタート"));
  auto* iq = addButton(Control::Command2, 0, Twips(2280, 960, 1455, 375), QString::fromUtf16(u"ＩＱ診断モード"));
  // The buttons and the menu entries of the same text call separate handlers of the game, so a
  // change to one does not reach the other by itself.
  connect(start, &QPushButton::clicked, this, &StartForm::Command1_Click);
  connect(iq, &QPushButton::clicked, this, &StartForm::Command2_Click);

  // Order matters: a row with text but no handler heads a menu, the rows after it are its entries,
  // and an empty row is a separator. The 0 stands where the game window's table has a shortcut
  // key, so these entries have none.
  static constexpr MenuRow<StartForm> kMenus[] = {
      {Control::mnuMenu, u"メニュー(&M)"},
      {Control::mnuStart, u"ゲームスタート(&S)", 0, &StartForm::mnuStart_Click},
      {Control::mnuIq, u"ＩＱ診断モード", 0, &StartForm::mnuIq_Click},
      {},  // fdsa, a separator
      {Control::mnuEnd, u"終了(&X)", 0, &StartForm::mnuEnd_Click},
  };
  addMenus<StartForm>(menuBar(), this, kMenus);

  // Connected last, when the controls and menus are in place.
  connect(addTimer(Control::Timer2, 100, true), &QTimer::timeout, this, &StartForm::Timer2_Timer);
}

void StartForm::Command1_Click() { game_.startForm.Command1_Click(); }
void StartForm::Command2_Click() { game_.startForm.Command2_Click(); }
void StartForm::mnuStart_Click() { game_.startForm.mnuStart_Click(); }
void StartForm::mnuIq_Click() { game_.startForm.mnuIq_Click(); }
void StartForm::mnuEnd_Click() { game_.startForm.mnuEnd_Click(); }
void StartForm::Timer2_Timer() { game_.startForm.Timer2_Timer(); }

}  // namespace zelmora::forms
