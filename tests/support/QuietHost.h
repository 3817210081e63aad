// The fake host in its quiet mode: modal windows are loaded and closed at
// once, message boxes say Yes and waits only move the clock. For the
// stage-file fuzzer and the benchmarks, which measure or shake the rules, not
// the windows.
#pragma once

#include "FakeHost.h"

namespace zelmora::testing {

class QuietHost final : public FakeHost {
 public:
  QuietHost() {
    records_ = false;
    keepsControls_ = false;
  }

 protected:
  void play(Window w) override { closeWindow(w); }
  MsgResult answer(std::u16string_view, std::u16string_view, MsgButtons b) override {
    return b == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Yes;
  }
  void passTime(std::chrono::milliseconds span) override { now += span; }
};

}  // namespace zelmora::testing
