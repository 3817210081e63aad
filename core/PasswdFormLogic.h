// The password dialog of "continue": what a typed password leads to.
#pragma once

#include <string_view>

#include "FormLogic.h"

namespace zelmora {

// The character code of Enter, as the text box hands its keys to the game.
inline constexpr int kEnterKey = 13;

class PasswdFormLogic : public FormLogic {
 public:
  PasswdFormLogic(Module1& module, FormHost& host) : FormLogic(Window::PasswdForm, module, host) {}

  void Command1_Click(std::u16string_view text);
  // Returns true when the key was Enter and has been handled; every other key
  // is typed normally.
  bool Text1_KeyPress(int key, std::u16string_view text);

  // Looks the trimmed text up in the password table: a stage to jump to, the
  // stage select, or the solution replay code. Sets JumpFlag when the game
  // window must load a stage once the dialog has closed.
  void ResolvePassword(std::u16string_view text);
  void OpenStageSelect();
};

}  // namespace zelmora
