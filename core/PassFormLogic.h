// The clear notice: the kind of clear and the password of the next stage.
#pragma once

#include "FormLogic.h"

namespace zelmora {

class PassFormLogic : public FormLogic {
 public:
  PassFormLogic(Module1& module, FormHost& host) : FormLogic(Window::PassForm, module, host) {}

  void Form_Load();
  void Command1_Click();
};

}  // namespace zelmora
