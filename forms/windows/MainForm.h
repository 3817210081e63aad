// The game window: the 5 x 5 board of tile buttons, the stage label, the
// click counter, give-up and retry, and the game and help menus.
#pragma once

#include <array>

#include "Board.h"
#include "widgets/MenuForm.h"

namespace zelmora::forms {

class TileButton;

class MainForm : public MenuForm {
  Q_OBJECT

 public:
  explicit MainForm(Game& game);

  TileButton* tile(int index) const { return tiles_[static_cast<std::size_t>(index)]; }

 private slots:
  void Command1_Click(int index);
  void Command2_Click();
  void Command3_Click();
  void Timer1_Timer();
  void mnuRestart_Click();
  void mnuStage_Click();
  void mnuOption_Click();
  void mnuEnd_Click();
  void hgd_Click();
  void mnuVar_Click();

 private:
  void focusNeighbour(int index, int rowStep, int columnStep);

  std::array<TileButton*, kTileCount> tiles_{};
};

}  // namespace zelmora::forms
