// A FormHost that draws nothing and answers at once: modal windows are loaded
// and closed, message boxes say Yes, and waits move a clock instead of
// sleeping. For the fuzzer and the benchmarks, which measure or shake the
// rules, not the windows.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "FormHost.h"
#include "Game.h"

namespace zelmora {

class QuietHost final : public FormHost {
 public:
  Game* game = nullptr;
  std::chrono::steady_clock::time_point now{};

  void showModal(Window w) override {
    if (depth_ > 4 || game == nullptr) return;
    ++depth_;
    game->FormLoad(w);
    --depth_;
  }
  void showModeless(Window w) override {
    if (w == Window::MainForm) mainOpen_ = true;
    if (game != nullptr) game->FormLoad(w);
  }
  void closeWindow(Window w) override {
    if (w == Window::MainForm) mainOpen_ = false;
  }
  bool isOpen(Window w) const override { return w != Window::MainForm || mainOpen_; }
  MsgResult messageBox(std::u16string_view, std::u16string_view, MsgButtons b) override {
    return b == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Yes;
  }
  void setText(ControlId, std::u16string_view) override {}
  void setTextColour(ControlId, Rgb) override {}
  void setPicture(ControlId, Picture) override {}
  void setVisible(ControlId, bool) override {}
  void setEnabled(ControlId, bool) override {}
  void setChecked(ControlId, bool) override {}
  void setItems(ControlId, const std::vector<std::u16string>&) override {}
  void setTimerRunning(ControlId, bool) override {}
  void waitEvents(std::chrono::milliseconds span) override { now += span; }
  void setApplicationTitle(std::u16string_view) override {}
  bool openHelp(const std::string&) override { return true; }
  void endProgram(int) override {}

 private:
  bool mainOpen_ = false;
  int depth_ = 0;
};

}  // namespace zelmora
