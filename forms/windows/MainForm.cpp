// Layout of the game window. Every event is handed to MainFormLogic;
// the buttons only show the board it keeps.
#include "windows/MainForm.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "Game.h"
#include "widgets/GameLabel.h"
#include "widgets/PictureBox.h"
#include "widgets/Pictures.h"
#include "accessibility/BoardTable.h"
#include "widgets/TileButton.h"

namespace zelmora::forms {
namespace {

// Tile i sits in column i / 5 and row i % 5, on a 480-twip pitch; its button
// is 495 twips wide, so neighbours overlap by a pixel.
QRect TilePlace(int i) { return Twips(360 + 480 * TileColumn(i), 600 + 480 * TileRow(i), 495, 495); }

}  // namespace

MainForm::MainForm(Game& game)
    : MenuForm(Window::MainForm, game, TwipsSize(3105, 3750), QColor(0x00, 0x80, 0x00), FixedFrame(true)) {
  setWindowTitle(QStringLiteral("Zelmora"));

  const LabelStyle counter{.text = Qt::white,
                           .background = Qt::black,
                           .border = true,
                           .alignment = Qt::AlignCenter,
                           .pointSize = 14.25,
                           .bold = true};
  addLabel(Control::Label1, 0, Twips(360, 120, 1815, 375), QString(), counter);
  auto* count = qobject_cast<GameLabel*>(addLabel(Control::Label2, 0, Twips(2280, 120, 495, 375), QString(), counter));
  count->setCaption(QString::fromUtf16(u"クリック回数"));

  auto* board = new BoardTable(client());
  board->setCounter(count);
  for (int i = 0; i < kTileCount; ++i) {
    auto* tile = add(Control::Command1, i, new TileButton(i, &client()));
    tile->setGeometry(TilePlace(i));
    tiles_[static_cast<std::size_t>(i)] = tile;
    connect(tile, &TileButton::clicked, this, [this, i] { Command1_Click(i); });
    connect(tile, &TileButton::moveRequested, this,
            [this, i](int rowStep, int columnStep) { focusNeighbour(i, rowStep, columnStep); });
  }
  // Tab walks the board in reading order, row by row, then to the buttons.
  // The k-th tile in reading order is in row k / 5 and column k % 5.
  for (int k = 1; k < kTileCount; ++k) {
    setTabOrder(tile(TileAt((k - 1) / kBoardSide, (k - 1) % kBoardSide)), tile(TileAt(k / kBoardSide, k % kBoardSide)));
  }
  for (int i = 0; i < kTileCount; ++i) {
    auto* overlay = add(Control::Image1, i, new PictureBox(PictureName(Picture::Blue), true, &client()));
    overlay->setGeometry(TilePlace(i));
    board->setCell(i, tile(i), overlay);
    overlay->hide();
  }

  auto* giveUp = addButton(Control::Command2, 0, Twips(360, 3240, 975, 375), QString::fromUtf16(u"ギブアップ"));
  auto* retry = addButton(Control::Command3, 0, Twips(1440, 3240, 1335, 375), QString::fromUtf16(u"やり直し"));
  setTabOrder(tile(kTileCount - 1), giveUp);
  setTabOrder(giveUp, retry);
  connect(giveUp, &QPushButton::clicked, this, &MainForm::Command2_Click);
  connect(retry, &QPushButton::clicked, this, &MainForm::Command3_Click);

  // The layout keeps the three tile pictures in hidden holders below the
  // client area, which cuts them off. The tiles draw the same compiled-in
  // pictures directly, so only the layout itself (and its test) reads these;
  // they stay so that the window has every control its layout names.
  add(Control::ImgBlue, 0, new PictureBox(PictureName(Picture::Blue), false, &client()))
      ->setGeometry(Twips(480, 3840, 495, 495));
  add(Control::ImgRed, 0, new PictureBox(PictureName(Picture::Red), false, &client()))
      ->setGeometry(Twips(1200, 3840, 495, 495));
  add(Control::ImgPurple, 0, new PictureBox(PictureName(Picture::Purple), false, &client()))
      ->setGeometry(Twips(1920, 3840, 495, 495));

  connect(addTimer(Control::Timer1, 150, false), &QTimer::timeout, this, &MainForm::Timer1_Timer);

  static constexpr MenuRow<MainForm> kMenus[] = {
      {Control::mnuMenu, u"メニュー(&M)"},
      {Control::mnuRestart, u"続きからはじめる", Qt::Key_F1, &MainForm::mnuRestart_Click},
      {Control::mnuStage, u"ステージ情報", Qt::Key_F2, &MainForm::mnuStage_Click},
      {},  // mnuLine, a separator
      {Control::mnuOption, u"オプション", Qt::Key_F4, &MainForm::mnuOption_Click},
      {},  // mnuLine2
      {Control::mnuEnd, u"終了(&X)", 0, &MainForm::mnuEnd_Click},
      {Control::mnuHelp, u"ヘルプ(&H)"},
      {Control::hgd, u"トピックの検索(&Ｔ)", 0, &MainForm::hgd_Click},
      {},  // fdsa
      {Control::mnuVar, u"バージョン情報(&A)", 0, &MainForm::mnuVar_Click},
  };
  addMenus<MainForm>(menuBar(), this, kMenus);
}

void MainForm::focusNeighbour(int index, int rowStep, int columnStep) {
  const int row = TileRow(index) + rowStep;
  const int column = TileColumn(index) + columnStep;
  if (row < 0 || row >= kBoardSide || column < 0 || column >= kBoardSide) return;
  TileButton* target = tile(TileAt(row, column));
  if (target->isVisible() && target->isEnabled()) target->setFocus(Qt::TabFocusReason);
}

void MainForm::Command1_Click(int index) { game_.mainForm.Command1_Click(index); }
void MainForm::Command2_Click() { game_.mainForm.Command2_Click(); }
void MainForm::Command3_Click() { game_.mainForm.Command3_Click(); }
void MainForm::Timer1_Timer() { game_.mainForm.Timer1_Timer(); }
void MainForm::mnuRestart_Click() { game_.mainForm.mnuRestart_Click(); }
void MainForm::mnuStage_Click() { game_.mainForm.mnuStage_Click(); }
void MainForm::mnuOption_Click() { game_.mainForm.mnuOption_Click(); }
void MainForm::mnuEnd_Click() { game_.mainForm.mnuEnd_Click(); }
void MainForm::hgd_Click() { game_.mainForm.hgd_Click(); }
void MainForm::mnuVar_Click() { game_.mainForm.mnuVar_Click(); }

}  // namespace zelmora::forms
