// The title window: its colour cycle and the two ways into a run.
#pragma once

#include <cstdint>

#include "FormLogic.h"

namespace zelmora {

class StartFormLogic : public FormLogic {
 public:
  StartFormLogic(Module1& module, FormHost& host) : FormLogic(Window::StartForm, module, host) {}

  std::int16_t TickCount = 0;

  void Form_Load();
  void Timer2_Timer();
  void Command1_Click();
  void Command2_Click();
  void mnuStart_Click();
  void mnuIq_Click();
  void mnuEnd_Click();

  // Closes the title window and opens the game window, in game mode or for an
  // IQ diagnosis.
  void StartGame();
  void StartIqDiagnosis();
};

}  // namespace zelmora
