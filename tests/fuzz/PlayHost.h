// The play fuzzer's window host: the shared fake host (tests/support), which
// does what the Qt host does where the rules can tell, in its checking mode.
// It keeps which modal window or message box is on top, hands the input's
// actions to the player's side whenever the game waits for the player, and
// checks that the game touches only windows and controls that are there.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FakeHost.h"
#include "Play.h"
#include "PlayInput.h"

// The checks the fuzzer's host and player make are kept out of the fuzzer's
// coverage counting, as the shared host is (tests/support): the fuzzer
// measures the game, not the host.
#define ZELMORA_UNCOUNTED [[clang::no_sanitize("coverage")]]

namespace zelmora::fuzz {

// A run's clicks, ticks and other actions together; keeps one input's time
// bounded whatever its bursts ask for.
inline constexpr int kMaxEvents = 40000;

[[noreturn]] void Stop(std::string_view why);
// Stops the process, so that libFuzzer reports the input, when the game breaks
// a rule.
ZELMORA_UNCOUNTED void Check(bool holds, std::string_view rule);

// A modal window or a message box; boxes take the answer from a press.
struct Layer {
  bool box = false;
  Window window = Window::StartForm;
  MsgButtons buttons = MsgButtons::Ok;
  std::optional<MsgResult> answer = std::nullopt;
};

// The player's side of a run, as the host sees it: what the input's actions
// do, and what it checks or records at each moment of a window's life.
class PlaySide {
 public:
  virtual ~PlaySide() = default;
  virtual void Dispatch(const Action& action) = 0;
  // The rules that hold at every step, inside handlers too.
  virtual void CheckAlways() = 0;
  virtual void Created(Window w, bool modal) = 0;
  virtual void Loaded(Window w) = 0;
  virtual void TextSet(ControlId id, std::u16string_view text) = 0;
  // The game is about to wait on the clock.
  virtual void Waiting() = 0;
};

class PlayHost final : public testing::FakeHost {
 public:
  // The input's actions, not the scripted ones of the core tests.
  using Action = fuzz::Action;

  PlayHost(Reader& input, PlayRecord& record) : input_(input), record_(record) { records_ = false; }
  void setSide(PlaySide& side) { side_ = &side; }

  ZELMORA_UNCOUNTED const testing::ControlState& State(Window w, Control c, int index = 0) const {
    return state({w, c, static_cast<std::int16_t>(index)});
  }
  // The text of a single control (not of an element of a control array).
  const std::u16string& Text(Window w, Control c) const { return State(w, c).text; }
  bool Usable(Window w, Control c, int index = 0) const {
    const testing::ControlState& s = State(w, c, index);
    return s.visible && s.enabled;
  }
  bool MenuItemUsable(Window w, Control menu, Control item) const {
    return State(w, menu).enabled && State(w, item).enabled;
  }

  // The player closes w through its frame; closing the last window ends the
  // program.
  void PlayerCloses(Window w);
  std::optional<Action> NextAction();
  // Whether the run has events left, and one more spent (a burst's click or
  // a timer's tick).
  bool EventsLeft() const { return events_ < kMaxEvents; }
  void CountEvent() { ++events_; }
  // The modal window or message box on top, else none.
  const Layer* Top() const;
  // The player answers the message box on top.
  void AnswerBox(MsgResult answer);
  bool ModalOpen() const { return !layers_.empty(); }
  // The title, game or result window that is open, if any.
  std::optional<Window> MainWindow() const;

 protected:
  void play(Window w) override;
  MsgResult answer(std::u16string_view text, std::u16string_view title, MsgButtons buttons) override;
  void passTime(std::chrono::milliseconds span) override;
  // The help file is there every other time it is asked for.
  bool helpFound(const std::string&) override { return (helpAsked_++ % 2) == 0; }
  void opening(Window) override { side_->CheckAlways(); }
  void created(Window w, bool modal) override;
  void loaded(Window w, bool) override { side_->Loaded(w); }
  void closedModal(Window) override { layers_.pop_back(); }
  void touching(ControlId id) override;
  void textSet(ControlId id, std::u16string_view text) override { side_->TextSet(id, text); }

 private:
  Reader& input_;
  PlayRecord& record_;
  PlaySide* side_ = nullptr;
  std::vector<Layer> layers_;
  int events_ = 0;
  int helpAsked_ = 0;
};

}  // namespace zelmora::fuzz
