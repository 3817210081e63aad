#include "IQFormLogic.h"

#include "ColourCycle.h"
#include "Numbers.h"

namespace zelmora {

void IQFormLogic::Form_Load() {
  host_.setEnabled(Id(Control::Command1), false);
  TickCount = 0;
  ShownValue = 0;
  host_.setTimerRunning(Id(Control::Timer1), false);
}

// One step of the count-up; on the total it hands over to the colour cycle
// and lets the player leave.
void IQFormLogic::Timer2_Timer() {
  host_.setText(Id(Control::Label1), Decimal(ShownValue));
  if (ShownValue == m_.IqTotal) {
    host_.setTimerRunning(Id(Control::Timer1), true);
    host_.setTimerRunning(Id(Control::Timer2), false);
    host_.setEnabled(Id(Control::Command1), true);
  }
  ShownValue = Sat16(ShownValue + 1);
}

void IQFormLogic::Timer1_Timer() { Tick(host_, Id(Control::Label1), TickCount, TitlePalette); }

void IQFormLogic::Command1_Click() {
  Close();
  host_.showModeless(Window::StartForm);
}

}  // namespace zelmora
