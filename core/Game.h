// The game side of the nine windows. Every handler of a window lives in the
// class named after it (StartFormLogic for StartForm, MainFormLogic for
// MainForm, ...), under the handler's own name; a Qt window forwards each of
// its events there and never decides a rule itself. Game holds one of each.
#pragma once

#include "AboutLogic.h"
#include "FormHost.h"
#include "IQFormLogic.h"
#include "JyouhouFormLogic.h"
#include "MainFormLogic.h"
#include "Module1.h"
#include "OptionFormLogic.h"
#include "PassFormLogic.h"
#include "PasswdFormLogic.h"
#include "SelectFormLogic.h"
#include "StartFormLogic.h"

namespace zelmora {

class Game final : public FormLoader {
 public:
  Game(Module1& module, FormHost& host);

  StartFormLogic startForm;
  MainFormLogic mainForm;
  JyouhouFormLogic jyouhouForm;
  OptionFormLogic optionForm;
  PasswdFormLogic passwdForm;
  SelectFormLogic selectForm;
  PassFormLogic passForm;
  IQFormLogic iqForm;
  AboutLogic about;

  // Runs the Form_Load of a window the host has just created, before it is
  // shown.
  void FormLoad(Window w) override;
};

}  // namespace zelmora
