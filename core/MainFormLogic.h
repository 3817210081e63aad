// The game window's side of a run: loading a stage, painting the board,
// counting clicks, clear or failure, scoring, retry, give-up, continuing by
// password and the solution replay, and the window's menu commands.
#pragma once

#include <array>
#include <cstdint>

#include "Board.h"
#include "FormLogic.h"

namespace zelmora {

class MainFormLogic : public FormLogic {
 public:
  MainFormLogic(Module1& module, FormHost& host) : FormLogic(Window::MainForm, module, host) {}

  // The fields of the game window, set afresh by Form_Load.
  Board Cells;
  std::int16_t ClickCount = 0;
  std::int16_t StagePoints = 0;
  std::int16_t TickCount = 0;

  void Form_Load();
  // Returns false when the stage could not be read (the program then ends).
  bool LoadStage();
  void Command1_Click(int index);
  void Command2_Click();
  void Command3_Click();
  void Timer1_Timer();
  void ShowSolution();

  void mnuRestart_Click();
  void mnuStage_Click();
  void mnuOption_Click();
  void mnuEnd_Click();
  void hgd_Click();
  void mnuVar_Click();

  // Asks for a password and loads the stage it chose, if any.
  void Continue();

  // Flips tile i and its neighbours, and repaints them.
  void FlipCell(int i);
  // Shows each cell that changed since the last repaint, blue or red, on its
  // tile button and overlay image; a cell of any other value (only a
  // malformed stage file has one) leaves its tile as it is.
  void Repaint();

 private:
  // Tile buttons for play, or the overlay images the replay shows instead.
  void ShowTiles(bool tiles);
  // Every way out of a run: back to stage 1 and out of IQ mode, then the game
  // window gives way to `next`.
  void LeaveFor(Window next);
  void EndIqDiagnosis();
  // True while the game window opened by the latest Form_Load is still open.
  bool StillOpen(unsigned session) const;

  unsigned session_ = 0;
  // The cells whose tiles do not show them yet: the ones a click flipped, or
  // all of a stage just loaded. A click repaints only the tiles it flipped.
  TileSet unpainted_;
};

}  // namespace zelmora
