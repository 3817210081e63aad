// The password dialog of "continue": a masked text box and OK.
#pragma once

#include "widgets/DialogForm.h"
#include "widgets/PasswordEdit.h"

namespace zelmora::forms {

class PasswdForm : public DialogForm {
  Q_OBJECT

 public:
  PasswdForm(Game& game, QWidget* parent);

 private slots:
  void Command1_Click();

 private:
  bool Text1_KeyPress(int key);

  PasswordEdit* text1_;
};

}  // namespace zelmora::forms
