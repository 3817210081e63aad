// Everything the windows forward their events to. A window never decides a
// rule itself: it calls the handler of the same name here.
#pragma once

#include <cstdint>
#include <string_view>

#include "FormHost.h"
#include "Module1.h"
#include "PasswordLogic.h"
#include "StageController.h"

namespace zelmora {

class Game {
 public:
  Game(Module1& module, FormHost& host);

  Module1& module;
  FormHost& host;
  PasswordLogic passwords;
  StageController mainForm;

  // Called by the host once it has created a window, before it is shown.
  void FormLoad(Window w);

  // StartForm
  void StartForm_Load();
  void StartForm_Timer2_Timer();
  void StartGame();
  void StartIqDiagnosis();
  void StartForm_mnuEnd_Click();

  // JyouhouForm
  void JyouhouForm_Load();
  void JyouhouForm_Command1_Click();

  // OptionForm
  void OptionForm_Load();
  void OptionForm_Option1_Click(int k);
  void OptionForm_Command1_Click();

  // PasswdForm
  void PasswdForm_Command1_Click(std::u16string_view text);
  // Returns true when the key was Enter and has been handled.
  bool PasswdForm_Text1_KeyPress(int key, std::u16string_view text);

  // SelectForm
  void SelectForm_Command1_Click(std::u16string_view item);

  // PassForm
  void PassForm_Load();
  void PassForm_Command1_Click();

  // IQForm
  void IQForm_Load();
  void IQForm_Timer2_Timer();
  void IQForm_Timer1_Timer();
  void IQForm_Command1_Click();

  // About
  void About_Command1_Click();

  // Window-level fields of the small windows.
  std::int16_t StartTickCount = 0;
  std::int16_t IqShownValue = 0;
  std::int16_t IqTickCount = 0;
};

}  // namespace zelmora
