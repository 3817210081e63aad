/*
 * Turns a typed password into a stage, the stage select or the replay, and leaves the result in
 * the module's flags for the game window to act on after the dialog.
 */
#include "PasswdFormLogic.h"

#include "BuildSettings.h"
#include "Passwords.h"

namespace zelmora {

void PasswdFormLogic::Command1_Click(std::u16string_view text) { ResolvePassword(text); }

bool PasswdFormLogic::Text1_KeyPress(int key, std::u16string_view text) {
  if (key != kEnterKey) return false;
  ResolvePassword(text);
  return true;
}

void PasswdFormLogic::ResolvePassword(std::u16string_view text) {
  // Both flags fall first, so an unknown password leaves no earlier jump or replay pending.
  m_.JumpFlag = false;
  m_.SolutionMode = false;
  const std::u16string_view typed = TrimSpaces(text);
  for (std::size_t i = 0; i < m_.Passwords.size(); ++i) {
    if (TrimSpaces(m_.Passwords[i]) != typed) continue;
    if (i == kSelectPassword) {
      OpenStageSelect();
      return;
    }
    m_.CurrentStage = static_cast<std::int16_t>(i + 1);
    Close();
    m_.JumpFlag = true;
    return;
  }
  if (typed == kReplayCode) {
    // A nonzero count makes LoadStage skip the information dialog and keep the points.
    m_.RetryCount = 1;
    m_.SolutionMode = true;
    m_.JumpFlag = true;
  } else {
    Ok(u"見つかりません。", u"パスワード");
  }
  Close();
}

void PasswdFormLogic::OpenStageSelect() {
  Close();
  host_.showModal(Window::SelectForm);
}

}  // namespace zelmora
