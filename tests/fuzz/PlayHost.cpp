/*
 * Turns each point where the game waits for its player into the next action of the input, and
 * keeps a stack of the modal windows and message boxes that those waits nest. The handlers behind
 * side_ may call back into the game, so further layers can open and close before a Dispatch
 * returns. setSide must run before the game opens a window, since side_ starts out null. Once the
 * input or the event budget is spent, windows are closed and boxes declined, so the nested calls
 * unwind.
 */
#include "PlayHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zelmora::fuzz {

void Stop(std::string_view why) {
  std::fprintf(stderr, "play fuzzer: %.*s\n", static_cast<int>(why.size()), why.data());
  std::abort();
}

ZELMORA_UNCOUNTED void Check(bool holds, std::string_view rule) {
  if (holds) return;
  std::fprintf(stderr, "play fuzzer: the game broke a rule: ");
  Stop(rule);
}

ZELMORA_UNCOUNTED void PlayHost::touching(ControlId id) {
  Check(isOpen(id.window), "the game touches only windows that are open");
  Check(Exists(id), "the game touches only controls that exist");
}

void PlayHost::created(Window w, bool modal) {
  record_.opened.push_back(w);
  if (modal) layers_.push_back({.box = false, .window = w});
  side_->Created(w, modal);
}

void PlayHost::PlayerCloses(Window w) {
  closeWindow(w);
  if (open.empty()) endProgram(0);
}

std::optional<Action> PlayHost::NextAction() {
  if (ended() || events_ >= kMaxEvents) return std::nullopt;
  ++events_;
  auto action = input_.Next();
  if (action) ++record_.actions;
  return action;
}

// A modal window's layer stays until its showModal returns, so layers whose window is already
// closed are skipped.
const Layer* PlayHost::Top() const {
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    if (it->box || isOpen(it->window)) return &*it;
  }
  return nullptr;
}

void PlayHost::AnswerBox(MsgResult answer) {
  const Layer* top = Top();
  layers_[static_cast<std::size_t>(top - layers_.data())].answer = answer;
}

std::optional<Window> PlayHost::MainWindow() const {
  for (Window w : {Window::StartForm, Window::MainForm, Window::IQForm}) {
    if (isOpen(w)) return w;
  }
  return std::nullopt;
}

void PlayHost::play(Window w) {
  auto action = NextAction();
  if (!action) {
    PlayerCloses(w);
    return;
  }
  side_->Dispatch(*action);
}

MsgResult PlayHost::answer(std::u16string_view text, std::u16string_view title, MsgButtons buttons) {
  Check(!text.empty() && !title.empty(), "a message box has a text and a title");
  record_.boxes.emplace_back(text);
  const MsgResult declined = buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
  if (ended()) return declined;
  side_->CheckAlways();
  layers_.push_back({.box = true, .buttons = buttons});
  // Kept as an index, not a reference: a layer pushed during Dispatch can reallocate layers_.
  const std::size_t mine = layers_.size() - 1;
  while (!ended() && !layers_[mine].answer) {
    auto action = NextAction();
    if (!action) break;
    side_->Dispatch(*action);
  }
  const std::optional<MsgResult> given = layers_[mine].answer;
  layers_.pop_back();
  return ended() || !given ? declined : *given;
}

void PlayHost::passTime(std::chrono::milliseconds span) {
  side_->Waiting();
  auto passes = span;
  if (auto action = NextAction()) {
    // An argument of 2 lets 3 quarters pass, 750 ms of 1000. The minimum of 1 ms keeps the clock
    // moving when the division gives 0.
    if (action->op == Op::Idle) passes = std::max(std::chrono::milliseconds(1), span * (action->arg(0) % 4 + 1) / 4);
    side_->Dispatch(*action);
  }
  now += passes;
}

}  // namespace zelmora::fuzz
