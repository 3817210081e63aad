#include "PassFormLogic.h"

namespace zelmora {

// Shown before CurrentStage moves on, so the entry of the stage just cleared
// is the password of the next one; all 8 characters, trailing spaces included.
void PassFormLogic::Form_Load() {
  host_.setText(Id(Control::Label1), u"パスワード ：  " + m_.Passwords[static_cast<std::size_t>(m_.CurrentStage)]);
  host_.setText(Id(Control::Label2), m_.MinClearFlag ? u"最小カウントでクリアーです。" : u"クリアーです。");
  m_.MinClearFlag = false;
}

void PassFormLogic::Command1_Click() { Close(); }

}  // namespace zelmora
