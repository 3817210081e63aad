// The game side of one window: its handlers reach the game state and the
// window operations through this.
#pragma once

#include <cstdint>
#include <string_view>

#include "FormHost.h"
#include "Module1.h"

namespace zelmora {

class FormLogic {
 public:
  FormLogic(Window window, Module1& module, FormHost& host) : m_(module), host_(host), window_(window) {}
  FormLogic(const FormLogic&) = delete;
  FormLogic& operator=(const FormLogic&) = delete;

 protected:
  // A control of this window.
  ControlId Id(Control control, int index = 0) const { return {window_, control, static_cast<std::int16_t>(index)}; }
  void Close() { host_.closeWindow(window_); }
  void Ok(std::u16string_view text, std::u16string_view title) { host_.messageBox(text, title, MsgButtons::Ok); }

  Module1& m_;
  FormHost& host_;

 private:
  Window window_;
};

}  // namespace zelmora
