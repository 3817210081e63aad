/*
 * Builds the window logics around one shared module and host, and routes the host's load request
 * for a window to the matching Form_Load.
 */
#include "Game.h"

namespace zelmora {

// The logics keep references to both arguments, so module and host must outlive this object.
Game::Game(Module1& module, FormHost& host)
    : startForm(module, host),
      mainForm(module, host),
      jyouhouForm(module, host),
      optionForm(module, host),
      passwdForm(module, host),
      selectForm(module, host),
      passForm(module, host),
      iqForm(module, host),
      about(module, host) {}

void Game::FormLoad(Window w) {
  switch (w) {
    case Window::StartForm:
      startForm.Form_Load();
      break;
    case Window::MainForm:
      mainForm.Form_Load();
      break;
    case Window::JyouhouForm:
      jyouhouForm.Form_Load();
      break;
    case Window::OptionForm:
      optionForm.Form_Load();
      break;
    case Window::SelectForm:
      selectForm.Form_Load();
      break;
    case Window::PassForm:
      passForm.Form_Load();
      break;
    case Window::IQForm:
      iqForm.Form_Load();
      break;
    // Nothing runs for these two; naming them instead of using a default lets compilers warn about
    // an unhandled Window value.
    case Window::PasswdForm:
    case Window::About:
      break;
  }
}

}  // namespace zelmora
