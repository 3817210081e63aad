// The stage select opened by the final password.
#pragma once

#include <string_view>

#include "FormLogic.h"

namespace zelmora {

class SelectFormLogic : public FormLogic {
 public:
  SelectFormLogic(Module1& module, FormHost& host) : FormLogic(Window::SelectForm, module, host) {}

  void Form_Load();
  void Command1_Click(std::u16string_view item);

  // Jumps to the chosen stage; an empty choice is refused with a message and
  // the dialog stays open.
  void SelectStage(std::u16string_view item);
};

}  // namespace zelmora
