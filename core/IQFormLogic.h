// The IQ result: the count-up to the diagnosis total, then the colour cycle.
#pragma once

#include <cstdint>

#include "FormLogic.h"

namespace zelmora {

class IQFormLogic : public FormLogic {
 public:
  IQFormLogic(Module1& module, FormHost& host) : FormLogic(Window::IQForm, module, host) {}

  // The number shown next, and the phase of the colour cycle.
  std::int16_t ShownValue = 0;
  std::int16_t TickCount = 0;

  void Form_Load();
  void Timer2_Timer();
  void Timer1_Timer();
  void Command1_Click();
};

}  // namespace zelmora
