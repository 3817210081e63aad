/*
 * Keeps Difficulty and ClearFactor in step: the button's index is stored as the one and picks the
 * other from a table.
 */
#include "OptionFormLogic.h"

namespace zelmora {

void OptionFormLogic::Form_Load() { host_.setChecked(Id(Control::Option1, m_.Difficulty), true); }

void OptionFormLogic::Option1_Click(int k) {
  static constexpr float kFactors[] = {3.0f, 1.5f, 1.0f};
  if (k < 0 || k > 2) return;
  m_.ClearFactor = kFactors[k];
  m_.Difficulty = static_cast<std::int16_t>(k);
}

void OptionFormLogic::Command1_Click() {
  Close();
  host_.showModal(Window::JyouhouForm);
}

}  // namespace zelmora
