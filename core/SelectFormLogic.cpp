/*
 * Lists the stage numbers as text and turns the chosen text back into a number, handed over
 * through CurrentStage and JumpFlag.
 */
#include "SelectFormLogic.h"

#include <string>
#include <vector>

#include "Numbers.h"

namespace zelmora {

void SelectFormLogic::Form_Load() {
  std::vector<std::u16string> items;
  for (int n = 1; n <= kStageCount; ++n) items.push_back(Decimal(n));
  host_.setItems(Id(Control::combo1), items);
}

void SelectFormLogic::Command1_Click(std::u16string_view item) { SelectStage(item); }

void SelectFormLogic::SelectStage(std::u16string_view item) {
  if (item.empty()) {
    Ok(u"ちゃんと入力しろよっ！！", u"Zelmora");
    return;
  }
  int stage = 0;
  // Leading zeros pass, so "07" gives 7; any other character returns silently with the dialog
  // still open.
  for (char16_t c : item) {
    if (c < u'0' || c > u'9' || stage > kStageCount) return;
    stage = stage * 10 + (c - u'0');
  }
  if (stage < 1 || stage > kStageCount) return;
  m_.CurrentStage = static_cast<std::int16_t>(stage);
  m_.JumpFlag = true;
  Close();
}

}  // namespace zelmora
