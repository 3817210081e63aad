// The version box of the help menu.
#pragma once

#include "widgets/DialogForm.h"

namespace zelmora::forms {

class About : public DialogForm {
  Q_OBJECT

 public:
  About(Game& game, QWidget* parent);

 private slots:
  void Command1_Click();
};

}  // namespace zelmora::forms
