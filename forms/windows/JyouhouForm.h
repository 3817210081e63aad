// The stage information dialog: stage, difficulty, minimum, clear condition
// and the password that leads to the stage.
#pragma once

#include "widgets/DialogForm.h"

namespace zelmora::forms {

class JyouhouForm : public DialogForm {
  Q_OBJECT

 public:
  JyouhouForm(Game& game, QWidget* parent);

 private slots:
  void Command1_Click();
};

}  // namespace zelmora::forms
