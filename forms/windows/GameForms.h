// The nine windows of the game, each wired to the game's handlers.
#pragma once

#include "widgets/FormFactory.h"

namespace zelmora {
class Game;
}

namespace zelmora::forms {

// Builds window `w` as the layout describes it, without running Form_Load.
// Dialogs are placed over `parent` when one is given.
FormBase* CreateForm(Window w, Game& game, QWidget* parent);

class GameForms final : public FormFactory {
 public:
  explicit GameForms(Game& game) : game_(game) {}
  FormBase* create(Window w, QWidget* parent) override { return CreateForm(w, game_, parent); }

 private:
  Game& game_;
};

}  // namespace zelmora::forms
