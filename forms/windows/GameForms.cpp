/*
 * Turns a Window value into a newly built form, tying each value to its class in one switch. Every
 * form gets the game by reference, so the game must outlive it.
 */
#include "windows/GameForms.h"

#include "windows/About.h"
#include "windows/IQForm.h"
#include "windows/JyouhouForm.h"
#include "windows/MainForm.h"
#include "windows/OptionForm.h"
#include "windows/PassForm.h"
#include "windows/PasswdForm.h"
#include "windows/SelectForm.h"
#include "windows/StartForm.h"

namespace zelmora::forms {

// The title, game and IQ windows take no parent, so `parent` is ignored for them.
FormBase* CreateForm(Window w, Game& game, QWidget* parent) {
  switch (w) {
    case Window::StartForm:
      return new StartForm(game);
    case Window::MainForm:
      return new MainForm(game);
    case Window::JyouhouForm:
      return new JyouhouForm(game, parent);
    case Window::OptionForm:
      return new OptionForm(game, parent);
    case Window::PasswdForm:
      return new PasswdForm(game, parent);
    case Window::SelectForm:
      return new SelectForm(game, parent);
    case Window::PassForm:
      return new PassForm(game, parent);
    case Window::IQForm:
      return new IQForm(game);
    case Window::About:
      return new About(game, parent);
  }
  // Reached only by a value without a case above; callers then get null instead of a form.
  return nullptr;
}

}  // namespace zelmora::forms
