// The clear notice: which kind of clear it was and the next stage's password.
#pragma once

#include "widgets/DialogForm.h"

namespace zelmora::forms {

class PassForm : public DialogForm {
  Q_OBJECT

 public:
  PassForm(Game& game, QWidget* parent);

 private slots:
  void Command1_Click();
};

}  // namespace zelmora::forms
