#include "JyouhouFormLogic.h"

#include <string>

#include "Numbers.h"

namespace zelmora {

void JyouhouFormLogic::Form_Load() {
  const StageRecord& r = m_.StageRec;
  host_.setText(Id(Control::Label1), Decimal(r.StageNo));
  host_.setText(Id(Control::Label6), Decimal(m_.Difficulty + 1));
  host_.setText(Id(Control::Label2), Decimal(r.MinCount));
  host_.setText(Id(Control::Label3), m_.IqMode ? std::u16string(u"∞")
                                               : Decimal(static_cast<long>(ClickLimit(r.MinCount, m_.ClearFactor))));
  // The password that leads to this stage; StageNo was checked to lie in
  // kStageNoRange when the record was read.
  host_.setText(Id(Control::Label5), m_.Passwords[static_cast<std::size_t>(r.StageNo - 1)]);
}

void JyouhouFormLogic::Command1_Click() { Close(); }

}  // namespace zelmora
