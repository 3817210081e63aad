/*
 * Leads a typed password to a stage, the stage select or the solution replay. ResolvePassword and
 * SelectStage leave their choice in the shared Module1 state, and Continue, which opened the
 * dialog, has the StageController load it. The flags must therefore be settled by the time
 * showModal returns.
 */
#include "PasswordLogic.h"

#include "BuildSettings.h"
#include "StageController.h"

namespace zelmora {

std::u16string_view TrimSpaces(std::u16string_view text) {
  const auto first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  const auto last = text.find_last_not_of(u' ');
  return text.substr(first, last - first + 1);
}

PasswordLogic::PasswordLogic(Module1& module, FormHost& host) : m_(module), host_(host) {}

void PasswordLogic::Continue(StageController& mainForm) {
  host_.showModal(Window::PasswdForm);
  if (m_.JumpFlag) mainForm.LoadStage();
}

void PasswordLogic::ResolvePassword(std::u16string_view text) {
  m_.JumpFlag = false;
  m_.SolutionMode = false;
  const std::u16string_view typed = TrimSpaces(text);
  // Entry i leads to stage i + 1, so a match at 4 sets CurrentStage to 5, while entry 35 opens the
  // stage select. The table is searched before the replay code, so an equal entry would win.
  for (std::size_t i = 0; i < m_.Passwords.size(); ++i) {
    if (TrimSpaces(m_.Passwords[i]) != typed) continue;
    if (i == 35) {
      OpenStageSelect();
      return;
    }
    m_.CurrentStage = static_cast<std::int16_t>(i + 1);
    host_.closeWindow(Window::PasswdForm);
    m_.JumpFlag = true;
    return;
  }
  if (typed == kReplayCode) {
    m_.RetryCount = 1;
    m_.SolutionMode = true;
    m_.JumpFlag = true;
  } else {
    host_.messageBox(u"見つかりません。", u"パスワード", MsgButtons::Ok);
  }
  host_.closeWindow(Window::PasswdForm);
}

void PasswordLogic::OpenStageSelect() {
  host_.closeWindow(Window::PasswdForm);
  host_.showModal(Window::SelectForm);
}

void PasswordLogic::SelectForm_Load() {
  std::vector<std::u16string> items;
  for (int n = 1; n <= kStageCount; ++n) items.push_back(Decimal(n));
  host_.setItems({Window::SelectForm, Control::combo1}, items);
}

void PasswordLogic::SelectStage(std::u16string_view item) {
  if (item.empty()) {
    host_.messageBox(u"ちゃんと入力しろよっ！！", u"Zelmora", MsgButtons::Ok);
    return;
  }
  int stage = 0;
  for (char16_t c : item) {
    // Testing the bound before each digit keeps the number small however long the text is: "999"
    // reaches 99 and is refused at its third digit.
    if (c < u'0' || c > u'9' || stage > kStageCount) return;
    stage = stage * 10 + (c - u'0');
  }
  if (stage < 1 || stage > kStageCount) return;
  m_.CurrentStage = static_cast<std::int16_t>(stage);
  m_.JumpFlag = true;
  host_.closeWindow(Window::SelectForm);
}

}  // namespace zelmora
