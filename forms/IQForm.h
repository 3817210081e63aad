// The IQ result: a big number counting up to the diagnosis total, then
// cycling through colours until OK returns to the title window.
#pragma once

#include "DialogForm.h"

namespace zelmora::forms {

class IQForm : public DialogForm {
  Q_OBJECT

 public:
  explicit IQForm(Game& game);

 private slots:
  void Timer2_Timer();
  void Timer1_Timer();
  void Command1_Click();
};

}  // namespace zelmora::forms
