// The title window: the cycling game name, the banner and the two ways into
// a run, game mode and IQ diagnosis.
#pragma once

#include "widgets/MenuForm.h"

namespace zelmora::forms {

class StartForm : public MenuForm {
  Q_OBJECT

 public:
  explicit StartForm(Game& game);

 private slots:
  void Command1_Click();
  void Command2_Click();
  void mnuStart_Click();
  void mnuIq_Click();
  void mnuEnd_Click();
  void Timer2_Timer();
};

}  // namespace zelmora::forms
