// Continuing by password, the stage select, and the solution replay code.
#pragma once

#include <string_view>

#include "FormHost.h"
#include "Module1.h"

namespace zelmora {

class StageController;

// Removes leading and trailing spaces (and nothing else).
std::u16string_view TrimSpaces(std::u16string_view text);

class PasswordLogic {
 public:
  PasswordLogic(Module1& module, FormHost& host);

  void Continue(StageController& mainForm);
  void ResolvePassword(std::u16string_view text);
  void OpenStageSelect();
  void SelectForm_Load();
  void SelectStage(std::u16string_view item);

 private:
  Module1& m_;
  FormHost& host_;
};

}  // namespace zelmora
