// The rules of a run, carried out for the game window: loading a stage,
// counting clicks, clear or failure, scoring, retry, give-up and the replay.
#pragma once

#include <cstdint>

#include "Board.h"
#include "FormHost.h"
#include "Module1.h"

namespace zelmora {

class PasswordLogic;

// Int(minCount x clearFactor), worked out in 32-bit floating point.
float ClickLimit(std::int16_t minCount, float clearFactor);

class StageController {
 public:
  StageController(Module1& module, FormHost& host, PasswordLogic& passwords);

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

 private:
  // True while the game window opened by the latest Form_Load is still open.
  bool StillOpen(unsigned session) const;

  Module1& m_;
  FormHost& host_;
  PasswordLogic& passwords_;
  unsigned session_ = 0;
};

}  // namespace zelmora
