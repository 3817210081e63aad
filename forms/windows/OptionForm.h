// The options dialog: one of three difficulties, each a click allowance.
#pragma once

#include "widgets/DialogForm.h"

namespace zelmora::forms {

class OptionForm : public DialogForm {
  Q_OBJECT

 public:
  OptionForm(Game& game, QWidget* parent);

 private slots:
  void Option1_Click(int k);
  void Command1_Click();
};

}  // namespace zelmora::forms
