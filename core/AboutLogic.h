// The version box of the help menu.
#pragma once

#include "FormLogic.h"

namespace zelmora {

class AboutLogic : public FormLogic {
 public:
  AboutLogic(Module1& module, FormHost& host) : FormLogic(Window::About, module, host) {}

  void Command1_Click() { Close(); }
};

}  // namespace zelmora
