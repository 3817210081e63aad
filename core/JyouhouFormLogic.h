// The stage information dialog: the stage about to be played.
#pragma once

#include "FormLogic.h"

namespace zelmora {

class JyouhouFormLogic : public FormLogic {
 public:
  JyouhouFormLogic(Module1& module, FormHost& host) : FormLogic(Window::JyouhouForm, module, host) {}

  void Form_Load();
  void Command1_Click();
};

}  // namespace zelmora
