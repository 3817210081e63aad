// The options dialog: the difficulty and with it the click allowance.
#pragma once

#include "FormLogic.h"

namespace zelmora {

class OptionFormLogic : public FormLogic {
 public:
  OptionFormLogic(Module1& module, FormHost& host) : FormLogic(Window::OptionForm, module, host) {}

  void Form_Load();
  // Takes effect at once, before OK: closing the dialog by its frame keeps it.
  void Option1_Click(int k);
  void Command1_Click();
};

}  // namespace zelmora
