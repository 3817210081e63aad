// The stage select opened by the final password: a list of the 35 stages.
#pragma once

#include "widgets/DialogForm.h"

class QComboBox;

namespace zelmora::forms {

class SelectForm : public DialogForm {
  Q_OBJECT

 public:
  SelectForm(Game& game, QWidget* parent);

 private slots:
  void Command1_Click();

 private:
  QComboBox* combo1_;
};

}  // namespace zelmora::forms
