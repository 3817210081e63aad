// Layout of the game window. Every event is handed to the stage controller;
// the buttons only show the board it keeps.
#include "MainForm.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "Game.h"
#include "PictureBox.h"
#include "Pictures.h"
#include "TileButton.h"

namespace zelmora::forms {

// Creates the controls, registers each under its (control, index) so the window operations can
// find it, and connects the signals to the slots at the end of the file. The window starts
// neutral: empty counters, hidden overlays and a stopped timer. The client area is 3105 / 15 by
// 3750 / 15, or 207 by 250 pixels, so a control placed at 3840 twips (pixel 256) is out of sight.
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
  addLabel(Control::Label2, 0, Twips(2280, 120, 495, 375), QString(), counter);

  for (int i = 0; i < 25; ++i) {
    auto* tile = add(Control::Command1, i, new TileButton(i, &client()));
    // Indices run down the columns: i / 5 is the column and i % 5 the row. Tile 7 is column 1, row
    // 2, at 840 by 1560 twips, or pixel (56, 104). The step is 32 pixels and a tile is 33 wide, so
    // neighbours share a one-pixel edge.
    tile->setGeometry(Twips(360 + 480 * (i / 5), 600 + 480 * (i % 5), 495, 495));
    tiles_[static_cast<std::size_t>(i)] = tile;
    // The click does not say which tile sent it, so each lambda carries its own copy of i.
    connect(tile, &TileButton::clicked, this, [this, i] { Command1_Click(i); });
    connect(tile, &TileButton::moveRequested, this,
            [this, i](int rowStep, int columnStep) { focusNeighbour(i, rowStep, columnStep); });
  }
  // Tab walks the board in reading order, row by row, then to the buttons.
  for (int k = 1; k < 25; ++k) {
    // Turns reading position k into a column-major index: column k % 5 times 5, plus row k / 5.
    // For k = 5 the previous tile is 20, the end of the top row, and the next is 1, the start of
    // the second. The pairs must be linked in ascending k, as each call builds on the chain so
    // far.
    const int previous = (k - 1) % 5 * 5 + (k - 1) / 5;
    const int next = k % 5 * 5 + k / 5;
    setTabOrder(tile(previous), tile(next));
  }
  for (int i = 0; i < 25; ++i) {
    // Made after the tiles, so an overlay lies above the tile with the same index and covers it
    // exactly when shown.
    auto* overlay = add(Control::Image1, i, new PictureBox(PictureName(Picture::Blue), true, &client()));
    overlay->setGeometry(Twips(360 + 480 * (i / 5), 600 + 480 * (i % 5), 495, 495));
    overlay->hide();
  }

  auto* giveUp = addButton(Control::Command2, 0, Twips(360, 3240, 975, 375), QString::fromUtf16(u"ギブアップ"));
  auto* retry = addButton(Control::Command3, 0, Twips(1440, 3240, 1335, 375), QString::fromUtf16(u"やり直し"));
  // Index 24 is the bottom right tile, where the chain above ends.
  setTabOrder(tile(24), giveUp);
  setTabOrder(giveUp, retry);
  connect(giveUp, &QPushButton::clicked, this, &MainForm::Command2_Click);
  connect(retry, &QPushButton::clicked, this, &MainForm::Command3_Click);

  // The picture holders lie below the client area, which cuts them off.
  add(Control::ImgBlue, 0, new PictureBox(PictureName(Picture::Blue), false, &client()))
      ->setGeometry(Twips(480, 3840, 495, 495));
  add(Control::ImgRed, 0, new PictureBox(PictureName(Picture::Red), false, &client()))
      ->setGeometry(Twips(1200, 3840, 495, 495));
  add(Control::ImgPurple, 0, new PictureBox(PictureName(Picture::Purple), false, &client()))
      ->setGeometry(Twips(1920, 3840, 495, 495));

  // Ticks every 150 ms, but only once setTimerRunning has started it.
  connect(addTimer(Control::Timer1, 150, false), &QTimer::timeout, this, &MainForm::Timer1_Timer);

  QMenu* menu = addMenu(menuBar(), Control::mnuMenu, QString::fromUtf16(u"メニュー(&M)"));
  connect(addMenuItem(menu, Control::mnuRestart, QString::fromUtf16(u"続きからはじめる"), QKeySequence(Qt::Key_F1)),
          &QAction::triggered, this, &MainForm::mnuRestart_Click);
  connect(addMenuItem(menu, Control::mnuStage, QString::fromUtf16(u"ステージ情報"), QKeySequence(Qt::Key_F2)),
          &QAction::triggered, this, &MainForm::mnuStage_Click);
  menu->addSeparator();
  connect(addMenuItem(menu, Control::mnuOption, QString::fromUtf16(u"オプション"), QKeySequence(Qt::Key_F4)),
          &QAction::triggered, this, &MainForm::mnuOption_Click);
  menu->addSeparator();
  connect(addMenuItem(menu, Control::mnuEnd, QString::fromUtf16(u"終了(&X)")), &QAction::triggered, this,
          &MainForm::mnuEnd_Click);

  QMenu* help = addMenu(menuBar(), Control::mnuHelp, QString::fromUtf16(u"ヘルプ(&H)"));
  connect(addMenuItem(help, Control::hgd, QString::fromUtf16(u"トピックの検索(&Ｔ)")), &QAction::triggered, this,
          &MainForm::hgd_Click);
  help->addSeparator();
  connect(addMenuItem(help, Control::mnuVar, QString::fromUtf16(u"バージョン情報(&A)")), &QAction::triggered, this,
          &MainForm::mnuVar_Click);
}

void MainForm::focusNeighbour(int index, int rowStep, int columnStep) {
  const int row = index % 5 + rowStep;
  const int column = index / 5 + columnStep;
  // Row and column are checked separately because the index alone would hide a wrap: one step down
  // from tile 9 (row 4, column 1) would give 10, the top of the next column. At an edge the focus
  // stays put.
  if (row < 0 || row > 4 || column < 0 || column > 4) return;
  TileButton* target = tile(column * 5 + row);
  // A hidden or disabled neighbour ends the move; the search does not go on to the tile beyond it.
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
